// Processors of the machine and of the process, and binding a thread to one processor.
#pragma once

#include <cstdint>

namespace platform {

// Number of processors the system has configured (at least 1).
uint32_t GetProcessorCount();
// Bit i set for each processor i below 64 that the calling thread may run on (threads it
// creates inherit that set), and for each processor the system has. False when unknown.
bool GetProcessAffinityMask(uint64_t* processMask, uint64_t* systemMask);
// Binds the calling thread to processor `index`; false when that is not possible.
bool SetCurrentThreadProcessor(uint32_t index);

}  // namespace platform
