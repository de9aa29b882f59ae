// hxonline: the client program.
#include <string>

#include "app/Entry.h"
#include "platform/sys/ProcessEnd.h"

int main(int argc, char** argv) {
  std::string commandLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine += ' ';
    commandLine += argv[i];
  }
  EntryOptions options;
  options.launchToken = HX_LAUNCH_TOKEN;
  options.secondToken = HX_SECOND_TOKEN;
  const int result = HxMain(commandLine, options);
  // The graphics driver's and the window system's threads end before the process does.
  platform::RunProcessEndSteps();
  return result;
}
