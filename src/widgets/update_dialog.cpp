/*
 * Offers an update in a modal dialog and carries it through download, installation and program
 * exit. showUpdateDialog puts an UpdateDialog on a navigator; its main button starts runUpdate,
 * which downloads the file and hands over to installAndExit. These tasks report back through
 * setProgress, setStage and fail, which change the dialog's fields and call redraw, where the
 * fields decide what is visible. The tasks hold the dialog by QPointer because it can be gone
 * before they end. checkForUpdateOffer wraps the same dialog in a callable for later use.
 */
#include "widgets/update_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "core/spawn.h"
#include "platform/process_launcher.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/icons.h"
#include "ui/symbols.h"
#include "ui/navigator.h"
#include "ui/colours.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"

namespace {


// A box with a background, an optional border and rounded corners.
class Box : public QWidget {
public:
  Box(QWidget* parent, QColor fill, QColor border) : QWidget(parent), fill_(fill), border_(border) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid border colour means no outline, as for the notes box. The rectangle below is
    // inset by half a pixel so that the one-pixel line lies wholly inside the widget.
    p.setPen(border_.isValid() ? QPen(border_) : QPen(Qt::NoPen));
    p.setBrush(fill_);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

private:
  QColor fill_;
  QColor border_;
};

// The download's progress: 8 pixels high, indigo on light grey.
class ProgressBar : public QWidget {
public:
  explicit ProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateProgressBar"));
    setFixedHeight(8);
  }
  void setValue(double v) {
    // Values outside 0 to 1 are clamped, so the filled part never exceeds the track. The
    // accessible description gives the rounded percentage: 0.426 becomes 43%.
    value_ = qBound(0.0, v, 1.0);
    setAccessibleDescription(QString::number(qRound(value_ * 100)) + u'%');
    update();
  }
  double value() const { return value_; }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE5, 0xE7, 0xEB));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    if (value_ > 0) {
      p.setBrush(colours::indigo600);
      p.drawRoundedRect(QRectF(0, 0, width() * value_, height()), 4, 4);
    }
  }

private:
  double value_ = 0;
};

// A scroll area as high as its content at the width it is given, up to a limit.
class NotesScroll : public QScrollArea {
public:
  static constexpr int kMaxHeight = 220;
  explicit NotesScroll(QWidget* parent) : QScrollArea(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // Without a frame, notes 150 pixels high get 150, while notes 500 high get 220 and scroll. The
  // frame is taken off the width before measuring, because the text wraps inside it. With no
  // content the height is 0.
  int heightForWidth(int w) const override {
    if (!widget()) return 0;
    widget()->ensurePolished();  // its style sheet sets the font it is measured in
    const int inner = qMax(0, w - 2 * frameWidth());
    const int h = widget()->hasHeightForWidth() ? widget()->heightForWidth(inner)
                                                : widget()->sizeHint().height();
    return qMin(h + 2 * frameWidth(), kMaxHeight);
  }
  QSize sizeHint() const override {
    const QSize s = widget() ? widget()->sizeHint() : QSize();
    return {s.width(), qMin(s.height(), kMaxHeight)};
  }
  // Lets a layout short of room shrink the notes to 60 pixels and scroll them; notes that need
  // only 30 have a minimum of 30.
  QSize minimumSizeHint() const override { return {0, qMin(sizeHint().height(), 60)}; }
};

}  // namespace

// Maps each stage to a fixed identifier, not to text the dialog displays. A value outside the
// enumerators gives an empty string.
QString UpdateDialog::stageText(Stage stage) {
  switch (stage) {
    case Stage::idle: return QStringLiteral("_Stage.idle");
    case Stage::downloading: return QStringLiteral("_Stage.downloading");
    case Stage::installing: return QStringLiteral("_Stage.installing");
    case Stage::done: return QStringLiteral("_Stage.done");
    case Stage::error: return QStringLiteral("_Stage.error");
  }
  return {};
}

// Builds the parts for all stages up front and leaves their visibility to redraw. That call has to
// stay last, since redraw uses the parts made here, from errorBox_ to main_, without testing for
// null.
UpdateDialog::UpdateDialog(UpdateInfo info, UpdateService* service, int exitDelayMs)
    : info_(std::move(info)), service_(service), exitDelayMs_(exitDelayMs) {
  setObjectName(QStringLiteral("updateDialog"));
  setMaximumWidth(460);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(0);

  // Header.
  auto* header = new QHBoxLayout();
  header->setSpacing(14);
  header->addWidget(ui::gradientIconTile(QStringLiteral("system_update"), 44, this), 0, Qt::AlignVCenter);
  auto* titles = new QVBoxLayout();
  titles->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Update Available"),
                               QStringLiteral("color: %1; font-size: 18px; font-weight: 800;").arg(ui::hex(colours::grey900)), this);
  title->setObjectName(QStringLiteral("updateTitle"));
  titles->addWidget(title);
  auto* version = ui::plainLabel(
      QStringLiteral("Version ") + info_.latestVersion + QStringLiteral("  ") + symbols::kBullet + QStringLiteral("  ") + info_.fileSizeHuman,
      QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), this);
  version->setObjectName(QStringLiteral("updateVersion"));
  titles->addWidget(version);
  header->addLayout(titles, 1);
  if (info_.isMandatory) {
    auto* required =
        ui::plainLabel(QStringLiteral("REQUIRED"),
                       QStringLiteral("color: %1; background: %2; font-size: 11px; "
                                      "font-weight: bold; border-radius: 6px; padding: 4px 8px;").arg(ui::hex(colours::amber800), ui::hex(colours::amber100)),
                       this);
    required->setObjectName(QStringLiteral("updateRequired"));
    header->addWidget(required, 0, Qt::AlignVCenter);
  }
  layout->addLayout(header);
  layout->addSpacing(20);

  // Body: every part is built once and shown by stage.
  auto* body = new QVBoxLayout();
  body->setSpacing(0);
  errorBox_ = new Box(this, QColor::fromRgba(0xFFFEF2F2), colours::red200);
  auto* errorRow = new QHBoxLayout(errorBox_);
  errorRow->setContentsMargins(12, 12, 12, 12);
  errorRow->setSpacing(10);
  auto* errorIcon = new QLabel(errorBox_);
  errorIcon->setPixmap(ui::iconPixmap(QStringLiteral("error"), colours::red600, 20));
  errorIcon->setFixedSize(20, 20);
  errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
  errorLabel_ = ui::plainLabel(
      QString(), QStringLiteral("color: #991B1B; font-size: 13px; background: transparent;"), errorBox_);
  errorLabel_->setObjectName(QStringLiteral("updateError"));
  errorLabel_->setWordWrap(true);
  errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  errorRow->addWidget(errorLabel_, 1);
  body->addWidget(errorBox_);

  notes_ = new QWidget(this);
  auto* notesLayout = new QVBoxLayout(notes_);
  notesLayout->setContentsMargins(0, 0, 0, 0);
  notesLayout->setSpacing(8);
  notesLayout->addWidget(ui::plainLabel(QStringLiteral("What's new:"),
                                        QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ui::hex(colours::grey900)),
                                        notes_));
  auto* notesBox = new Box(notes_, QColor(0xF3, 0xF4, 0xF6), QColor());
  auto* notesBoxLayout = new QVBoxLayout(notesBox);
  notesBoxLayout->setContentsMargins(12, 10, 6, 10);
  auto* scroll = new NotesScroll(notesBox);
  // Named for what it holds, it stays a stop of Tab: the arrow and page keys scroll the notes.
  scroll->setAccessibleName(QStringLiteral("Release notes"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The label is resized to the viewport and wraps there, so long lines need no horizontal scroll
  // bar.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  // Made without a parent because setWidget below takes ownership of it.
  auto* notesText =
      ui::plainLabel(info_.releaseNotes,
                     QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(ui::hex(colours::grey700)), nullptr);
  notesText->setObjectName(QStringLiteral("updateNotes"));
  notesText->setWordWrap(true);
  notesText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  notesText->setTextInteractionFlags(Qt::TextSelectableByMouse);
  scroll->setWidget(notesText);
  notesBoxLayout->addWidget(scroll);
  notesLayout->addWidget(notesBox);
  body->addWidget(notes_);

  downloading_ = new QWidget(this);
  auto* downloadingLayout = new QVBoxLayout(downloading_);
  downloadingLayout->setContentsMargins(0, 16, 0, 0);
  downloadingLayout->setSpacing(8);
  auto* progressRow = new QHBoxLayout();
  auto* progressText = ui::plainLabel(QStringLiteral("Downloading..."),
                                      QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey700)), downloading_);
  progressText->setObjectName(QStringLiteral("updateProgressText"));
  progressRow->addWidget(progressText, 1);
  percent_ =
      ui::plainLabel(QStringLiteral("0%"),
                     QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ui::hex(colours::indigo600)), downloading_);
  percent_->setObjectName(QStringLiteral("updatePercent"));
  progressRow->addWidget(percent_);
  downloadingLayout->addLayout(progressRow);
  // redraw casts bar_ back to ProgressBar, so nothing else may be stored there.
  bar_ = new ProgressBar(downloading_);
  downloadingLayout->addWidget(bar_);
  body->addWidget(downloading_);

  installing_ = new QWidget(this);
  installing_->setObjectName(QStringLiteral("updateInstalling"));
  auto* installingRow = new QHBoxLayout(installing_);
  installingRow->setContentsMargins(0, 16, 0, 0);
  installingRow->setSpacing(10);
  installingRow->addWidget(new ui::Spinner(installing_, 18, colours::indigo600, 2.5));
  installingRow->addWidget(ui::plainLabel(QStringLiteral("Installing update..."),
                                          QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey700)), installing_),
                           1);
  body->addWidget(installing_);

  done_ = new QWidget(this);
  done_->setObjectName(QStringLiteral("updateDone"));
  auto* doneRow = new QHBoxLayout(done_);
  doneRow->setContentsMargins(0, 16, 0, 0);
  doneRow->setSpacing(10);
  auto* check = new QLabel(done_);
  check->setPixmap(ui::iconPixmap(QStringLiteral("check_circle"), colours::emerald500, 20));
  check->setFixedSize(20, 20);
  doneRow->addWidget(check);
  doneRow->addWidget(
      ui::plainLabel(QStringLiteral("Update applied ") + symbols::kDash + QStringLiteral(" restarting..."),
                     QStringLiteral("color: #065F46; font-size: 13px; font-weight: 600;"), done_),
      1);
  body->addWidget(done_);
  layout->addLayout(body);
  layout->addSpacing(24);

  // Actions.
  actions_ = new QWidget(this);
  auto* actionsRow = new QHBoxLayout(actions_);
  actionsRow->setContentsMargins(0, 0, 0, 0);
  actionsRow->setSpacing(10);
  // A mandatory update gets no Later button, and the main button then fills the row. Otherwise the
  // stretch factors 1 and 2 give the main button the larger share.
  if (!info_.isMandatory) {
    later_ = ui::makeButton(QStringLiteral("Later"), ui::ButtonVariant::Outlined, actions_);
    later_->setObjectName(QStringLiteral("updateLater"));
    connect(later_, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
    actionsRow->addWidget(later_, 1);
  }
  // "&&": a single "&" would be read as a keyboard mnemonic.
  main_ = ui::makeButton(QStringLiteral("Download && Install"), ui::ButtonVariant::Raised, actions_);
  main_->setObjectName(QStringLiteral("updateMain"));
  connect(main_, &QPushButton::clicked, this, [this] { startDownload(); });
  actionsRow->addWidget(main_, 2);
  layout->addWidget(actions_);

  redraw();
}

// Derives the whole look from stage_, progress_, errorText_ and info_, so it can be called again
// at any point after construction. The buttons show only in idle and error, which keeps them out
// of reach while a download or installation runs. An error replaces the notes with the error box
// and turns the main button into Retry.
void UpdateDialog::redraw() {
  const bool error = stage_ == Stage::error;
  errorBox_->setVisible(error);
  errorLabel_->setText(errorText_);
  notes_->setVisible(!error && !info_.releaseNotes.isEmpty());
  downloading_->setVisible(stage_ == Stage::downloading);
  percent_->setText(QString::number(qRound(progress_ * 100)) + u'%');
  static_cast<ProgressBar*>(bar_)->setValue(progress_);
  installing_->setVisible(stage_ == Stage::installing);
  done_->setVisible(stage_ == Stage::done);
  actions_->setVisible(stage_ == Stage::idle || error);
  main_->setText(error ? QStringLiteral("Retry") : QStringLiteral("Download && Install"));
}

void UpdateDialog::setStage(Stage stage) {
  stage_ = stage;
  redraw();
}

void UpdateDialog::setProgress(double progress) {
  progress_ = progress;
  redraw();
}

void UpdateDialog::fail(const QString& text) {
  // Set first, because setStage redraws at once and the error label is filled from errorText_.
  errorText_ = text;
  setStage(Stage::error);
}

void UpdateDialog::startDownload() {
  // Only a fresh dialog or a failed one may start; a call in another stage is ignored, so one
  // dialog never has two downloads under way.
  if (stage_ != Stage::idle && stage_ != Stage::error) return;
  // The fields are reset before the task is spawned: a QCoro task runs at once up to its first
  // suspension, so an early progress report or failure would otherwise be overwritten. A retry
  // starts again at 0 with the old error cleared.
  stage_ = Stage::downloading;
  progress_ = 0;
  errorText_.clear();
  redraw();
  spawn(runUpdate(QPointer<UpdateDialog>(this), info_, service_, exitDelayMs_),
        QStringLiteral("update"));
}

// The parameters are taken by value because the coroutine outlives the call that starts it. The
// dialog may be destroyed during a co_await, so it is tested again before each use. service is a
// plain pointer and has to outlive the task.
QCoro::Task<> UpdateDialog::runUpdate(QPointer<UpdateDialog> dialog, UpdateInfo info,
                                      UpdateService* service, int exitDelayMs) {
  // An optional update stops downloading when its dialog goes; a mandatory one carries on.
  QObject* cancelWith = info.isMandatory ? nullptr : dialog.data();
  // Holds its own QPointer, so a report that arrives after the dialog has gone is dropped.
  std::function<void(double)> onProgress = [dialog](double p) {
    if (dialog) dialog->setProgress(p);
  };
  QString file;
  try {
    auto download = service->downloadUpdate(info, onProgress, cancelWith);
    file = co_await download;
  } catch (const std::exception& e) {
    // Puts the dialog in the error stage, from which Retry runs the whole sequence again. Without
    // a dialog the failure ends the task quietly.
    if (dialog) dialog->fail(userText(e));
    co_return;
  }
  // A live dialog moves on to the installing stage. A mandatory update whose dialog has gone
  // matches neither branch and is installed all the same.
  if (dialog) {
    dialog->setStage(Stage::installing);
  } else if (!info.isMandatory) {
    co_return;  // dismissed as the download ended: nothing is installed
  }
  auto installing = installAndExit(dialog, file, service, exitDelayMs);
  co_await installing;
}

// Runs the installer, waits exitDelayMs and ends the program. The dialog serves only for display
// here: if it is closed while the installer runs, the exit still goes ahead, even for an optional
// update.
QCoro::Task<> UpdateDialog::installAndExit(QPointer<UpdateDialog> dialog, QString file,
                                           UpdateService* service, int exitDelayMs) {
  if (file.isEmpty()) co_return;
  // The wait belongs to the guarded part: an exception from either step shows the error and
  // returns before the exit, so the program keeps running.
  try {
    auto installing = service->runWindowsInstallerSilently(file);
    co_await installing;
    const std::chrono::milliseconds delay(exitDelayMs);
    auto pause = QCoro::sleepFor(delay);
    co_await pause;
  } catch (const std::exception& e) {
    if (dialog) dialog->fail(userText(e));
    co_return;
  }
  if (dialog) dialog->setStage(Stage::done);
  ProcessLauncher::instance().exit(0);
}

QCoro::Task<> showUpdateDialog(ui::Navigator& navigator, UpdateInfo info, UpdateDialogOptions options) {
  UpdateService* service = options.service ? options.service : &UpdateService::instance();
  // Read before info is moved into the dialog, after which its contents cannot be relied on.
  const bool mandatory = info.isMandatory;
  auto* dialog = new UpdateDialog(std::move(info), service, options.exitDelayMs);
  ui::DialogOptions dialogOptions;
  dialogOptions.barrierDismissible = !mandatory;
  dialogOptions.maxWidth = 460;
  dialogOptions.insets = QMargins(24, 24, 24, 24);
  auto route = std::make_unique<ui::DialogRoute>(dialog, dialogOptions);
  route->setName(QStringLiteral("update_dialog"));
  if (mandatory) {
    QPointer<UpdateDialog> guard(dialog);
    // A mandatory dialog may be popped only in the error stage, so a failed download or
    // installation does not lock the user in. The stage is read each time the route asks; a
    // destroyed dialog answers false.
    route->setCanPop([guard] { return guard && guard->stage() == UpdateDialog::Stage::error; });
  }
  auto showing = navigator.push(std::move(route));
  co_await showing;
}

namespace {
QCoro::Task<> offerOnAppNavigator(UpdateInfo info) {
  // The navigator is looked up when the offer is used, not when the check is made. Without one,
  // nothing is shown.
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  auto showing = showUpdateDialog(*nav, std::move(info));
  co_await showing;
}
}  // namespace

QCoro::Task<UpdateOffer> checkForUpdateOffer() {
  auto checking = UpdateService::instance().checkForUpdate();
  const std::optional<UpdateInfo> update = co_await checking;
  UpdateOffer offer;
  // Without an update the offer stays default-constructed. Otherwise it keeps its own copy of the
  // info, so it can be called after this task has ended. An exception from the check passes on to
  // whoever awaits the result.
  if (update) {
    UpdateInfo info = *update;
    offer = [info] { return offerOnAppNavigator(info); };
  }
  co_return offer;
}

// The version is read synchronously; as nothing is awaited, the task is already complete when the
// call returns.
QCoro::Task<QString> installedVersion() {
  const QString version = UpdateService::instance().getCurrentVersion();
  co_return version;
}
