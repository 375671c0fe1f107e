#pragma once
// The program's main(): the application object, the platform facilities and the start-up steps,
// then the event loop. The start-up benchmark runs the very same function.
#include <functional>

class QApplication;

struct ProgramHooks {
  // Called once the application object exists, before anything is shown.
  std::function<void(QApplication&)> started;
  // Called once the platform facilities are installed, before start-up reads anything.
  std::function<void()> platformInstalled;
};

int programMain(int argc, char* argv[], const ProgramHooks& hooks = {});
