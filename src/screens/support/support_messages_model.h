#pragma once
// The support chat's list of messages: a model holding the conversation, a delegate that paints
// each message as a bubble, and the list view that shows them from the bottom.
//
// A conversation may hold a hundred thousand messages, so no widget is made per message and no
// text is measured that is not needed yet. A bubble's height follows its wrapped text; measuring
// a text costs about as much as drawing it, so the model measures only the messages at the end of
// the conversation at once (what the view shows first), gives the others a height estimated from
// their length, and measures those on a worker thread, handing all their heights over in one
// step. The view keeps its place meanwhile (at the bottom, or at the message it showed at the top).
//
// Each row answers Qt::DisplayRole and Qt::AccessibleTextRole with who wrote it, the text and its
// time label ("Support: Hello, 14:05"), so assistive technology reads every message.
#include <QAbstractListModel>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QListView>
#include <QSize>
#include <QStyledItemDelegate>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "models/support_records.h"

class QVariantAnimation;

namespace support_chat {

// The time the chat's labels are counted from: the installed clock, else the system's.
QDateTime now();

// The time label of a message written at `time`, seen at `now`: nothing without a time; under a
// minute (or in the future) "Just now"; under an hour "<m>m ago"; a day or more "<day> <Mon>";
// otherwise "HH:mm". Day, month, hour and minute are those of the local time.
QString formatTime(const std::optional<QDateTime>& time, const QDateTime& now);

// The geometry of a bubble, in logical pixels.
namespace bubble {
inline constexpr int kSideMargin = 16;   // between the list's edges and the rows
inline constexpr int kAvatar = 28;       // the support agent's avatar beside their bubbles
inline constexpr int kAvatarGap = 8;
inline constexpr int kMaxWidth = 440;    // the widest bubble
inline constexpr int kPadH = 14;         // inside the bubble, left and right of the text
inline constexpr int kPadTop = 10;
inline constexpr int kPadBottom = 8;
inline constexpr int kTextTimeGap = 4;   // between the text and the time label
inline constexpr int kRowGap = 10;       // between two bubbles
inline constexpr int kRadius = 14;       // corners, but the lower one on the writer's side
inline constexpr int kSharpRadius = 4;

QFont textFont();
QFont timeFont();
// The widest a message's text may be in a row `rowWidth` wide (the same for both writers).
int textWidthFor(int rowWidth);
// The row height of a message whose text takes `textHeight` pixels (0 for an empty text).
int rowHeightFor(int textHeight);
}  // namespace bubble

// The size of `text` wrapped to `maxWidth` in `font`: the widest line and the lines' total
// height; 0 x 0 for an empty text. Lines break between words, or anywhere in a word too long for
// a line; "\n" starts a new line. Safe on any thread when `font` is the thread's own copy.
QSize measureText(const QString& text, const QFont& font, int maxWidth);
// Draws `text` as measureText lays it out, from the top-left of `box`.
void drawText(QPainter& painter, const QString& text, const QFont& font, const QRect& box);

class MessagesModel : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { TextRole = Qt::UserRole + 1, FromAdminRole, TimeLabelRole, IdRole };

  explicit MessagesModel(QObject* parent = nullptr);
  ~MessagesModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // The whole conversation, in order.
  const QList<SupportMessage>& messages() const { return messages_; }
  const SupportMessage& message(int row) const { return messages_[row]; }

  // Replaces the conversation (a reset).
  void setMessages(QList<SupportMessage> messages);
  // Adds one message: after the messages held, but before those at the end with a higher id when
  // it has an id of its own (a reply written before the shop's last message shows above it).
  // Answers the row it took.
  int addMessage(SupportMessage message);

  // --- Sizes --------------------------------------------------------------------------------
  // The text width the rows are measured for; a new width measures everything again.
  void setTextWidth(int width);
  int textWidth() const { return textWidth_; }
  // The size of a row's text: measured, or estimated while it waits for the worker.
  QSize textSize(int row) const { return sizes_[size_t(row)]; }
  bool isMeasured(int row) const { return measured_[size_t(row)] != 0; }
  // Measures the rows at the end until `pixels` of rows are measured, then every other row not
  // measured yet on a worker thread; sizesChanged() once the worker's heights are taken.
  void measure(int pixels);
  // Whether a worker is measuring (tests and the benchmark).
  bool isMeasuring() const { return job_ != nullptr; }

Q_SIGNALS:
  // Rows changed height (the worker's measures were taken): the view lays them out again.
  void sizesChanged();

private:
  struct Job;

  // The size a text is given until it is measured: its length at the average character width
  // (a guess, but without laying the text out).
  QSize estimate(const SupportMessage& message) const;
  void measureRow(size_t row);
  void startWorker();
  void cancelWorker();

  // One entry per row in each: the message, its text's size, whether that size was measured,
  // and a serial that stays with the message (a worker's result is matched by it).
  QList<SupportMessage> messages_;
  std::vector<QSize> sizes_;
  std::vector<quint8> measured_;
  std::vector<quint32> serials_;
  quint32 nextSerial_ = 1;
  int textWidth_ = 412;
  QFont textFont_;
  int averageCharWidth_ = 7;
  int lineHeight_ = 17;
  std::shared_ptr<Job> job_;
};

// Paints a row as its bubble: the support staff's on the left after the agent's avatar, white
// with a grey border; the shop's on the right, indigo with white text; the time label below the
// text; a focus ring on the current message while the list has the keyboard focus.
class BubbleDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit BubbleDelegate(QObject* parent = nullptr);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  QPixmap avatar_;
};

// The list of bubbles. It stays at the bottom while it is there (new messages and new heights
// keep it there) and otherwise keeps the message it shows at the top where it is. Ctrl+C copies
// the current message's text.
class ChatListView : public QListView {
  Q_OBJECT
public:
  explicit ChatListView(QWidget* parent = nullptr);

  void setMessagesModel(MessagesModel* model);
  // Lays the rows out now and slides to the end over 250 ms.
  void scrollToEnd();
  bool isAtEnd() const;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void relayoutKeepingPlace();
  void measureForViewport();

  MessagesModel* model_ = nullptr;
  QVariantAnimation* slide_ = nullptr;
  bool stick_ = true;        // at the end: stays there when the rows change
  bool programmatic_ = false;
};

}  // namespace support_chat
