// The process's start-up steps and their order.
#include "engine/core/Startup.h"

#include "foundation/MathLib.h"
#include "foundation/NodePool.h"

void CBRG_StartupSequence::Start() {
  for (; m_Started < m_Steps.size(); ++m_Started) {
    if (m_Steps[m_Started].start) m_Steps[m_Started].start();
  }
}

void CBRG_StartupSequence::Exit() {
  while (m_Started > 0) {
    --m_Started;
    if (m_Steps[m_Started].exit) m_Steps[m_Started].exit();
  }
}

void BuildProcessStartup(CBRG_StartupSequence& sequence) {
  // 1-4: performance log, sample pools, debug-help library and crash handler join here.
  sequence.Add({"maths library", [] { InitMathLibrary(); }, nullptr});
  sequence.Add({"node pool", nullptr, [] { g_NodePool.Release(); }});
  // 7: the renderer log and 8: the default user shader join here; 9 is the model library's
  // AddModelStartupSteps, which the program start appends after this sequence's steps.
}
