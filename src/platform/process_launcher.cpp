#include "platform/process_launcher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include "core/app_error.h"

namespace {

class SystemProcessLauncher final : public ProcessLauncher {
public:
  void startDetached(const QString& program, const QStringList& arguments) override {
    // An absolute path: the program is never looked up on the search path.
    const QString path = QFileInfo(program).absoluteFilePath();
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    if (!process.startDetached()) {
      throw AppError(QStringLiteral("Cannot start %1: %2").arg(path, process.errorString()));
    }
  }
  void exit(int code) override { QCoreApplication::exit(code); }
};

}  // namespace

std::unique_ptr<ProcessLauncher> createSystemProcessLauncher() {
  return std::make_unique<SystemProcessLauncher>();
}

void RecordingProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  if (startFailure) throw AppError(*startFailure);
  started.append({program, arguments});
}
