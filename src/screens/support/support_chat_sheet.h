#pragma once
// The support chat: a bottom sheet over the window that holds the shop's conversation with the
// support staff, polls for new messages while it is open and sends the staff's messages.
//
// Opening loads the conversation, then the whole list of messages, then marks them read. Every
// `pollInterval` the messages after the last one held are asked for and appended. A message
// already held (same id) is never added again, whether it comes back from a poll or after a send;
// only one poll runs at a time, and none starts before the first load has ended.
//
// Parts, by objectName: "supportChatSheet", "supportChatClose", "supportChatLoading",
// "supportChatError" (with "supportChatErrorText" and "supportChatRetry"), "supportChatEmpty",
// "supportChatList" (a QScrollArea whose bubbles are "supportBubble" with the labels
// "supportBubbleText" and "supportBubbleTime"), "supportChatInput", "supportChatSend".
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/support_records.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace ui {
class ErrorView;
class Spinner;
}

namespace support_chat {

// The time label of a message written at `time`, seen at `now`: nothing without a time; under a
// minute (or in the future) "Just now"; under an hour "<m>m ago"; a day or more "<day> <Mon>";
// otherwise "HH:mm". Day, month, hour and minute are those of the local time.
QString formatTime(const std::optional<QDateTime>& time, const QDateTime& now);

}  // namespace support_chat

class SupportChatSheet : public QWidget {
  Q_OBJECT
public:
  // How often the open sheet asks for new messages.
  static inline std::chrono::milliseconds pollInterval{std::chrono::seconds(8)};

  explicit SupportChatSheet(QWidget* parent = nullptr);
  ~SupportChatSheet() override;

  // What the sheet holds (tests).
  const QList<SupportMessage>& messages() const { return messages_; }
  bool isLoading() const { return loading_; }
  bool isSending() const { return sending_; }
  const std::optional<QString>& error() const { return error_; }
  QTimer& pollTimer() { return pollTimer_; }

  // The first load and "Retry": the conversation, the whole list, marked read.
  QCoro::Task<> loadAll();
  // One poll: the messages after the last one held.
  QCoro::Task<> pollNew();
  // Sends the field's text (trimmed); nothing when it is blank or a send runs.
  QCoro::Task<> send();

  QSize sizeHint() const override;

Q_SIGNALS:
  void loadFinished();
  void pollFinished();
  void sendFinished();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void build();
  QWidget* buildHeader();
  QWidget* buildInputBar();
  void redraw();
  void rebuildBubbles();
  void refreshTimeLabels();
  QWidget* makeBubble(const SupportMessage& message);
  // Appends the messages not held yet; answers how many were added.
  int appendNew(const QList<SupportMessage>& incoming);
  void scrollToBottom();
  std::optional<qint64> lastId() const;

  QList<SupportMessage> messages_;
  QSet<qint64> heldIds_;
  bool loading_ = true;
  bool sending_ = false;
  bool firstLoadEnded_ = false;
  bool polling_ = false;
  std::optional<QString> error_;
  QTimer pollTimer_;

  QStackedWidget* area_ = nullptr;
  QWidget* loadingView_ = nullptr;
  ui::ErrorView* errorView_ = nullptr;
  QWidget* emptyView_ = nullptr;
  QScrollArea* list_ = nullptr;
  QWidget* listColumn_ = nullptr;
  QVBoxLayout* bubbles_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QWidget* sendButton_ = nullptr;
  ui::Spinner* sendSpinner_ = nullptr;
  QVariantAnimation* scroll_ = nullptr;
  int shownCount_ = 0;
};

// Opens the support chat as a sheet over the navigator that holds `context`; completes, without a
// result, when the sheet closes (close button, barrier, Escape or a downward drag).
QCoro::Task<> showSupportChat(QWidget* context);
