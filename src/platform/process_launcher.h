#pragma once
// Starting another program and ending this one.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/facility.h"

class ProcessLauncher : public Facility<ProcessLauncher> {
public:
  virtual ~ProcessLauncher() = default;
  // Starts `program` with exactly `arguments` (an argument list, never a shell) as a separate
  // process and returns once it has started, without waiting for it to end. Throws AppError
  // when it cannot be started.
  virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
  // Ends this program with the exit code: the event loop stops and main returns `code`.
  virtual void exit(int code) = 0;
};

std::unique_ptr<ProcessLauncher> createSystemProcessLauncher();

// Records what it is asked and starts nothing (tests). With `startFailure` set, starting fails
// with that message.
class RecordingProcessLauncher final : public ProcessLauncher {
public:
  struct Start {
    QString program;
    QStringList arguments;
  };
  void startDetached(const QString& program, const QStringList& arguments) override;
  void exit(int code) override { exitCodes.append(code); }

  QList<Start> started;
  QList<int> exitCodes;
  std::optional<QString> startFailure;
};
