#pragma once
// The application-wide messenger (scaffoldMessengerKey, ui/app_keys.h): shows snack bars one
// after another at the bottom of the page area, in the navigator's overlay, so a snack bar
// outlives the page that showed it. Pages show their notices through ui::notify (ui/notice.h).
//
//   messenger.showSnackBar({.text = "Saved", .background = QColor(0xFF10B981), .durationMs = 2000});
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace ui {

class Overlay;

struct SnackBar {
  QString text;
  QColor background = QColor::fromRgba(0xFF323232);
  int durationMs = 4000;
  // An optional action button at the end ("Undo", "Retry"); pressing it hides the snack bar.
  QString actionLabel;
  std::function<void()> onAction;
};

class Messenger : public QObject {
  Q_OBJECT
public:
  explicit Messenger(QObject* parent = nullptr);
  ~Messenger() override;

  // Where the snack bars are shown; queued ones wait until there is one.
  void setOverlay(Overlay* overlay);

  // Queues the snack bar; it shows when the ones before it have gone.
  void showSnackBar(const SnackBar& snackBar);
  // Hides the snack bar that is shown; the next one in the queue follows.
  void hideCurrentSnackBar();
  // Hides the current snack bar and drops the queued ones.
  void clearSnackBars();

  // What is shown now (tests): the text, or empty when nothing is shown.
  QString currentText() const;
  QWidget* currentWidget() const { return current_; }
  int queuedCount() const { return int(queue_.size()); }

Q_SIGNALS:
  void snackBarShown(const QString& text);

private:
  void showNext();
  QPointer<Overlay> overlay_;
  QList<SnackBar> queue_;
  QPointer<QWidget> current_;
  QString currentText_;
  QTimer timer_;
};

}  // namespace ui
