#pragma once
// The program's command line, read before anything of the program starts: `--help` and
// `--version` are answered without an application object, a window or the network (so they also
// work where no display is reachable), and an option the program does not know is refused with
// exit status 2. Qt's own options (-platform, -style, -display, ...) are left for Qt to take.
#include <QString>
#include <QStringList>

namespace command_line {

enum class Action {
  Run,      // start the program; the arguments go on to Qt as they are
  Help,     // print `text` on standard output, exit status 0
  Version,  // print `text` on standard output, exit status 0
  Refuse,   // print `text` on standard error, exit status 2
};

struct Reading {
  Action action = Action::Run;
  QString text;
};

// Reads the arguments in order, the program's name first. The first --help (-h) or --version
// (-v) answers at once; an unknown option, an argument that is no option (the program opens no
// files) or a Qt option without its value is refused. Qt's options are taken with one or two
// dashes, the value as the next argument (or after "=" where Qt reads it so).
Reading read(const QStringList& arguments);

// The texts of --help and --version. `program` is the name the program was started under.
QString helpText(const QString& program);
QString versionText();

// main(): reads argv and, unless the program is to run, prints the answer. Answers the exit
// status, or -1 when the program is to run.
int answer(int argc, const char* const* argv);

}  // namespace command_line
