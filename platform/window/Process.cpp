// The single-instance lock (flock on a per-user lock file) and starting sibling programs.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/Window.h"

namespace platform {

static std::string LockFolder(const char* folder) {
  if (folder && *folder) return folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && DirectoryExists(runtime)) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

InstanceLockResult InstanceLock::Acquire(const char* name, const char* folder) {
  Release();
  std::string_view n = name ? name : "";
  if (n.empty() || n == "." || n == ".." || n.find('/') != std::string_view::npos) {
    LogLine("WARNING:: instance lock: bad name \"%s\"\n", name ? name : "(null)");
    return InstanceLockResult::Unavailable;
  }
  std::string path = Format("%s/%s-%u.lock", LockFolder(folder).c_str(), name, static_cast<unsigned>(getuid()));
  // O_NOFOLLOW and the owner check keep another user's file in a shared folder out.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    LogLine("WARNING:: instance lock \"%s\" unavailable: %s\n", path.c_str(),
            fd < 0 ? std::strerror(errno) : "not our regular file");
    if (fd >= 0) close(fd);
    return InstanceLockResult::Unavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return InstanceLockResult::HeldElsewhere;
    LogLine("WARNING:: instance lock \"%s\" unavailable: %s\n", path.c_str(), std::strerror(err));
    return InstanceLockResult::Unavailable;
  }
  m_fd = fd;
  return InstanceLockResult::Acquired;
}

void InstanceLock::Release() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

// In the forked children only async-signal-safe calls are allowed: the program may have threads.
[[noreturn]] static void RunGrandchild(const char* path, char* const argv[], int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);  // sockets and files stay with us
  execv(path, argv);
  int err = errno;
  (void)!write(reportFd, &err, sizeof err);
  _exit(127);
}

BOOL StartSiblingProgram(const char* name) {
  if (!name || !*name) return 0;
  std::string path = ResolvePath(name);
  if (path.find('/') == std::string::npos) path = "./" + path;  // execv must not search PATH
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), X_OK) != 0) return 0;
  char* argv[] = {path.data(), nullptr};
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    LogLine("WARNING:: cannot start \"%s\": %s\n", path.c_str(), std::strerror(errno));
    return 0;
  }
  // Two forks: the program is adopted by init, so we never leave a zombie behind.
  pid_t child = fork();
  if (child == 0) {
    setsid();
    pid_t grandchild = fork();
    if (grandchild == 0) RunGrandchild(path.c_str(), argv, report[1]);
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(report[1]);
  int status = 0;
  bool forked = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  int execError = 0;
  ssize_t got = forked ? read(report[0], &execError, sizeof execError) : 0;
  close(report[0]);
  if (!forked || got > 0) {
    LogLine("WARNING:: cannot start \"%s\": %s\n", path.c_str(),
            got > 0 ? std::strerror(execError) : "fork failed");
    return 0;
  }
  return 1;
}

}  // namespace platform
