// Shared between the socket calls and the notification watcher of the net platform layer.
#pragma once

#include "platform/net/Net.h"

namespace platform::netdetail {

int HandleToFd(SOCKET s);  // -1 for a closed or unknown handle
SOCKET FdToNewHandle(int fd);
void ForgetHandle(int fd);
void SetLastError(int wsaError);

// Watcher hooks; each does nothing for a socket without notifications.
void UnregisterAsync(SOCKET s);
void NoteConnectPending(SOCKET s);
void NoteConnected(SOCKET s);
void ArmWrite(SOCKET s);
void ArmRead(SOCKET s);

}  // namespace platform::netdetail
