#include "screens/customers/customers_screen.h"

#include <QAbstractListModel>
#include <QAction>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "core/spawn.h"
#include "repositories/customers_repository.h"
#include "screens/screen_factory.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/customer_changes.h"
#include "ui/app_keys.h"
#include "services/sync_manager.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/field_icons.h"
#include "ui/floating_room.h"
#include "ui/list_view.h"
#include "ui/app_bar.h"
#include "ui/choice_group.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "ui/symbols.h"
#include "screens/customers/customer_payment_dialog.h"
#include "widgets/delete_confirm_sheet.h"
#include "widgets/item_view_actions.h"
#include "widgets/pin_helper.h"
#include "widgets/top_notification.h"

namespace customers_ui {

namespace {

const QColor kGet = QColor::fromRgba(0xFF10B981);
const QColor kGive = QColor::fromRgba(0xFFE53935);
const QColor kReceiveButton = QColor::fromRgba(0xFF388E3C);
const QColor kPayButton = QColor::fromRgba(0xFF7B1FA2);
const QColor kViewButton = QColor::fromRgba(0xFF6B7280);
const QColor kEditButton = QColor::fromRgba(0xFF1976D2);
const QColor kDeleteButton = QColor::fromRgba(0xFFE53935);

QString digitsOf(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out.append(c);
  }
  return out;
}

// The first character of a word, keeping a surrogate pair whole.
QString firstCharacter(const QString& word) {
  if (word.isEmpty()) return {};
  if (word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate()) return word.left(2);
  return word.left(1);
}

}  // namespace

bool CustomerRow::showsBadge() const { return std::abs(balance) > 0.01; }

QString initials(const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return symbols::kUnknownInitial;
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
  QString out = firstCharacter(words.first());
  if (words.size() > 1) out += firstCharacter(words.last());
  return out.toUpper();
}

quint32 nameHash(const QString& name) {
  quint32 h = 0;
  for (QChar c : name) {
    h += c.unicode();
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  h &= 0x3FFFFFFFu;
  return h == 0 ? 1 : h;
}

QColor avatarColor(const QString& name) {
  static const QRgb palette[] = {0xFF6366F1, 0xFF10B981, 0xFFF59E0B, 0xFF3B82F6,
                                 0xFF8B5CF6, 0xFFEC4899, 0xFF14B8A6, 0xFFEF4444};
  return QColor::fromRgba(palette[nameHash(name) % 8]);
}

CustomerRow makeRow(const Json& customer, int source) {
  using json_read::textOf;
  CustomerRow r;
  r.source = source;
  if (const std::optional<long long> id = json_read::readId(customer, "id")) {
    r.key = QStringLiteral("id:") + QString::number(*id);
  } else if (const QString uuid = textOf(customer, "client_uuid"); !uuid.isEmpty()) {
    r.key = QStringLiteral("uuid:") + uuid;
  }
  r.rawName = textOf(customer, "name");
  const Json& name = json_read::member(customer, "name");
  r.name = name.is_null() ? QStringLiteral("Unknown") : r.rawName;
  r.initials = initials(r.name);
  r.avatar = avatarColor(r.name);
  r.cnic = textOf(customer, "cnic");
  r.phone = textOf(customer, "phone");
  r.address = textOf(customer, "address");
  r.balance = json_read::readAmount(customer, "balance");
  r.nameLower = r.rawName.toLower();
  r.addressLower = r.address.toLower();
  r.cnicDigits = digitsOf(r.cnic);
  r.phoneDigits = digitsOf(r.phone);
  r.hasCnic = !r.cnic.trimmed().isEmpty();
  r.hasPhone = !r.phone.trimmed().isEmpty();
  r.walkIn = r.nameLower.contains(QStringLiteral("walk-in")) || r.nameLower.contains(QStringLiteral("walk in"));
  return r;
}

std::vector<int> filterRows(const std::vector<CustomerRow>& rows, const QString& filterKey,
                            const QString& searchText) {
  const QString q = searchText.toLower().trimmed();
  const QString d = digitsOf(q);
  std::vector<int> out;
  out.reserve(rows.size());
  for (int i = 0; i < int(rows.size()); ++i) {
    const CustomerRow& r = rows[size_t(i)];
    if (filterKey == QLatin1String("with_cnic") && !r.hasCnic) continue;
    if (filterKey == QLatin1String("with_phone") && !r.hasPhone) continue;
    if (filterKey == QLatin1String("walkin") && !r.walkIn) continue;
    if (!searchText.isEmpty()) {
      const bool byText = r.nameLower.contains(q) || r.addressLower.contains(q);
      const bool byDigits = d.size() >= 3 && (r.cnicDigits.contains(d) || r.phoneDigits.contains(d));
      if (!byText && !byDigits) continue;
    }
    out.push_back(i);
  }
  return out;
}

QString describe(const CustomerRow& r) {
  QStringList parts{r.name};
  if (r.showsBadge()) {
    parts << QStringLiteral("%1 Rs %2").arg(r.balance > 0 ? QStringLiteral("You'll Get") : QStringLiteral("You'll Give"),
                                            formats::fmt(std::abs(r.balance)));
  }
  if (r.hasCnic) parts << QStringLiteral("CNIC ") + r.cnic;
  if (r.hasPhone) parts << QStringLiteral("Phone ") + r.phone;
  if (!r.address.trimmed().isEmpty()) parts << QStringLiteral("Address ") + r.address;
  return parts.join(QStringLiteral(", "));
}


// ---------------------------------------------------------------------------------------------
// The model of the shown cards and the delegate that paints them.

class CustomerListModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;

  void setRows(const std::vector<CustomerRow>* rows, std::vector<int> shown) {
    beginResetModel();
    rows_ = rows;
    shown_ = std::move(shown);
    accessible_.clear();
    accessible_.reserve(shown_.size());
    for (int i : shown_) accessible_.append(describe((*rows_)[size_t(i)]));
    endResetModel();
  }
  const CustomerRow* rowAt(int row) const {
    if (!rows_ || row < 0 || row >= int(shown_.size())) return nullptr;
    return &(*rows_)[size_t(shown_[size_t(row)])];
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= accessible_.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) {
      return accessible_[index.row()];
    }
    return {};
  }

private:
  const std::vector<CustomerRow>* rows_ = nullptr;
  std::vector<int> shown_;
  QStringList accessible_;
};

// Card geometry, shared by the painting and the real buttons over a card.
struct CardGeometry {
  static constexpr int kInset = 6;       // half the gap between cards
  static constexpr int kPad = 14;
  static constexpr int kAvatar = 48;
  static constexpr int kLine = 20;
  static constexpr int kButton = 33;
  static constexpr int kButtonGap = 6;
  static constexpr int kHeight = 2 * kInset + kPad + 26 + 3 * kLine + 10 + kButton + kPad;
  static constexpr int kMinWidth = 320;

  static QRect card(const QRect& cell) { return cell.adjusted(kInset, kInset, -kInset, -kInset); }
  // The action buttons from right to left: delete, [payment], edit, view.
  static QList<QRect> buttons(const QRect& cell, bool withPayment) {
    const QRect c = card(cell);
    const int y = c.bottom() - kPad - kButton + 1;
    int x = c.right() - kPad - kButton + 1;
    QList<QRect> out;
    const int count = withPayment ? 4 : 3;
    for (int i = 0; i < count; ++i) {
      out.prepend(QRect(x, y, kButton, kButton));
      x -= kButton + kButtonGap;
    }
    return out;  // view, edit, [payment], delete
  }
};

void paintTintedButton(QPainter& p, const QRect& r, const QString& icon, const QColor& colour) {
  QColor fill = colour;
  fill.setAlphaF(0.12);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.drawPixmap(r.x() + (r.width() - 17) / 2, r.y() + (r.height() - 17) / 2, ui::iconPixmap(icon, colour, 17));
}

class CustomerCardDelegate : public QStyledItemDelegate {
public:
  explicit CustomerCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}
  QSize cell{CardGeometry::kMinWidth, CardGeometry::kHeight};

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell; }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = static_cast<const CustomerListModel*>(index.model());
    const CustomerRow* r = model->rowAt(index.row());
    if (!r) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect c = CardGeometry::card(option.rect);
    const bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    // The card the keyboard is on carries a clear ring.
    const bool keyboard = (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    p->setPen(keyboard ? QPen(QColor(0x25, 0x63, 0xEB), 2) : QPen(hot ? QColor(0xC7, 0xD2, 0xFE) : QColor(0xE5, 0xE7, 0xEB), 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 14, 14);

    // Avatar.
    const QRect avatar(c.left() + CardGeometry::kPad, c.top() + CardGeometry::kPad, CardGeometry::kAvatar,
                       CardGeometry::kAvatar);
    QColor fill = r->avatar;
    fill.setAlphaF(0.15);
    QColor ring = r->avatar;
    ring.setAlphaF(0.40);
    p->setPen(QPen(ring, 1.5));
    p->setBrush(fill);
    p->drawEllipse(QRectF(avatar).adjusted(0.75, 0.75, -0.75, -0.75));
    QFont f = option.font;
    f.setPixelSize(17);
    f.setBold(true);
    p->setFont(f);
    p->setPen(r->avatar);
    p->drawText(avatar, Qt::AlignCenter, r->initials);

    const int left = avatar.right() + 13;
    int right = c.right() - CardGeometry::kPad;

    // Balance badge.
    if (r->showsBadge()) {
      const bool get = r->balance > 0;
      const QColor colour = get ? kGet : kGive;
      QFont amountFont = option.font;
      amountFont.setPixelSize(13);
      amountFont.setBold(true);
      QFont captionFont = option.font;
      captionFont.setPixelSize(10);
      const QString amount = QStringLiteral("Rs ") + formats::fmt(std::abs(r->balance));
      const QString caption = get ? QStringLiteral("You'll Get") : QStringLiteral("You'll Give");
      const int w = qMax(QFontMetrics(amountFont).horizontalAdvance(amount),
                         QFontMetrics(captionFont).horizontalAdvance(caption)) + 20;
      const QRect badge(right - w + 1, c.top() + CardGeometry::kPad, w, 40);
      QColor tint = colour;
      tint.setAlphaF(0.12);
      p->setPen(Qt::NoPen);
      p->setBrush(tint);
      p->drawRoundedRect(QRectF(badge), 8, 8);
      p->setPen(colour);
      p->setFont(amountFont);
      p->drawText(badge.adjusted(0, 4, 0, -20), Qt::AlignHCenter | Qt::AlignVCenter, amount);
      p->setFont(captionFont);
      p->drawText(badge.adjusted(0, 21, 0, -3), Qt::AlignHCenter | Qt::AlignVCenter, caption);
      right = badge.left() - 8;
    }

    // Name.
    QFont nameFont = option.font;
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    p->setFont(nameFont);
    p->setPen(QColor(0x11, 0x18, 0x27));
    const QRect nameRect(left, c.top() + CardGeometry::kPad, qMax(0, right - left), 24);
    p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(nameFont).elidedText(r->name, Qt::ElideRight, nameRect.width()));

    // Info lines.
    QFont infoFont = option.font;
    infoFont.setPixelSize(12);
    p->setFont(infoFont);
    const QFontMetrics fm(infoFont);
    int y = c.top() + CardGeometry::kPad + 26;
    const int infoRight = c.right() - CardGeometry::kPad;
    auto line = [&](const QString& icon, const QString& text) {
      if (text.isEmpty()) return;
      p->drawPixmap(left, y + 3, ui::iconPixmap(icon, QColor(0x9C, 0xA3, 0xAF), 14));
      p->setPen(QColor(0x6B, 0x72, 0x80));
      const QRect tr(left + 22, y, qMax(0, infoRight - left - 22), CardGeometry::kLine);
      p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, tr.width()));
      y += CardGeometry::kLine;
    };
    line(QStringLiteral("badge"), r->cnic);
    line(QStringLiteral("phone"), r->phone);
    line(QStringLiteral("location"), r->address);

    // Action buttons (the real ones lie over the card under the mouse or the current card).
    const QList<QRect> b = CardGeometry::buttons(option.rect, r->showsBadge());
    int i = 0;
    paintTintedButton(*p, b[i++], QStringLiteral("visibility"), kViewButton);
    paintTintedButton(*p, b[i++], QStringLiteral("edit"), kEditButton);
    if (r->showsBadge()) {
      paintTintedButton(*p, b[i++], r->balance > 0 ? QStringLiteral("payments") : QStringLiteral("wallet"),
                        r->balance > 0 ? kReceiveButton : kPayButton);
    }
    paintTintedButton(*p, b[i], QStringLiteral("delete_outline"), kDeleteButton);
    p->restore();
  }
};

}  // namespace customers_ui

using namespace customers_ui;

// ---------------------------------------------------------------------------------------------

CustomersScreen::CustomersScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CustomersScreen"));
  state_.redraw = [this] {
    rows_.clear();
    if (state_.data.is_array()) {
      rows_.reserve(state_.data.size());
      int i = 0;
      for (const Json& c : state_.data) rows_.push_back(makeRow(c, i++));
    }
    redraw();
  };
  state_.loading = true;
  build();
  redraw();
  connect(&CustomerChanges::instance(), &CustomerChanges::changed, this, &CustomersScreen::onCustomersChanged);
  spawn(loadCustomers(), QStringLiteral("[LIST] customers load"));
}

void CustomersScreen::onCustomersChanged() {
  // Notices of one turn of the event loop make one load.
  if (reloadQueued_) return;
  reloadQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        reloadQueued_ = false;
        spawn(loadCustomers(), QStringLiteral("[LIST] customers load"));
      },
      Qt::QueuedConnection);
}

CustomersScreen::~CustomersScreen() = default;

void CustomersScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("CustomersScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new ui::AppBar(QStringLiteral("Customers"), true, this);
  back_ = bar->findChild<QAbstractButton*>(QStringLiteral("appBarBack"));
  QAbstractButton* refresh = bar->addIconAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("customersRefresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { spawn(loadCustomers(), QStringLiteral("[LIST] customers load")); });
  column->addWidget(bar);

  column->addWidget(buildStatsBar());
  column->addWidget(buildFilterBar());

  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("customersLoading"));
  body_->addWidget(loading);

  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #DC2626; font-size: 14px;"), body_);
  errorText_->setObjectName(QStringLiteral("customersError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);

  // The cards keep the same distance from the page's sides as the counts above them.
  listBox_ = new QWidget(body_);
  auto* listMargins = new QVBoxLayout(listBox_);
  listMargins->setContentsMargins(10, 4, 10, 0);
  list_ = new ui::ListView(listBox_);
  listMargins->addWidget(list_);
  list_->setObjectName(QStringLiteral("customersList"));
  list_->setAccessibleName(QStringLiteral("Customers"));
  list_->setViewMode(QListView::IconMode);
  list_->setMovement(QListView::Static);
  list_->setResizeMode(QListView::Adjust);
  list_->setWrapping(true);
  list_->setFlow(QListView::LeftToRight);
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; } "
                                      "QListView::item:selected { background: transparent; }"));
  list_->viewport()->setAutoFillBackground(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  model_ = new CustomerListModel(list_);
  list_->setModel(model_);
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    const CustomerRow* r = model_->rowAt(current.row());
    currentKey_ = r ? r->key : QString();
  });
  auto* delegate = new CustomerCardDelegate(list_);
  list_->setItemDelegate(delegate);
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (const Json* c = recordAt(index)) spawn(openCustomerDetail(*c), QStringLiteral("[LIST] open customer"));
  });
  new ui::PullToRefresh(list_, [this]() -> QCoro::Task<> { return loadCustomers(); });
  body_->addWidget(listBox_);

  // The buttons over one card.
  auto onCard = [this](auto action) {
    return [this, action] {
      if (const Json* c = recordAt(cardActions_->index())) action(*c);
    };
  };
  viewButton_ = ui::tintedIconButton(QStringLiteral("visibility"), QColor::fromRgba(0xFF6B7280),
                                     onCard([this](const Json& c) { spawn(openCustomerDetail(c)); }),
                                     QStringLiteral("View"));
  editButton_ = ui::tintedIconButton(QStringLiteral("edit"), QColor::fromRgba(0xFF1976D2),
                                     onCard([this](const Json& c) { spawn(openForm(c)); }), QStringLiteral("Edit"));
  receiveButton_ = ui::tintedIconButton(QStringLiteral("payments"), QColor::fromRgba(0xFF388E3C),
                                        onCard([this](const Json& c) {
                                          spawn(handleReceivePayment(c, json_read::readAmount(c, "balance")));
                                        }),
                                        QStringLiteral("Receive Payment"));
  payButton_ = ui::tintedIconButton(QStringLiteral("wallet"), QColor::fromRgba(0xFF7B1FA2),
                                    onCard([this](const Json& c) {
                                      spawn(handleReceivePayment(c, json_read::readAmount(c, "balance")));
                                    }),
                                    QStringLiteral("Pay to Customer"));
  deleteButton_ = ui::tintedIconButton(QStringLiteral("delete_outline"), QColor::fromRgba(0xFFE53935),
                                       onCard([this](const Json& c) { spawn(handleDelete(c)); }),
                                       QStringLiteral("Delete"));
  viewButton_->setObjectName(QStringLiteral("cardView"));
  editButton_->setObjectName(QStringLiteral("cardEdit"));
  receiveButton_->setObjectName(QStringLiteral("cardReceivePayment"));
  payButton_->setObjectName(QStringLiteral("cardPayToCustomer"));
  deleteButton_->setObjectName(QStringLiteral("cardDelete"));
  for (QAbstractButton* b : {viewButton_, editButton_, receiveButton_, payButton_, deleteButton_}) {
    b->setParent(list_->viewport());
    b->hide();
  }
  cardActions_ = new ItemViewActions(list_, [this](const QModelIndex& index, const QRect& rect) {
    placeCardButtons(index, rect);
  });

  // The empty view.
  empty_ = new QWidget(body_);
  empty_->setObjectName(QStringLiteral("customersEmpty"));
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setSpacing(10);
  emptyColumn->addStretch();
  auto* emptyGlyph = new QLabel(empty_);
  emptyGlyph->setPixmap(ui::iconPixmap(QStringLiteral("people"), QColor(0xD1, 0xD5, 0xDB), 72));
  emptyGlyph->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyGlyph);
  emptyText_ =
      ui::plainLabel(QString(), QStringLiteral("color: #6B7280; font-size: 16px; font-weight: 600;"), empty_);
  emptyText_->setObjectName(QStringLiteral("customersEmptyText"));
  emptyText_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyText_);
  clearSearch_ = ui::makeButton(QStringLiteral("Clear search"), ui::ButtonVariant::Outlined, empty_);
  clearSearch_->setObjectName(QStringLiteral("customersClearSearch"));
  connect(clearSearch_, &QPushButton::clicked, this, [this] { search_->clear(); });
  emptyColumn->addWidget(clearSearch_, 0, Qt::AlignCenter);
  emptyColumn->addStretch();
  body_->addWidget(empty_);
  column->addWidget(body_, 1);

  newButton_ = ui::makeButton(QStringLiteral("New Customer"), ui::ButtonVariant::Raised, this);
  newButton_->setObjectName(QStringLiteral("newCustomerButton"));
  newButton_->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white, 20));
  newButton_->setIconSize(QSize(20, 20));
  newButton_->setCursor(Qt::PointingHandCursor);
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(std::nullopt)); });
  newButton_->raise();
  ui::floating::keepListClear(list_, newButton_);
}

QWidget* CustomersScreen::buildStatsBar() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 16, 16, 4);
  row->setSpacing(12);
  auto box = [&](const QString& icon, const QColor& colour, const QString& caption, const QString& name) {
    auto* b = ui::whiteCard(QStringLiteral("statBox"), 12, bar);
    auto* r = new QHBoxLayout(b);
    r->setContentsMargins(14, 10, 14, 10);
    r->setSpacing(12);
    auto* glyph = new QLabel(b);
    glyph->setPixmap(ui::iconPixmap(icon, colour, 22));
    r->addWidget(glyph);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* cap = ui::plainLabel(caption, QStringLiteral("color: #6B7280; font-size: 12px; border: none;"), b);
    texts->addWidget(cap);
    auto* number =
        ui::plainLabel(QStringLiteral("0"),
                       QStringLiteral("color: #111827; font-size: 20px; font-weight: 700; border: none;"), b);
    number->setObjectName(name);
    number->setAccessibleDescription(caption);
    texts->addWidget(number);
    r->addLayout(texts, 1);
    row->addWidget(b, 1);
    return number;
  };
  statTotal_ = box(QStringLiteral("people"), QColor::fromRgba(0xFF6366F1), QStringLiteral("Total"),
                   QStringLiteral("statTotal"));
  statWithCnic_ = box(QStringLiteral("badge"), QColor::fromRgba(0xFF10B981), QStringLiteral("With CNIC"),
                      QStringLiteral("statWithCnic"));
  statWithPhone_ = box(QStringLiteral("phone"), QColor::fromRgba(0xFF3B82F6), QStringLiteral("With Phone"),
                       QStringLiteral("statWithPhone"));
  return bar;
}

QWidget* CustomersScreen::buildFilterBar() {
  auto* bar = new QWidget(this);
  auto* column = new QVBoxLayout(bar);
  column->setContentsMargins(16, 10, 16, 6);
  column->setSpacing(10);
  search_ = new QLineEdit(bar);
  search_->setObjectName(QStringLiteral("customerSearch"));
  search_->setPlaceholderText(QStringLiteral("Search by name, CNIC or phone..."));
  search_->setAccessibleName(QStringLiteral("Search customers"));
  ui::addFieldIcon(search_, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  auto* clear = search_->addAction(ui::icon(QStringLiteral("close"), QColor(0x6B, 0x72, 0x80), 18),
                                   QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("customerSearchClear"));
  clear->setText(QStringLiteral("Clear search"));
  clear->setToolTip(QStringLiteral("Clear search"));
  clear->setVisible(false);
  connect(clear, &QAction::triggered, this, [this] { search_->clear(); });
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text); });
  search_->setMinimumHeight(40);
  column->addWidget(search_);

  auto* chips = new QHBoxLayout();
  chips->setSpacing(8);
  const QStringList keys = {QStringLiteral("all"), QStringLiteral("with_cnic"), QStringLiteral("with_phone"),
                            QStringLiteral("walkin")};
  filters_ = new ui::ChoiceGroup(bar);
  for (const QString& key : keys) {
    auto* chip = new QPushButton(bar);
    chip->setObjectName(QStringLiteral("chip_") + key);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("filterKey", key);
    filters_->add(chip, key);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #374151; border: 1px solid #D1D5DB; border-radius: 14px;"
        " padding: 6px 14px; font-size: 13px; }"
        "QPushButton:checked { background: #1976D2; color: white; border-color: #1976D2; }"));
    chips->addWidget(chip);
    chips_.append(chip);
  }
  connect(filters_, &ui::ChoiceGroup::chosen, this, &CustomersScreen::setFilterKey);
  chips->addStretch();
  column->addLayout(chips);
  return bar;
}

void CustomersScreen::setSearchText(const QString& text) {
  searchText_ = text;
  redraw();
}

void CustomersScreen::setFilterKey(const QString& key) {
  filterKey_ = key;
  redraw();
}

void CustomersScreen::redraw() {
  int withCnic = 0;
  int withPhone = 0;
  for (const CustomerRow& r : rows_) {
    withCnic += r.hasCnic ? 1 : 0;
    withPhone += r.hasPhone ? 1 : 0;
  }
  const int total = int(rows_.size());
  statTotal_->setText(QString::number(total));
  statWithCnic_->setText(QString::number(withCnic));
  statWithPhone_->setText(QString::number(withPhone));
  for (QPushButton* chip : chips_) {
    const QString key = chip->property("filterKey").toString();
    QString text;
    if (key == QLatin1String("all")) text = QStringLiteral("All (%1)").arg(total);
    else if (key == QLatin1String("with_cnic")) text = QStringLiteral("With CNIC (%1)").arg(withCnic);
    else if (key == QLatin1String("with_phone")) text = QStringLiteral("With Phone (%1)").arg(withPhone);
    else text = QStringLiteral("Walk-in");
    chip->setText(text);
  }
  filters_->select(filterKey_);
  if (auto* clear = search_->findChild<QAction*>(QStringLiteral("customerSearchClear"))) {
    clear->setVisible(!searchText_.isEmpty());
  }

  applyRows();
  if (state_.loading) {
    body_->setCurrentIndex(0);
  } else if (state_.error) {
    errorText_->setText(*state_.error);
    body_->setCurrentWidget(errorText_);
  } else if (model_->rowCount() > 0) {
    body_->setCurrentWidget(listBox_);
  } else {
    emptyText_->setText(searchText_.isEmpty() ? QStringLiteral("No customers yet") : QStringLiteral("No results found"));
    clearSearch_->setVisible(!searchText_.isEmpty());
    body_->setCurrentWidget(empty_);
  }
}

void CustomersScreen::applyRows() {
  // A reload or a new filter resets the model; the row the user was on stays current when its
  // customer is still shown, so a list read again in the background does not lose the keyboard's
  // place.
  const QString keep = currentKey_;
  model_->setRows(&rows_, filterRows(rows_, filterKey_, searchText_));
  if (keep.isEmpty()) return;
  for (int i = 0; i < model_->rowCount(); ++i) {
    const CustomerRow* r = model_->rowAt(i);
    if (r && r->key == keep) {
      list_->selectionModel()->setCurrentIndex(model_->index(i), QItemSelectionModel::NoUpdate);
      return;
    }
  }
  currentKey_.clear();
}

const Json* CustomersScreen::recordAt(const QModelIndex& index) const {
  if (!index.isValid()) return nullptr;
  const CustomerRow* r = model_->rowAt(index.row());
  if (!r || !state_.data.is_array() || r->source >= int(state_.data.size())) return nullptr;
  return &state_.data[size_t(r->source)];
}

Json CustomersScreen::shownCustomers() const {
  Json out = Json::array();
  for (int i = 0; i < model_->rowCount(); ++i) {
    if (const Json* c = recordAt(model_->index(i))) out.push_back(*c);
  }
  return out;
}

void CustomersScreen::placeCardButtons(const QModelIndex& index, const QRect& rect) {
  const CustomerRow* r = index.isValid() ? model_->rowAt(index.row()) : nullptr;
  if (!r) {
    for (QAbstractButton* b : {viewButton_, editButton_, receiveButton_, payButton_, deleteButton_}) b->hide();
    return;
  }
  // Read with the customer they act on.
  viewButton_->setAccessibleName(QStringLiteral("View ") + r->name);
  editButton_->setAccessibleName(QStringLiteral("Edit ") + r->name);
  receiveButton_->setAccessibleName(QStringLiteral("Receive Payment from ") + r->name);
  payButton_->setAccessibleName(QStringLiteral("Pay to Customer ") + r->name);
  deleteButton_->setAccessibleName(QStringLiteral("Delete ") + r->name);
  const bool withPayment = r->showsBadge();
  const QList<QRect> rects = CardGeometry::buttons(rect, withPayment);
  int i = 0;
  viewButton_->setGeometry(rects[i++]);
  editButton_->setGeometry(rects[i++]);
  receiveButton_->setVisible(withPayment && r->balance > 0);
  payButton_->setVisible(withPayment && r->balance <= 0);
  if (withPayment) {
    (r->balance > 0 ? receiveButton_ : payButton_)->setGeometry(rects[i++]);
  }
  deleteButton_->setGeometry(rects[i]);
  viewButton_->show();
  editButton_->show();
  deleteButton_->show();
  for (QAbstractButton* b : {viewButton_, editButton_, receiveButton_, payButton_, deleteButton_}) b->raise();
}

void CustomersScreen::placeNewButton() {
  const QSize s = newButton_->sizeHint().expandedTo(QSize(170, 48));
  newButton_->setGeometry(width() - s.width() - 28, height() - s.height() - 24, s.width(), s.height());
  newButton_->raise();
}

void CustomersScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNewButton();
}

void CustomersScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The back arrow only on a page pushed over another one; inside the dashboard frame there is
  // nothing to go back to.
  if (back_) {
    bool pushed = false;
    if (ui::Navigator* nav = ui::Navigator::of(this)) {
      ui::Route* route = nav->routeOf(this);
      pushed = route && route->content() == this && !nav->routes().isEmpty() && nav->routes().first() != route;
    }
    back_->setVisible(pushed);
  }
  placeNewButton();
}

bool CustomersScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto* e = static_cast<QKeyEvent*>(event);
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && list_->currentIndex().isValid()) {
      if (const Json* c = recordAt(list_->currentIndex())) spawn(openCustomerDetail(*c));
      return true;
    }
  }
  if (watched == list_->viewport() && event->type() == QEvent::Resize) {
    // As many columns of cards as fit, each at least kMinWidth wide, in the width the list lays a
    // row out in (the same with and without its scroll bar).
    auto* delegate = static_cast<CustomerCardDelegate*>(list_->itemDelegate());
    const int width = list_->wrapWidth() - 2;
    const int columns = qMax(1, width / CardGeometry::kMinWidth);
    const QSize cell(qMax(200, width / columns), CardGeometry::kHeight);
    if (cell != delegate->cell) {
      delegate->cell = cell;
      list_->setGridSize(cell);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

QCoro::Task<> CustomersScreen::loadCustomers() {
  QPointer<CustomersScreen> self(this);
  state_.beginLoading();
  try {
    auto reading = CustomersRepository::getAll();
    Json first = co_await reading;
    if (self && !first.empty()) state_.applyLoadedData(std::move(first));
  } catch (const std::exception&) {
    // The list is read again after the sync pass, or kept as it is offline.
  }
  if (SyncManager::instance().isOnline() && AuthService::hasToken()) {
    auto syncing = SyncManager::instance().syncNow();
    co_await syncing;
    // A pass that was already running (one a queued customer started) ends before the second
    // read, so that the list shows what it pushed.
    auto settling = SyncManager::instance().untilIdle();
    co_await settling;
    if (!self) co_return;
    try {
      auto reading = CustomersRepository::getAll();
      Json second = co_await reading;
      if (!self) co_return;
      state_.applyLoadedData(std::move(second));
    } catch (const std::exception& e) {
      if (self) state_.failLoadingIfEmpty(e);
    }
  } else if (self) {
    state_.loading = false;
    redraw();
  }
  if (self) Q_EMIT loadFinished();
}

QCoro::Task<> CustomersScreen::openForm(std::optional<Json> customer) {
  QPointer<CustomersScreen> self(this);
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  auto pushing = nav->pushPage(screens::customerFormScreen(customer));
  const QVariant result = co_await pushing;
  if (!self || !ui::isConfirmed(result)) co_return;
  // A saved customer is told of by CustomerChanges once the sync pass that pushes it has ended;
  // the list reads again then (onCustomersChanged), not twice.
  if (CustomerChanges::instance().pending()) co_return;
  spawn(loadCustomers(), QStringLiteral("[LIST] customers load"));
}

QCoro::Task<> CustomersScreen::openCustomerDetail(Json customer) {
  QPointer<CustomersScreen> self(this);
  const std::optional<long long> id = json_read::readId(customer, "id");
  if (!id) co_return;
  ui::Navigator* nav = ui::navigatorFor(this);
  if (!nav) co_return;
  screens::CustomerDetailScreenArgs args;
  args.customerId = *id;
  args.customer = customer;
  auto pushing = nav->pushPage(screens::customerDetailScreen(args));
  co_await pushing;
  if (!self) co_return;
  spawn(loadCustomers(), QStringLiteral("[LIST] customers load"));
}

QCoro::Task<> CustomersScreen::handleDelete(Json customer) {
  QPointer<CustomersScreen> self(this);
  const Json& nameValue = json_read::member(customer, "name");
  const QString name = nameValue.is_null() ? QStringLiteral("this customer") : json_read::textForm(nameValue);
  DeleteConfirmOptions options;
  options.title = QStringLiteral("Delete Customer?");
  options.itemName = name;
  options.message = QStringLiteral("Are you sure you want to delete \"") + name + QStringLiteral("\"?");
  auto asking = showDeleteConfirmSheet(this, options);
  const bool confirmed = co_await asking;
  if (!confirmed || !self) co_return;
  auto guarding = PinHelper::requirePin(this, QStringLiteral("delete"), QStringLiteral("Enter your PIN to delete this customer"),
                                        QStringLiteral("Delete Customer"));
  const bool allowed = co_await guarding;
  if (!allowed || !self) co_return;
  QString failure;
  try {
    const std::optional<long long> id = json_read::readId(customer, "id");
    if (!id) throw AppError(QStringLiteral("Failed to delete customer"));
    auto deleting = ApiService::deleteCustomer(*id);
    co_await deleting;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Customer deleted"), {.background = colours::materialGreen700});
    CustomerChanges::instance().announce();
    co_return;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  failure = withoutServerFailureName(failure);
  showTopNotification(this,
                      failure.isEmpty() ? QStringLiteral("This customer has rental or payment history. Delete them first.")
                                        : failure,
                      QStringLiteral("Cannot Delete Customer"));
}

QCoro::Task<> CustomersScreen::handleReceivePayment(Json customer, double balance) {
  QPointer<CustomersScreen> self(this);
  CustomerPaymentDialogOptions options;
  options.balance = balance;
  options.showCustomer = true;
  options.customerName = json_read::textOf(customer, "name");
  options.methodLabel = QStringLiteral("Payment Method");
  options.methodLabels = {QStringLiteral("Cash"), QStringLiteral("Bank Transfer"), QStringLiteral("Cheque"),
                          QStringLiteral("Other")};
  options.notesLabel = QStringLiteral("Notes (optional)");
  auto asking = showCustomerPaymentDialog(this, options);
  const CustomerPaymentAnswer answer = co_await asking;
  if (!answer.confirmed || !self) co_return;
  const double amount = typed_number::readAmount(answer.amountText).value;
  if (amount <= 0) {
    ui::notify(ui::Notice::Error, QStringLiteral("Enter valid amount"), {.background = colours::materialRed600});
    co_return;
  }
  // The server takes payments only on a rental: nothing is sent or kept here.
  ui::notify(ui::Notice::Warning, QStringLiteral("Payment of Rs ") + formats::fmt(amount) +
                                      QStringLiteral(" not recorded: customer payments are taken on a rental"));
}
