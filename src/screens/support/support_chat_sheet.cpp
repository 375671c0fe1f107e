/*
 * Shows the support conversation in a bottom sheet and keeps it current by loading it once,
 * polling on a timer and sending what the user types. loadAll() replaces the model's rows and the
 * record of held ids and keys; pollNew() and send() append through addNew(), which uses that
 * record to show a message once. redraw() derives the visible page and the send button's look from
 * the state flags, so it follows each change to them. The coroutines can outlive the widget, so
 * each checks a QPointer after every wait before touching a member.
 */
#include "screens/support/support_chat_sheet.h"

#include <QAbstractTextDocumentLayout>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "core/spawn.h"
#include "services/support_api_service.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

// A loaded conversation: the messages to show (each once), their ids and the keys of those
// without one, and the newest id. (Not in the anonymous namespace: the frame of loadAll holds one.)
struct LoadedConversation {
  QList<SupportMessage> shown;
  QSet<qint64> ids;
  QSet<QString> keys;
  // Empty when no message has an id. It becomes sinceId_, the mark from which the next poll asks.
  std::optional<qint64> newest;
};

namespace {

constexpr int kSheetRadius = 24;

// The small round support-agent avatar.
QLabel* agentAvatar(int size, QWidget* parent) {
  auto* avatar = new QLabel(parent);
  avatar->setFixedSize(size, size);
  avatar->setAlignment(Qt::AlignCenter);
  // Whole-number arithmetic: an avatar of 44 gets a glyph of 44 * 11 / 20 = 24 pixels. The corner
  // radius of half the size, 22, turns the square label into a circle.
  avatar->setPixmap(ui::iconPixmap(QStringLiteral("support_agent"), Qt::white, size * 11 / 20));
  avatar->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, "
                                       "stop:1 %3); border-radius: %1px;").arg(QString::number(size / 2), ui::hex(colours::indigo600), ui::hex(colours::violet600)));
  return avatar;
}

// Despite the name the order stays as fetched: this drops repeats, keeping the first of each, and
// collects the ids and keys that addNew() checks later. It runs on a worker thread, so it must
// work on its argument alone and touch no widget.
LoadedConversation sortLoaded(QList<SupportMessage> fetched) {
  // In place: a second list of a long conversation would stay behind as a hole in the heap.
  LoadedConversation out;
  out.ids.reserve(fetched.size());
  qsizetype kept = 0;
  for (qsizetype i = 0; i < fetched.size(); ++i) {
    SupportMessage& m = fetched[i];
    if (m.id != 0) {
      // Compared by value, not taken from the last entry, so the mark is right in whatever order
      // the list came.
      if (!out.newest || m.id > *out.newest) out.newest = m.id;
      if (out.ids.contains(m.id)) continue;
      out.ids.insert(m.id);
    } else {
      QString key = support_chat::contentKey(m);
      if (out.keys.contains(key)) continue;
      out.keys.insert(std::move(key));
    }
    // `kept` is the next free slot and falls behind `i` after the first repeat. For ids 4, 4, 6
    // the 6 at index 2 moves to slot 1, and the list is then cut to 2. While nothing has been
    // dropped the two are equal, and the test avoids moving a message onto itself.
    if (kept != i) fetched[kept] = std::move(m);
    ++kept;
  }
  fetched.resize(kept);
  out.shown = std::move(fetched);
  return out;
}

}  // namespace

// Identifies a message that has no id by writer, text and time. The separator character keeps
// neighbouring parts from running together. A missing text gives "-", an empty one "+", and the
// text "-" gives "+-", so the three stay apart. A missing time counts as an empty one.
QString support_chat::contentKey(const SupportMessage& message) {
  // A missing text and an empty one are not the same message.
  return message.senderType + QChar(0x1F) + (message.message ? QStringLiteral("+") + *message.message : QStringLiteral("-")) +
         QChar(0x1F) + message.createdAt.value_or(QString());
}

// --- SupportChatSheet ----------------------------------------------------------------------

SupportChatSheet::SupportChatSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("supportChatSheet"));
  // Leaves the area outside the rounded top corners see-through; paintEvent() fills the rest.
  setAttribute(Qt::WA_TranslucentBackground);
  build();
  // Must come after build(), since it uses the pages, the model and the spinner made there.
  redraw();
  spawn(loadAll(), QStringLiteral("support chat load"));
  pollTimer_.setInterval(pollInterval);
  connect(&pollTimer_, &QTimer::timeout, this, [this] { spawn(pollNew(), QStringLiteral("support chat poll")); });
  // The timer runs from the start, but pollNew() returns at once until the first load has ended.
  pollTimer_.start();
}

SupportChatSheet::~SupportChatSheet() { pollTimer_.stop(); }

QSize SupportChatSheet::sizeHint() const {
  // As tall as the sheet may be (85 % of the window's page area, which the route caps).
  return QSize(640, 4000);
}

// Rounds the top corners and leaves the bottom square. Qt measures arc angles counterclockwise
// from three o'clock, so starting at 180 and sweeping -90 runs clockwise from the left edge to the
// top. The lower points lie a pixel outside the widget, so antialiasing leaves no pale line along
// the bottom.
void SupportChatSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const QRectF r = rect();
  path.moveTo(r.left(), r.bottom() + 1);
  path.lineTo(r.left(), r.top() + kSheetRadius);
  path.arcTo(QRectF(r.left(), r.top(), 2 * kSheetRadius, 2 * kSheetRadius), 180, -90);
  path.lineTo(r.right() - kSheetRadius, r.top());
  path.arcTo(QRectF(r.right() - 2 * kSheetRadius, r.top(), 2 * kSheetRadius, 2 * kSheetRadius), 90, -90);
  path.lineTo(r.right() + 1, r.bottom() + 1);
  path.closeSubpath();
  p.fillPath(path, QColor::fromRgba(0xFFF8FAFC));
}

void SupportChatSheet::build() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 10, 0, 0);
  column->setSpacing(0);

  // The drag handle.
  auto* handle = new QWidget(this);
  handle->setFixedSize(40, 4);
  handle->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 2px;").arg(ui::hex(colours::grey300)));
  column->addWidget(handle, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  column->addWidget(buildHeader());
  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background-color: %1;").arg(ui::hex(colours::grey200)));
  column->addWidget(divider);

  area_ = new QStackedWidget(this);
  area_->setObjectName(QStringLiteral("supportChatArea"));
  loadingView_ = new ui::LoadingView(area_);
  loadingView_->setObjectName(QStringLiteral("supportChatLoading"));
  area_->addWidget(loadingView_);
  // Built without a text: redraw() fills it in from error_ before showing this page. Retrying runs
  // the whole load again.
  errorView_ = new ui::ErrorView(QString(), [this] { spawn(loadAll(), QStringLiteral("support chat load")); }, area_);
  errorView_->setObjectName(QStringLiteral("supportChatError"));
  errorView_->retryButton()->setObjectName(QStringLiteral("supportChatRetry"));
  area_->addWidget(errorView_);

  // No messages: a chat glyph in a circle and two lines.
  emptyView_ = new QWidget(area_);
  emptyView_->setObjectName(QStringLiteral("supportChatEmpty"));
  {
    auto* v = new QVBoxLayout(emptyView_);
    v->addStretch(1);
    auto* circle = new QLabel(emptyView_);
    circle->setFixedSize(80, 80);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(ui::iconPixmap(QStringLiteral("chat"), colours::indigo600, 36));
    circle->setStyleSheet(QStringLiteral("background-color: rgba(79, 70, 229, 26); border-radius: 40px;"));
    v->addWidget(circle, 0, Qt::AlignHCenter);
    v->addSpacing(14);
    auto* title = ui::plainLabel(QStringLiteral("No messages yet"),
                                 QStringLiteral("font-size: 16px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey700)), emptyView_);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(4);
    auto* hint = ui::plainLabel(QStringLiteral("Send us a message and we will reply soon"),
                                QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey500)), emptyView_);
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    v->addStretch(1);
  }
  area_->addWidget(emptyView_);

  model_ = new support_chat::MessagesModel(this);
  list_ = new support_chat::ChatListView(area_);
  list_->setObjectName(QStringLiteral("supportChatList"));
  list_->setAccessibleName(QStringLiteral("Messages"));
  list_->setMessagesModel(model_);
  area_->addWidget(list_);
  column->addWidget(area_, 1);

  column->addWidget(buildInputBar());
}

QWidget* SupportChatSheet::buildHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(20, 6, 12, 12);
  row->setSpacing(12);
  row->addWidget(agentAvatar(44, header));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* title = ui::plainLabel(QStringLiteral("Support Chat"),
                               QStringLiteral("font-size: 17px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), header);
  texts->addWidget(title);
  auto* status = new QHBoxLayout();
  status->setSpacing(6);
  auto* dot = new QWidget(header);
  dot->setFixedSize(8, 8);
  dot->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 4px;").arg(ui::hex(colours::emerald500)));
  status->addWidget(dot, 0, Qt::AlignVCenter);
  status->addWidget(ui::plainLabel(QStringLiteral("Usually replies in minutes"),
                                   QStringLiteral("font-size: 12px; color: %1;").arg(ui::hex(colours::grey500)), header));
  status->addStretch(1);
  texts->addLayout(status);
  row->addLayout(texts, 1);

  auto* close = new QPushButton(header);
  close->setObjectName(QStringLiteral("supportChatClose"));
  close->setIcon(ui::icon(QStringLiteral("close"), colours::grey600, 22));
  close->setIconSize(QSize(22, 22));
  close->setFixedSize(40, 40);
  close->setCursor(Qt::PointingHandCursor);
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 20px; } "
                                      "QPushButton:hover { background-color: %1; }").arg(ui::hex(colours::grey100)));
  connect(close, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  row->addWidget(close, 0, Qt::AlignTop);
  return header;
}

QWidget* SupportChatSheet::buildInputBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("supportChatInputBar"));
  bar->setAttribute(Qt::WA_StyledBackground);
  // The id selector confines the background and border to the bar itself; without it the rules
  // would reach its child widgets too.
  bar->setStyleSheet(QStringLiteral("#supportChatInputBar { background-color: white; border-top: 1px solid %1; }").arg(ui::hex(colours::grey200)));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 12, 16, 16);
  row->setSpacing(10);

  input_ = new QPlainTextEdit(bar);
  input_->setObjectName(QStringLiteral("supportChatInput"));
  input_->setPlaceholderText(QStringLiteral("Type your message..."));
  input_->setAccessibleName(QStringLiteral("Message"));
  // Tab moves on to the send button instead of typing a tab character, so the keyboard can leave
  // the field.
  input_->setTabChangesFocus(true);
  input_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; border: 1px solid %2; "
                                       "border-radius: 20px; padding: 6px 12px; font-size: 14px; color: %3; }").arg(ui::hex(colours::grey100), ui::hex(colours::grey200), ui::hex(colours::grey900)));
  input_->installEventFilter(this);
  // One to five lines high, following the text.
  const auto fit = [this] {
    const QFontMetrics fm(input_->font());
    int lines = 0;
    for (QTextBlock b = input_->document()->begin(); b.isValid(); b = b.next()) {
      // Counts lines as wrapped on screen, so one long paragraph can count as several. A block
      // that has not been laid out yet counts as one.
      lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    }
    lines = qBound(1, lines, 5);
    // With a line spacing of 17, three lines give 3 * 17 + 26 = 77 pixels. From the sixth line on
    // the height stays at that of five and the field scrolls.
    input_->setFixedHeight(lines * fm.lineSpacing() + 26);
  };
  connect(input_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, fit);
  // Sets the starting height, as no size change has been reported yet.
  fit();
  row->addWidget(input_, 1, Qt::AlignBottom);

  auto* sendButton = new QPushButton(bar);
  sendButton->setObjectName(QStringLiteral("supportChatSend"));
  sendButton->setFixedSize(48, 48);
  sendButton->setIcon(ui::icon(QStringLiteral("send"), Qt::white, 20));
  sendButton->setIconSize(QSize(20, 20));
  sendButton->setCursor(Qt::PointingHandCursor);
  sendButton->setToolTip(QStringLiteral("Send"));
  sendButton->setAccessibleName(QStringLiteral("Send"));
  ui::setThemedStyleSheet(sendButton, QStringLiteral("QPushButton { background-color: @primary; border: none; border-radius: 24px; } "
                                           "QPushButton:hover { background-color: @primaryDark; }"));
  connect(sendButton, &QPushButton::clicked, this, [this] { spawn(send(), QStringLiteral("support chat send")); });
  sendSpinner_ = new ui::Spinner(sendButton, 20, Qt::white, 2.5);
  // Centres the 20 pixel spinner in the 48 pixel button: (48 - 20) / 2 = 14.
  sendSpinner_->move(14, 14);
  sendSpinner_->hide();
  sendButton_ = sendButton;
  row->addWidget(sendButton, 0, Qt::AlignBottom);
  return bar;
}

bool SupportChatSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == input_ && event->type() == QEvent::KeyPress) {
    auto* e = static_cast<QKeyEvent*>(event);
    // Enter sends; Shift+Enter starts a new line.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
      spawn(send(), QStringLiteral("support chat send"));
      // Swallows the key, so no line break reaches the text, even when send() declines because the
      // text is blank or a send is running.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The order of the tests matters: loading hides an earlier error, and an error hides the rows.
// Callers set the flags first and then call this.
void SupportChatSheet::redraw() {
  if (loading_) {
    area_->setCurrentWidget(loadingView_);
  } else if (error_) {
    errorView_->setText(*error_);
    area_->setCurrentWidget(errorView_);
  } else if (model_->rowCount() == 0) {
    area_->setCurrentWidget(emptyView_);
  } else {
    area_->setCurrentWidget(list_);
  }
  sendSpinner_->setVisible(sending_);
  // The cast holds because buildInputBar() stores a QPushButton here. The icon is removed while
  // sending because the spinner occupies the same spot. The button stays enabled; send() itself
  // turns away a second call.
  static_cast<QPushButton*>(sendButton_)->setIcon(sending_ ? QIcon() : ui::icon(QStringLiteral("send"), Qt::white, 20));
}

// Appends the messages not yet held and returns how many rows were added, which tells pollNew()
// whether there is anything to show. `sent` matters just for messages without an id.
int SupportChatSheet::addNew(const QList<SupportMessage>& incoming, bool sent) {
  int added = 0;
  for (const SupportMessage& m : incoming) {
    if (m.id != 0) {
      // Applies to a sent message as well: if a poll brought it in before the send's own answer
      // arrived, it is not shown twice.
      if (heldIds_.contains(m.id)) continue;
      heldIds_.insert(m.id);
    } else {
      // Without an id, the writer, the text and the time tell it from another; a message just sent
      // is new whatever it says.
      QString key = support_chat::contentKey(m);
      if (heldKeys_.contains(key) && !sent) continue;
      heldKeys_.insert(std::move(key));
    }
    model_->addMessage(m);
    ++added;
  }
  return added;
}

// Moves the since mark forward, never back: from 40, receiving 42 and then 41 leaves it at 42.
// Messages without an id do not count.
void SupportChatSheet::noteReceived(const QList<SupportMessage>& received) {
  for (const SupportMessage& m : received) {
    if (m.id != 0 && (!sinceId_ || m.id > *sinceId_)) sinceId_ = m.id;
  }
}

// Fetches the conversation, then its messages, then marks them read, and shows the list once all
// three have succeeded. An exception from any step leads to the error page, even if the messages
// had already arrived.
QCoro::Task<> SupportChatSheet::loadAll() {
  QPointer<SupportChatSheet> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto conversation = SupportApiService::fetchConversation();
    co_await conversation;
    // The sheet may have been closed during the wait. The coroutine's frame lives on, but `this`
    // is then gone, so it must leave without touching a member.
    if (!self) co_return;
    auto fetching = SupportApiService::fetchMessages();
    QList<SupportMessage> fetched = co_await fetching;
    if (!self) co_return;
    auto marking = SupportApiService::markRead();
    co_await marking;
    if (!self) co_return;
    // The fetched list replaces the held one (a message id held twice in the reply shows once).
    // A long conversation is sorted out on a worker thread.
    auto sorting = QtConcurrent::run([fetched = std::move(fetched)]() mutable { return sortLoaded(std::move(fetched)); });
    // Resumes on the widget's thread, so the members below are changed there and not on the
    // worker.
    LoadedConversation loaded = co_await sorting;
    if (!self) co_return;
    // The ids, keys and mark must change together with the model's rows: an id held without its
    // row would make addNew() drop that message, and a row without its id could appear twice.
    heldIds_ = std::move(loaded.ids);
    heldKeys_ = std::move(loaded.keys);
    sinceId_ = loaded.newest;
    loading_ = false;
    model_->setMessages(std::move(loaded.shown));
    redraw();
    // Comes after redraw(), which has made the list the visible page.
    list_->scrollToEnd();
  } catch (const std::exception& e) {
    if (!self) co_return;
    loading_ = false;
    error_ = userText(e);
    redraw();
  }
  // Reached after success and failure alike, so polling also begins when the first load failed. It
  // is not reset by a retry.
  firstLoadEnded_ = true;
  Q_EMIT loadFinished();
}

QCoro::Task<> SupportChatSheet::pollNew() {
  // Skips this turn of the timer while an earlier poll is still waiting, so two answers are never
  // handled side by side.
  if (!firstLoadEnded_ || polling_) co_return;
  QPointer<SupportChatSheet> self(this);
  polling_ = true;
  try {
    auto fetching = SupportApiService::fetchMessages(sinceId_);
    const QList<SupportMessage> fetched = co_await fetching;
    if (!self) co_return;
    // Counts messages already held as well. If the mark is 40 and the shop's own 41 is on show, a
    // poll bringing 41 and 42 moves the mark to 42 and adds just 42.
    noteReceived(fetched);
    if (addNew(fetched) > 0) {
      // Needed before scrolling: the first message to arrive has to switch the empty page to the
      // list.
      redraw();
      auto marking = SupportApiService::markRead();
      co_await marking;
      if (!self) co_return;
      list_->scrollToEnd();
    } else {
      list_->viewport()->update();  // the time labels move on
    }
  } catch (const std::exception&) {
    // A poll that fails changes nothing; the next one asks again from the same message.
    if (!self) co_return;
  }
  // Both outcomes must pass here; if the flag stayed set, no later poll would run.
  polling_ = false;
  Q_EMIT pollFinished();
}

QCoro::Task<> SupportChatSheet::send() {
  const QString text = input_->toPlainText().trimmed();
  // Enter and the button both lead here, so this test is what prevents a second send while one is
  // under way.
  if (text.isEmpty() || sending_) co_return;
  QPointer<SupportChatSheet> self(this);
  sending_ = true;
  redraw();
  try {
    auto sending = SupportApiService::sendMessage(text);
    const SupportMessage sent = co_await sending;
    if (!self) co_return;
    // Cleared after success alone: when sending fails, the text stays in the field to be tried
    // again.
    input_->clear();
    // The shop's own message is shown at once; it does not move the since mark, so a reply
    // written meanwhile still comes with the next poll.
    addNew({sent}, true);
    redraw();
    list_->scrollToEnd();
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Error, QStringLiteral("Failed: ") + userText(e));
  }
  sending_ = false;
  redraw();
  // Clicking the button took the focus from the field; this gives it back for the next message.
  input_->setFocus();
  Q_EMIT sendFinished();
}

// Ends when the sheet's task does, which is when SupportChatButton::open() goes on to read the
// unread count again. Without a navigator it ends at once, and that caller carries on as if the
// chat had closed.
QCoro::Task<> showSupportChat(QWidget* context) {
  ui::Navigator* nav = ui::Navigator::of(context);
  if (!nav) co_return;
  ui::SheetOptions options;
  options.maxWidth = 640;
  options.maxHeightFactor = 0.85;
  // The sheet paints its own background and rounded corners, so the route adds neither.
  options.background = Qt::transparent;
  options.topRadius = 0;
  options.barrierColor = QColor(0, 0, 0, 128);
  auto* sheet = new SupportChatSheet();
  auto showing = nav->showSheet(sheet, options);
  co_await showing;
}
