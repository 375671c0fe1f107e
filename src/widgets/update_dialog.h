#pragma once
// The update dialog: offers an available update and, when accepted, downloads it, starts the
// installer (after its signature check) and ends the program.
//
// Stages: idle -> downloading -> installing -> done (the program then ends with exit code 0);
// a failed download, signature check or installer start leads to error, from which "Retry"
// starts again. An update that is not mandatory closes with "Later", a click outside or Escape
// in every stage; closing it while it downloads cancels the download, so nothing is installed
// and the program does not end. A mandatory update offers no "Later", ignores clicks outside
// and Escape, and refuses the back action except in the error stage; if it is closed anyway
// (a navigation shortcut closes every route above the first page), the download goes on and
// ends in the installer start and the exit.
//
// Parts, by objectName: "updateDialog", "updateVersion" ("Version 1.2.0  •  48 MB"),
// "updateRequired", "updateNotes", "updateProgressText" ("Downloading..."), "updatePercent",
// "updateProgressBar", "updateInstalling", "updateDone", "updateError", "updateLater",
// "updateMain" ("Download & Install" or "Retry").
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "services/update_service.h"
#include "ui/app_actions.h"

namespace ui {
class Navigator;
}

class QLabel;
class QPushButton;

class UpdateDialog : public QWidget {
  Q_OBJECT
public:
  enum class Stage { idle, downloading, installing, done, error };
  // "_Stage.idle" ...
  static QString stageText(Stage stage);

  UpdateDialog(UpdateInfo info, UpdateService* service, int exitDelayMs);

  Stage stage() const { return stage_; }
  double progress() const { return progress_; }
  QString failureText() const { return errorText_; }
  const UpdateInfo& info() const { return info_; }

private:
  void startDownload();
  static QCoro::Task<> runUpdate(QPointer<UpdateDialog> dialog, UpdateInfo info,
                                 UpdateService* service, int exitDelayMs);
  static QCoro::Task<> installAndExit(QPointer<UpdateDialog> dialog, QString file,
                                      UpdateService* service, int exitDelayMs);
  void setStage(Stage stage);
  void setProgress(double progress);
  void fail(const QString& text);
  void redraw();

  UpdateInfo info_;
  UpdateService* service_;
  int exitDelayMs_;
  Stage stage_ = Stage::idle;
  double progress_ = 0;
  QString errorText_;

  QWidget* notes_ = nullptr;
  QWidget* downloading_ = nullptr;
  QLabel* percent_ = nullptr;
  QWidget* bar_ = nullptr;
  QWidget* installing_ = nullptr;
  QWidget* done_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* actions_ = nullptr;
  QPushButton* later_ = nullptr;
  QPushButton* main_ = nullptr;
};

struct UpdateDialogOptions {
  UpdateService* service = nullptr;  // null: UpdateService::instance()
  int exitDelayMs = 800;             // between the installer's start and the exit
};

// Opens the dialog on the navigator; completes, without a value, when it closes.
QCoro::Task<> showUpdateDialog(ui::Navigator& navigator, UpdateInfo info,
                               UpdateDialogOptions options = {});

// appActions().checkForUpdate: UpdateService::instance().checkForUpdate(), offered as the update
// dialog on the application-wide navigator.
QCoro::Task<UpdateOffer> checkForUpdateOffer();
// appActions().currentVersion: UpdateService::instance().getCurrentVersion().
QCoro::Task<QString> installedVersion();
