#include "app/command_line.h"
#include "app/program_main.h"

int main(int argc, char* argv[]) {
  // --help, --version and a refused command line are answered before anything starts.
  const int answered = command_line::answer(argc, argv);
  if (answered >= 0) return answered;
  return programMain(argc, argv);
}
