#pragma once
// The support chat: a bottom sheet over the window that holds the shop's conversation with the
// support staff, polls for new messages while it is open and sends the staff's messages.
//
// Opening loads the conversation, then the whole list of messages, then marks them read. Every
// `pollInterval` the messages after the newest one received from the server (by that load or a
// poll) are asked for and added; the shop's own sent messages do not move that mark, so a reply
// written while a message was being sent is still fetched. Messages are told apart by id: one
// already held (from a poll, or after a send) is never added again; messages without an id are
// told apart by who wrote them, their text and their time, so each shows once however often a
// poll brings it. Only one poll runs at a time, and none starts before the first load has ended.
//
// The messages are a model painted by a delegate (support_messages_model.h): no widget per
// message, so a long conversation opens, scrolls and closes without stalling the window.
//
// Parts, by objectName: "supportChatSheet", "supportChatClose", "supportChatLoading",
// "supportChatError" (with "supportChatErrorText" and "supportChatRetry"), "supportChatEmpty",
// "supportChatList" (a support_chat::ChatListView over a support_chat::MessagesModel),
// "supportChatInput", "supportChatSend".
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
#include "screens/support/support_messages_model.h"

class QPlainTextEdit;
class QStackedWidget;

namespace ui {
class ErrorView;
class Spinner;
}

namespace support_chat {
// What tells a message without an id from another: its writer, its text and its time.
QString contentKey(const SupportMessage& message);
}

class SupportChatSheet : public QWidget {
  Q_OBJECT
public:
  // How often the open sheet asks for new messages.
  static inline std::chrono::milliseconds pollInterval{std::chrono::seconds(8)};

  explicit SupportChatSheet(QWidget* parent = nullptr);
  ~SupportChatSheet() override;

  // What the sheet holds (tests).
  const QList<SupportMessage>& messages() const { return model_->messages(); }
  support_chat::MessagesModel* model() const { return model_; }
  support_chat::ChatListView* list() const { return list_; }
  bool isLoading() const { return loading_; }
  bool isSending() const { return sending_; }
  const std::optional<QString>& error() const { return error_; }
  // The id the next poll asks after: the newest received from the server by a load or a poll.
  std::optional<qint64> sinceId() const { return sinceId_; }
  QTimer& pollTimer() { return pollTimer_; }

  // The first load and "Retry": the conversation, the whole list, marked read.
  QCoro::Task<> loadAll();
  // One poll: the messages after the newest one received.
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
  // Adds the messages not held yet, answers how many: a message is held by its id, one without an
  // id by who wrote it, its text and its time (support_chat::contentKey). The shop's own message
  // just sent (`sent`) without an id is always added, and held from then on.
  int addNew(const QList<SupportMessage>& incoming, bool sent = false);
  // Moves the since mark to the newest id of messages received from the server.
  void noteReceived(const QList<SupportMessage>& received);

  support_chat::MessagesModel* model_ = nullptr;
  QSet<qint64> heldIds_;
  QSet<QString> heldKeys_;  // of the messages without an id
  std::optional<qint64> sinceId_;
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
  support_chat::ChatListView* list_ = nullptr;
  QPlainTextEdit* input_ = nullptr;
  QWidget* sendButton_ = nullptr;
  ui::Spinner* sendSpinner_ = nullptr;
};

// Opens the support chat as a sheet over the navigator that holds `context`; completes, without a
// result, when the sheet closes (close button, barrier, Escape or a downward drag).
QCoro::Task<> showSupportChat(QWidget* context);
