// Ending the process: what a library keeps running for the whole process once started (the GL
// driver's worker threads behind a display, the window system) is stopped by a step its starter
// adds here. RunProcessEndSteps runs them, the last added first, once the program is done with
// them (the program's main before it returns, the tests' main before the leak check), so that no
// thread of theirs still runs while the process ends. A step runs once; the library adds it again
// when started again. Thread-safe.
#pragma once

namespace platform {

void AddProcessEndStep(void (*step)());
void RunProcessEndSteps();

}  // namespace platform
