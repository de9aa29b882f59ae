// The process's ordered start and reverse exit: every process-wide object that must exist
// before the program runs is set up by one explicit sequence (not by static constructors,
// whose order C++ does not fix), and undone in the reverse order after it returns.
#pragma once

#include <functional>
#include <vector>

class CBRG_StartupSequence {
 public:
  struct Step {
    const char* name;
    std::function<void()> start;  // may be empty
    std::function<void()> exit;   // may be empty
  };

  CBRG_StartupSequence() = default;
  // Runs the exit of every started step, newest first, when Exit was not called.
  ~CBRG_StartupSequence() { Exit(); }
  CBRG_StartupSequence(const CBRG_StartupSequence&) = delete;
  CBRG_StartupSequence& operator=(const CBRG_StartupSequence&) = delete;

  void Add(Step step) { m_Steps.push_back(std::move(step)); }
  // Starts every step not yet started, in order of addition; each runs once.
  void Start();
  // Runs the exit of every started step in reverse order; each runs once.
  void Exit();

  size_t StepCount() const { return m_Steps.size(); }
  size_t StartedCount() const { return m_Started; }
  const Step& StepAt(size_t index) const { return m_Steps[index]; }

 private:
  std::vector<Step> m_Steps;
  size_t m_Started = 0;
};

// Fills the sequence with the process's steps in their order:
//   1. performance log            - joins with the performance log
//   2. motion-sample pools        - join with the game core's sample pools
//   3. debug-help library         - joins with the crash handler
//   4. crash handler              - joins with the crash handler
//   5. maths library              (InitMathLibrary; nothing at exit)
//   6. node pool                  (nothing at start; g_NodePool.Release() at exit)
//   7. renderer log               - joins when the renderer's global log moves here
//   8. default user shader        - joins when the renderer has it
//   9. model-code SSE routines    - added by AddModelStartupSteps (engine/mesh), after step 5
// Steps that do not exist yet are not added; their places are marked in the source.
void BuildProcessStartup(CBRG_StartupSequence& sequence);
