#include "screens/support/support_messages_model.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/formats.h"
#include "platform/clock.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/screen_helpers.h"

namespace support_chat {

QDateTime now() { return Clock::current(); }

QString formatTime(const std::optional<QDateTime>& time, const QDateTime& now) {
  if (!time || !time->isValid()) return {};
  const qint64 seconds = time->secsTo(now);
  const qint64 minutes = seconds / 60;
  const qint64 hours = minutes / 60;
  const qint64 days = hours / 24;
  if (minutes < 1) return QStringLiteral("Just now");
  if (hours < 1) return QString::number(minutes) + QStringLiteral("m ago");
  const QDateTime local = time->toLocalTime();
  if (days >= 1) return QString::number(local.date().day()) + u' ' + formats::monthAbbrev(local.date().month());
  return QStringLiteral("%1:%2").arg(local.time().hour(), 2, 10, QLatin1Char('0')).arg(local.time().minute(), 2, 10,
                                                                                      QLatin1Char('0'));
}

namespace bubble {

QFont textFont() { return ui::fontPx(14); }
QFont timeFont() { return ui::fontPx(10); }

int textWidthFor(int rowWidth) {
  const int bubbleWidth = std::min(kMaxWidth, rowWidth - 2 * kSideMargin - kAvatar - kAvatarGap);
  return std::max(40, bubbleWidth - 2 * kPadH);
}

int rowHeightFor(int textHeight) {
  static const int timeHeight = QFontMetrics(timeFont()).height();
  return kPadTop + textHeight + (textHeight > 0 ? kTextTimeGap : 0) + timeHeight + kPadBottom + kRowGap;
}

}  // namespace bubble

namespace {

// "\n" (and "\r\n") as line separators, which the text layout breaks at.
QString withLineSeparators(const QString& text) {
  if (!text.contains(u'\n')) return text;
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(u'\n', QChar::LineSeparator);
  return out;
}

// Lays `text` out in `layout` at `maxWidth`; answers the widest line and the total height.
QSize layOut(QTextLayout& layout, int maxWidth) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  qreal y = 0;
  qreal widest = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(maxWidth);
    line.setPosition(QPointF(0, y));
    y += line.height();
    widest = std::max(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  return QSize(std::min(maxWidth, int(std::ceil(widest))), int(std::ceil(y)));
}

}  // namespace

QSize measureText(const QString& text, const QFont& font, int maxWidth) {
  if (text.isEmpty()) return QSize(0, 0);
  QTextLayout layout(withLineSeparators(text), font);
  return layOut(layout, maxWidth);
}

void drawText(QPainter& painter, const QString& text, const QFont& font, const QRect& box) {
  if (text.isEmpty()) return;
  QTextLayout layout(withLineSeparators(text), font);
  layOut(layout, box.width());
  layout.draw(&painter, box.topLeft());
}

// --- MessagesModel ---------------------------------------------------------------------------

// One worker's measuring of the rows not measured when it started.
struct MessagesModel::Job {
  std::atomic_bool cancelled{false};
  QFutureWatcher<std::vector<std::pair<quint32, QSize>>>* watcher = nullptr;
  int width = 0;
};

MessagesModel::MessagesModel(QObject* parent) : QAbstractListModel(parent), textFont_(bubble::textFont()) {
  const QFontMetrics fm(textFont_);
  averageCharWidth_ = std::max(1, fm.averageCharWidth());
  lineHeight_ = fm.height();
}

MessagesModel::~MessagesModel() { cancelWorker(); }

int MessagesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(messages_.size()); }

QVariant MessagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= messages_.size()) return {};
  const SupportMessage& m = messages_[index.row()];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
      QString out = (m.isFromAdmin() ? QStringLiteral("Support: ") : QStringLiteral("You: ")) + m.message.value_or(QString());
      const QString time = formatTime(m.parsedDate(), now());
      if (!time.isEmpty()) out += QStringLiteral(", ") + time;
      return out;
    }
    case TextRole: return m.message.value_or(QString());
    case FromAdminRole: return m.isFromAdmin();
    case TimeLabelRole: return formatTime(m.parsedDate(), now());
    case IdRole: return m.id;
    default: return {};
  }
}

QSize MessagesModel::estimate(const SupportMessage& message) const {
  const qsizetype length = message.message ? message.message->size() : 0;
  if (length == 0) return QSize(0, 0);
  const qsizetype perLine = std::max(1, textWidth_ / averageCharWidth_);
  const qsizetype lines = std::min<qsizetype>(1 + length / perLine, 100000);
  const int width = length >= perLine ? textWidth_ : int(length) * averageCharWidth_;
  return QSize(width, int(lines) * lineHeight_);
}

void MessagesModel::measureRow(size_t row) {
  sizes_[row] = measureText(messages_[qsizetype(row)].message.value_or(QString()), textFont_, textWidth_);
  measured_[row] = 1;
}

void MessagesModel::setMessages(QList<SupportMessage> messages) {
  cancelWorker();
  beginResetModel();
  messages_ = std::move(messages);
  const size_t n = size_t(messages_.size());
  // With room for the messages that come after, as the list has (a new one then moves nothing).
  const size_t room = n + size_t(std::max<qsizetype>(0, messages_.capacity() - messages_.size()));
  sizes_.reserve(room);
  measured_.reserve(room);
  serials_.reserve(room);
  sizes_.resize(n);
  measured_.assign(n, 0);
  serials_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    sizes_[i] = estimate(messages_[qsizetype(i)]);
    serials_[i] = nextSerial_++;
  }
  endResetModel();
}

int MessagesModel::addMessage(SupportMessage message) {
  int at = int(messages_.size());
  if (message.id != 0) {
    // Before the messages at the end that have a higher id; a message without an id stops the
    // search (it stands where it came).
    while (at > 0 && messages_[at - 1].id > message.id) --at;
  }
  beginInsertRows(QModelIndex(), at, at);
  messages_.insert(at, std::move(message));
  sizes_.insert(sizes_.begin() + at, QSize());
  measured_.insert(measured_.begin() + at, 0);
  serials_.insert(serials_.begin() + at, nextSerial_++);
  measureRow(size_t(at));
  endInsertRows();
  return at;
}

void MessagesModel::setTextWidth(int width) {
  if (width == textWidth_) return;
  cancelWorker();
  textWidth_ = width;
  for (size_t i = 0; i < sizes_.size(); ++i) {
    measured_[i] = 0;
    sizes_[i] = estimate(messages_[qsizetype(i)]);
  }
  if (!messages_.isEmpty()) Q_EMIT sizesChanged();
}

void MessagesModel::measure(int pixels) {
  int covered = 0;
  bool changed = false;
  for (size_t r = sizes_.size(); r > 0 && covered < pixels; --r) {
    const size_t row = r - 1;
    if (!measured_[row]) {
      const int before = sizes_[row].height();
      measureRow(row);
      changed = changed || sizes_[row].height() != before;
    }
    covered += bubble::rowHeightFor(sizes_[row].height());
  }
  if (changed) Q_EMIT sizesChanged();
  if (!job_ && std::find(measured_.cbegin(), measured_.cend(), 0) != measured_.cend()) startWorker();
}

void MessagesModel::startWorker() {
  using Results = std::vector<std::pair<quint32, QSize>>;
  auto job = std::make_shared<Job>();
  job->width = textWidth_;
  job_ = job;
  job->watcher = new QFutureWatcher<Results>(this);
  connect(job->watcher, &QFutureWatcher<Results>::finished, this, [this, job] {
    job->watcher->deleteLater();
    if (job_ != job || job->cancelled) return;
    job_.reset();
    const Results results = job->watcher->result();
    if (job->width != textWidth_) return;
    // Rows keep their order (new ones are only inserted), so one walk matches the serials.
    size_t r = 0;
    bool changed = false;
    for (const auto& [serial, size] : results) {
      while (r < serials_.size() && serials_[r] != serial) ++r;
      if (r == serials_.size()) break;
      if (!measured_[r]) {
        changed = changed || sizes_[r].height() != size.height();
        sizes_[r] = size;
        measured_[r] = 1;
      }
    }
    if (changed) Q_EMIT sizesChanged();
  });
  // The worker reads a shared copy of the messages (a message added meanwhile copies the list
  // here, not there) and builds its own font from the description: a QFont shared with this
  // thread would have its caches written from two threads.
  job->watcher->setFuture(QtConcurrent::run(
      [messages = messages_, measured = measured_, serials = serials_, font = textFont_.toString(),
       width = job->width, running = job]() {
        QFont own{QString()};  // a font of its own, not the application's shared one
        own.fromString(font);
        Results out;
        for (size_t i = 0; i < measured.size(); ++i) {
          if (measured[i]) continue;
          if ((out.size() & 63) == 0 && running->cancelled) return Results();
          out.emplace_back(serials[i], measureText(messages[qsizetype(i)].message.value_or(QString()), own, width));
        }
        return out;
      }));
}

void MessagesModel::cancelWorker() {
  if (!job_) return;
  job_->cancelled = true;
  job_.reset();
}

// --- BubbleDelegate --------------------------------------------------------------------------

BubbleDelegate::BubbleDelegate(QObject* parent)
    : QStyledItemDelegate(parent),
      avatar_(ui::iconPixmap(QStringLiteral("support_agent"), Qt::white, bubble::kAvatar * 11 / 20)) {}

QSize BubbleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
  const auto* model = qobject_cast<const MessagesModel*>(index.model());
  if (!model) return {};
  return QSize(1, bubble::rowHeightFor(model->textSize(index.row()).height()));
}

void BubbleDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const MessagesModel*>(index.model());
  if (!model) return;
  using namespace bubble;
  const SupportMessage& m = model->message(index.row());
  const bool admin = m.isFromAdmin();
  const QString text = m.message.value_or(QString());
  const QString time = formatTime(m.parsedDate(), now());
  const QFont tFont = timeFont();
  const QFontMetrics timeMetrics(tFont);
  // The text as it is drawn; a row the worker has not measured yet keeps its estimated height.
  const QSize textSize = model->isMeasured(index.row()) ? model->textSize(index.row())
                                                        : measureText(text, textFont(), model->textWidth());

  const QRect row = option.rect.adjusted(kSideMargin, kRowGap / 2, -kSideMargin, -kRowGap / 2);
  const int contentWidth = std::max(textSize.width(), timeMetrics.horizontalAdvance(time));
  const int bubbleWidth = std::min(kMaxWidth, contentWidth + 2 * kPadH);
  const int bubbleHeight = row.height();
  const int left = admin ? row.left() + kAvatar + kAvatarGap : row.right() + 1 - bubbleWidth;
  const QRectF shape(left + 0.5, row.top() + 0.5, bubbleWidth - 1.0, bubbleHeight - 1.0);

  p->save();
  p->setClipRect(option.rect);
  p->setRenderHint(QPainter::Antialiasing);
  if (admin) {
    const QRect avatar(row.left(), row.bottom() + 1 - kAvatar, kAvatar, kAvatar);
    QLinearGradient gradient(avatar.topLeft(), avatar.bottomRight());
    gradient.setColorAt(0, QColor(0x4F, 0x46, 0xE5));
    gradient.setColorAt(1, QColor(0x7C, 0x3A, 0xED));
    p->setPen(Qt::NoPen);
    p->setBrush(gradient);
    p->drawEllipse(avatar);
    const QSizeF icon = avatar_.deviceIndependentSize();
    p->drawPixmap(QPointF(avatar.center().x() + 0.5 - icon.width() / 2, avatar.center().y() + 0.5 - icon.height() / 2),
                  avatar_);
  }

  // Rounded on every corner but the lower one on the writer's side.
  const qreal big = kRadius, small = kSharpRadius;
  const qreal bl = admin ? small : big;
  const qreal br = admin ? big : small;
  QPainterPath path;
  path.moveTo(shape.left() + big, shape.top());
  path.lineTo(shape.right() - big, shape.top());
  path.arcTo(QRectF(shape.right() - 2 * big, shape.top(), 2 * big, 2 * big), 90, -90);
  path.lineTo(shape.right(), shape.bottom() - br);
  path.arcTo(QRectF(shape.right() - 2 * br, shape.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(shape.left() + bl, shape.bottom());
  path.arcTo(QRectF(shape.left(), shape.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(shape.left(), shape.top() + big);
  path.arcTo(QRectF(shape.left(), shape.top(), 2 * big, 2 * big), 180, -90);
  path.closeSubpath();
  p->setBrush(Qt::NoBrush);
  if (admin) {
    p->fillPath(path, Qt::white);
    p->setPen(QPen(colours::grey200, 1));
    p->drawPath(path);
  } else {
    p->fillPath(path, colours::indigo600);
  }
  if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
    p->setPen(QPen(admin ? colours::indigo600 : QColor(0x1E, 0x1B, 0x4B), 2));
    p->drawPath(path);
  }

  const int inner = left + kPadH;
  p->setPen(admin ? QColor(0x1F, 0x29, 0x37) : QColor(Qt::white));
  drawText(*p, text, textFont(), QRect(inner, row.top() + kPadTop, bubbleWidth - 2 * kPadH, textSize.height()));
  p->setFont(tFont);
  p->setPen(admin ? QColor(0x9C, 0xA3, 0xAF) : QColor(255, 255, 255, 180));
  const int timeTop = row.top() + kPadTop + textSize.height() + (textSize.height() > 0 ? kTextTimeGap : 0);
  p->drawText(QRect(inner, timeTop, bubbleWidth - 2 * kPadH, timeMetrics.height()),
              (admin ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, time);
  p->restore();
}

// --- ChatListView ----------------------------------------------------------------------------

ChatListView::ChatListView(QWidget* parent) : QListView(parent) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setUniformItemSizes(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setMouseTracking(false);
  setViewportMargins(0, 16 - bubble::kRowGap / 2, 0, 16 - bubble::kRowGap / 2);
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
  viewport()->setAutoFillBackground(false);
  setItemDelegate(new BubbleDelegate(this));

  slide_ = new QVariantAnimation(this);
  slide_->setDuration(250);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    programmatic_ = true;
    verticalScrollBar()->setValue(v.toInt());
    programmatic_ = false;
  });
  connect(slide_, &QVariantAnimation::finished, this, [this] {
    programmatic_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    programmatic_ = false;
  });
  // The person's scrolling decides whether the list stays at the end.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (programmatic_ || slide_->state() == QAbstractAnimation::Running) return;
    stick_ = value >= verticalScrollBar()->maximum() - 2;
  });
}

void ChatListView::setMessagesModel(MessagesModel* model) {
  model_ = model;
  setModel(model);
  connect(model, &MessagesModel::sizesChanged, this, &ChatListView::relayoutKeepingPlace);
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    stick_ = true;
    measureForViewport();
  });
}

bool ChatListView::isAtEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 2; }

void ChatListView::scrollToEnd() {
  executeDelayedItemsLayout();
  stick_ = true;
  QScrollBar* bar = verticalScrollBar();
  slide_->stop();
  if (!isVisible() || bar->value() == bar->maximum()) {
    programmatic_ = true;
    bar->setValue(bar->maximum());
    programmatic_ = false;
    return;
  }
  slide_->setStartValue(bar->value());
  slide_->setEndValue(bar->maximum());
  slide_->start();
}

void ChatListView::relayoutKeepingPlace() {
  if (!model_) return;
  // The message at the top and how far it stands above the viewport's edge, to find it again.
  const QModelIndex anchor = stick_ ? QModelIndex() : indexAt(QPoint(viewport()->width() / 2, 0));
  const int offset = anchor.isValid() ? visualRect(anchor).top() : 0;
  programmatic_ = true;
  doItemsLayout();
  if (stick_) {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  } else if (anchor.isValid()) {
    verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(anchor).top() - offset);
  }
  programmatic_ = false;
  viewport()->update();
}

void ChatListView::showEvent(QShowEvent* event) {
  QListView::showEvent(event);
  measureForViewport();
  if (stick_) {
    executeDelayedItemsLayout();
    programmatic_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    programmatic_ = false;
  }
}

void ChatListView::measureForViewport() {
  // A hidden list may not have its size yet: it is measured when shown.
  if (!model_ || !isVisible()) return;
  model_->setTextWidth(bubble::textWidthFor(viewport()->width()));
  // Twice the viewport: the first screen and a scroll's worth above it.
  model_->measure(std::max(2 * viewport()->height(), 800));
}

void ChatListView::resizeEvent(QResizeEvent* event) {
  const bool atEnd = stick_;
  QListView::resizeEvent(event);
  measureForViewport();
  if (atEnd && slide_->state() != QAbstractAnimation::Running) {
    executeDelayedItemsLayout();
    programmatic_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    programmatic_ = false;
    stick_ = true;
  }
}

void ChatListView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && currentIndex().isValid()) {
    QApplication::clipboard()->setText(currentIndex().data(MessagesModel::TextRole).toString());
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace support_chat
