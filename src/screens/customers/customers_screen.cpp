#include "screens/customers/customers_screen.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/typed_number.h"
#include "core/spawn.h"
#include "screens/screen_factory.h"
#include "services/api_service.h"
#include "services/customer_changes.h"
#include "services/synced_read.h"
#include "theme/app_style.h"
#include "ui/colours.h"
#include "ui/field_icons.h"
#include "ui/app_bar.h"
#include "ui/choice_group.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"
#include "ui/symbols.h"
#include "screens/customers/customer_payment_dialog.h"
#include "widgets/delete_confirm_sheet.h"
#include "widgets/pin_helper.h"
#include "widgets/top_notification.h"

namespace customers_ui {

namespace {

const QColor kGet = colours::emerald500;
const QColor kGive = colours::materialRed600;
const QColor kReceiveButton = colours::materialGreen700;
const QColor kPayButton = QColor::fromRgba(0xFF7B1FA2);
const QColor kViewButton = colours::grey500;
const QColor kEditButton = colours::materialBlue700;
const QColor kDeleteButton = colours::materialRed600;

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

bool hasText(const RecordSet& customers, size_t record, int field) {
  return !customers.text(record, field).trimmed().isEmpty();
}

bool withPayment(const RecordSet& customers, size_t record) {
  CustomerRow r;
  r.balance = customers.amount(record, Balance);
  return r.showsBadge();
}

bool isWalkIn(const RecordSet& customers, size_t record) {
  const QString name = customers.text(record, Name).toLower();
  return name.contains(QStringLiteral("walk-in")) || name.contains(QStringLiteral("walk in"));
}

// The actions of a card, in the order Tab reaches them, each read with the customer it acts on.
QList<ui::RowAction> cardActions(const CustomerRow& r) {
  QList<ui::RowAction> out{
      {CustomersScreen::kViewAction, QStringLiteral("visibility"), kViewButton, QStringLiteral("View ") + r.name,
       QStringLiteral("View")},
      {CustomersScreen::kEditAction, QStringLiteral("edit"), kEditButton, QStringLiteral("Edit ") + r.name,
       QStringLiteral("Edit")}};
  if (r.showsBadge() && r.balance > 0) {
    out.append({CustomersScreen::kReceiveAction, QStringLiteral("payments"), kReceiveButton,
                QStringLiteral("Receive Payment from ") + r.name, QStringLiteral("Receive Payment")});
  } else if (r.showsBadge()) {
    out.append({CustomersScreen::kPayAction, QStringLiteral("wallet"), kPayButton,
                QStringLiteral("Pay to Customer ") + r.name, QStringLiteral("Pay to Customer")});
  }
  out.append({CustomersScreen::kDeleteAction, QStringLiteral("delete_outline"), kDeleteButton,
              QStringLiteral("Delete ") + r.name, QStringLiteral("Delete")});
  return out;
}

// The customer list as records. A record that is not an object makes the list unreadable.
QCoro::Task<Records> readCustomers() {
  auto reading = ApiService::fetchCustomers(customerFields());
  Records customers = co_await reading;
  for (size_t i = 0; i < customers->size(); ++i) {
    if (!customers->rawJson(i).starts_with('{')) {
      throw AppError::type(QStringLiteral("A record of the customer list is not an object"));
    }
  }
  co_return customers;
}

}  // namespace

const RecordFields& customerFields() {
  static const RecordFields fields = {{"id"},
                                      {"client_uuid"},
                                      RecordField::searched("name"),
                                      {"cnic"},
                                      {"phone"},
                                      RecordField::searched("address"),
                                      {"balance"}};
  return fields;
}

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

CustomerRow card(const RecordSet& customers, size_t record) {
  CustomerRow r;
  r.name = customers.isNull(record, Name) ? QStringLiteral("Unknown") : customers.text(record, Name);
  r.initials = initials(r.name);
  r.avatar = avatarColor(r.name);
  r.cnic = customers.text(record, Cnic);
  r.phone = customers.text(record, Phone);
  r.address = customers.text(record, Address);
  r.balance = customers.amount(record, Balance);
  r.hasCnic = !r.cnic.trimmed().isEmpty();
  r.hasPhone = !r.phone.trimmed().isEmpty();
  return r;
}

CustomerRow makeRow(const Json& customer) {
  return card(*RecordSet::fromJson(Json::array({customer}), customerFields()), 0);
}

ui::RecordListModel::Keep customerFilter(const QString& filterKey, const QString& searchText) {
  const bool withCnic = filterKey == QLatin1String("with_cnic");
  const bool withPhone = filterKey == QLatin1String("with_phone");
  const bool walkIn = filterKey == QLatin1String("walkin");
  const bool searching = !searchText.isEmpty();
  if (!withCnic && !withPhone && !walkIn && !searching) return {};
  const QString query = searchText.toLower().trimmed();
  const std::string needle = record_set::lowerForSearch(query);
  const QString digits = digitsOf(query);
  return [=](const RecordSet& customers, size_t record) {
    if (withCnic && !hasText(customers, record, Cnic)) return false;
    if (withPhone && !hasText(customers, record, Phone)) return false;
    if (walkIn && !isWalkIn(customers, record)) return false;
    if (!searching || customers.matches(record, needle)) return true;
    return digits.size() >= 3 && (digitsOf(customers.text(record, Cnic)).contains(digits) ||
                                  digitsOf(customers.text(record, Phone)).contains(digits));
  };
}

QString rowKey(const RecordSet& customers, size_t record) {
  if (const std::optional<long long> id = customers.id(record, Id)) return QStringLiteral("id:") + QString::number(*id);
  const QString uuid = customers.text(record, ClientUuid);
  return uuid.isEmpty() ? QString() : QStringLiteral("uuid:") + uuid;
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


// Card geometry, shared by the painting and the places of the card's actions.
struct CardGeometry {
  static constexpr int kInset = 6;       // half the gap between cards
  static constexpr int kPad = 14;
  static constexpr int kAvatar = 48;
  static constexpr int kLine = 20;
  static constexpr int kButton = 33;
  static constexpr int kButtonGap = 6;
  static constexpr int kHeight = 2 * kInset + kPad + 26 + 3 * kLine + 10 + kButton + kPad;
  static constexpr int kMinWidth = 320;

  // A card's cell in a list `wrapWidth` wide: as many columns of cards as fit, each at least
  // kMinWidth wide (the same with and without the list's scroll bar).
  static QSize cell(int wrapWidth) {
    const int width = wrapWidth - 2;
    const int columns = qMax(1, width / kMinWidth);
    return {qMax(200, width / columns), kHeight};
  }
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

void paintTintedButton(QPainter& p, const QRect& r, const QString& icon, const QColor& colour, double alpha = 0.12) {
  QColor fill = colour;
  fill.setAlphaF(alpha);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.drawPixmap(r.x() + (r.width() - 17) / 2, r.y() + (r.height() - 17) / 2, ui::iconPixmap(icon, colour, 17));
}

// Paints the cards on screen from the customers' fields; a card's tooltip says what the card says.
class CustomerCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    const auto* view = qobject_cast<const ui::ListView*>(option.widget);
    return view ? CardGeometry::cell(view->wrapWidth()) : QSize(CardGeometry::kMinWidth, CardGeometry::kHeight);
  }

  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (!event || !view || event->type() != QEvent::ToolTip) {
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(event->globalPos(), text, view);
      event->accept();
    }
    return true;
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const int row = index.row();
    const CustomerRow r = card(*model->records(), model->recordAt(row));
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect c = CardGeometry::card(option.rect);
    // The card the keyboard is on (not on one of its buttons) carries a clear ring.
    const bool keyboard = view->keyboardOnRow(row);
    const bool hot = option.state & QStyle::State_MouseOver;
    p->setPen(keyboard ? QPen(QColor(0x25, 0x63, 0xEB), 2) : QPen(hot ? QColor(0xC7, 0xD2, 0xFE) : QColor(0xE5, 0xE7, 0xEB), 1));
    p->setBrush(Qt::white);
    p->drawRoundedRect(QRectF(c).adjusted(1, 1, -1, -1), 14, 14);

    // Avatar.
    const QRect avatar(c.left() + CardGeometry::kPad, c.top() + CardGeometry::kPad, CardGeometry::kAvatar,
                       CardGeometry::kAvatar);
    QColor fill = r.avatar;
    fill.setAlphaF(0.15);
    QColor ring = r.avatar;
    ring.setAlphaF(0.40);
    p->setPen(QPen(ring, 1.5));
    p->setBrush(fill);
    p->drawEllipse(QRectF(avatar).adjusted(0.75, 0.75, -0.75, -0.75));
    QFont f = option.font;
    f.setPixelSize(17);
    f.setBold(true);
    p->setFont(f);
    p->setPen(r.avatar);
    p->drawText(avatar, Qt::AlignCenter, r.initials);

    const int left = avatar.right() + 13;
    int right = c.right() - CardGeometry::kPad;

    // Balance badge.
    if (r.showsBadge()) {
      const bool get = r.balance > 0;
      const QColor colour = get ? kGet : kGive;
      QFont amountFont = option.font;
      amountFont.setPixelSize(13);
      amountFont.setBold(true);
      QFont captionFont = option.font;
      captionFont.setPixelSize(10);
      const QString amount = QStringLiteral("Rs ") + formats::fmt(std::abs(r.balance));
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
                QFontMetrics(nameFont).elidedText(r.name, Qt::ElideRight, nameRect.width()));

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
    line(QStringLiteral("badge"), r.cnic);
    line(QStringLiteral("phone"), r.phone);
    line(QStringLiteral("location"), r.address);

    // The actions. Those of the card under the mouse and of the current card stand out, a second
    // tint over the first; the one under the mouse or the keyboard a little more.
    const QList<ui::RowAction> actions = view->actionsOf(row);
    const QList<QRect> places = CardGeometry::buttons(option.rect, actions.size() > 3);
    const bool raised = (option.state & QStyle::State_MouseOver) || view->currentIndex().row() == row;
    const auto hovered = view->hoveredAction();
    for (int i = 0; i < actions.size() && i < places.size(); ++i) {
      const ui::RowAction& a = actions[i];
      paintTintedButton(*p, places[i], a.icon, a.colour);
      if (!raised) continue;
      const bool lit =
          (hovered && hovered->first == row && hovered->second == a.id) || view->keyboardOnAction(row, a.id);
      paintTintedButton(*p, places[i], a.icon, a.colour, lit ? 0.18 : 0.12);
    }
    p->restore();
  }
};

}  // namespace customers_ui


// ---------------------------------------------------------------------------------------------

CustomersScreen::CustomersScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("CustomersScreen"),
                    .title = QStringLiteral("Customers"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("customersLoading"),
                             .failureText = FailureText::OnlyWhenEmpty,
                             // The cards keep the same distance from the page's sides as the counts above them.
                             .margins = QMargins(10, 4, 10, 0)}},
                   parent) {
  using namespace customers_ui;
  QAbstractButton* refresh = appBar()->addIconAction(QStringLiteral("refresh"), QStringLiteral("Refresh"));
  refresh->setObjectName(QStringLiteral("customersRefresh"));
  connect(refresh, &QAbstractButton::clicked, this, [this] { spawn(load(), QStringLiteral("[LIST] customers load")); });
  // The counts, the search and the chips stay while the list loads.
  addAboveBody(buildStatsBar());
  addAboveBody(buildFilterBar());
  filters_->select(filterKey_);

  QLabel* error = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red600)), this);
  error->setObjectName(QStringLiteral("customersError"));
  error->setAlignment(Qt::AlignCenter);
  error->setWordWrap(true);
  setFailureView(error, error);

  ui::RecordListView* list = addList({.name = QStringLiteral("customersList"),
                                      .accessibleName = QStringLiteral("Customers"),
                                      .describe = [](const RecordSet& customers,
                                                     size_t record) { return describe(card(customers, record)); },
                                      .delegate = new CustomerCardDelegate(),
                                      .layout = Layout::Grid});
  list->setRowActions(
      [this](int row) { return cardActions(card(*listModel()->records(), listModel()->recordAt(row))); },
      [this](const QRect& item, int row, int index) {
        const bool payment = withPayment(*listModel()->records(), listModel()->recordAt(row));
        return CardGeometry::buttons(item, payment).value(index);
      });
  // A click on a card or Enter opens the customer's ledger.
  connect(list, &ui::RecordListView::rowClicked, this, [list](int row) { list->trigger(row, kViewAction); });
  list->setDefaultAction(kViewAction);
  onRowAction([this](const Records& records, size_t record, int action) {
    const Json customer = records->json(record);
    switch (action) {
      case kViewAction:
        spawn(openCustomerDetail(customer), QStringLiteral("[LIST] open customer"));
        break;
      case kEditAction:
        spawn(openCustomerForm(customer));
        break;
      case kReceiveAction:
      case kPayAction:
        spawn(handleReceivePayment(customer, json_read::readAmount(customer, "balance")));
        break;
      case kDeleteAction:
        spawn(handleDelete(customer));
        break;
    }
  });
  connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    currentKey_ = current.isValid() ? rowKey(*listModel()->records(), listModel()->recordAt(current.row())) : QString();
  });
  connect(listModel(), &QAbstractItemModel::modelReset, this, &CustomersScreen::keepCurrentRow);
  setEmptyPage(buildEmptyView(), true);
  enablePullToRefresh();

  QPushButton* newButton = ui::makeButton(QStringLiteral("New Customer"), ui::ButtonVariant::Raised, this);
  newButton->setObjectName(QStringLiteral("newCustomerButton"));
  newButton->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white, 20));
  newButton->setIconSize(QSize(20, 20));
  newButton->setCursor(Qt::PointingHandCursor);
  connect(newButton, &QPushButton::clicked, this, [this] { spawn(openCustomerForm(std::nullopt)); });
  setFloatingButton(newButton, {.right = 28, .bottom = 24, .least = QSize(170, 48)});

  showCounts(records());
  connect(&CustomerChanges::instance(), &CustomerChanges::changed, this, &CustomersScreen::onCustomersChanged);
  setFetch([this](Meanwhile meanwhile) { return read(QPointer<CustomersScreen>(this), meanwhile); },
           QStringLiteral("[LIST] customers load"));
  startLoading();
}

void CustomersScreen::onCustomersChanged() {
  // Notices of one turn of the event loop make one load.
  if (reloadQueued_) return;
  reloadQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        reloadQueued_ = false;
        spawn(load(), QStringLiteral("[LIST] customers load"));
      },
      Qt::QueuedConnection);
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
    auto* cap = ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 12px; border: none;").arg(ui::hex(colours::grey500)), b);
    texts->addWidget(cap);
    auto* number =
        ui::plainLabel(QStringLiteral("0"),
                       QStringLiteral("color: %1; font-size: 20px; font-weight: 700; border: none;").arg(ui::hex(colours::grey900)), b);
    number->setObjectName(name);
    number->setAccessibleDescription(caption);
    texts->addWidget(number);
    r->addLayout(texts, 1);
    row->addWidget(b, 1);
    return number;
  };
  statTotal_ = box(QStringLiteral("people"), colours::indigo500, QStringLiteral("Total"),
                   QStringLiteral("statTotal"));
  statWithCnic_ = box(QStringLiteral("badge"), colours::emerald500, QStringLiteral("With CNIC"),
                      QStringLiteral("statWithCnic"));
  statWithPhone_ = box(QStringLiteral("phone"), colours::blue500, QStringLiteral("With Phone"),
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
  clearSearchAction_ = search_->addAction(ui::icon(QStringLiteral("close"), QColor(0x6B, 0x72, 0x80), 18),
                                          QLineEdit::TrailingPosition);
  clearSearchAction_->setObjectName(QStringLiteral("customerSearchClear"));
  clearSearchAction_->setText(QStringLiteral("Clear search"));
  clearSearchAction_->setToolTip(QStringLiteral("Clear search"));
  clearSearchAction_->setVisible(false);
  connect(clearSearchAction_, &QAction::triggered, this, [this] { search_->clear(); });
  connect(search_, &QLineEdit::textChanged, this, &CustomersScreen::searchFor);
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
        "QPushButton { background: white; color: %1; border: 1px solid %2; border-radius: 14px;"
        " padding: 6px 14px; font-size: 13px; }"
        "QPushButton:checked { background: %3; color: white; border-color: %4; }").arg(ui::hex(colours::grey700), ui::hex(colours::grey300), ui::hex(colours::materialBlue700), ui::hex(colours::materialBlue700)));
    chips->addWidget(chip);
    chips_.append(chip);
  }
  connect(filters_, &ui::ChoiceGroup::chosen, this, &CustomersScreen::setFilterKey);
  chips->addStretch();
  column->addLayout(chips);
  return bar;
}

QWidget* CustomersScreen::buildEmptyView() {
  empty_ = new ui::EmptyView(QStringLiteral("people"), QString(), QString(),
                             {.glyphSize = 72,
                              .spacing = 10,
                              .titleName = QStringLiteral("customersEmptyText"),
                              .button = {QStringLiteral("Clear search"), QStringLiteral("customersClearSearch"),
                                         [this] { search_->clear(); }}},
                             this);
  empty_->setObjectName(QStringLiteral("customersEmpty"));
  return empty_;
}

void CustomersScreen::searchFor(const QString& text) {
  searchText_ = text;
  clearSearchAction_->setVisible(!text.isEmpty());
  setFilter(customers_ui::customerFilter(filterKey_, searchText_));
}

void CustomersScreen::setFilterKey(const QString& key) {
  filterKey_ = key;
  filters_->select(key);
  setFilter(customers_ui::customerFilter(filterKey_, searchText_));
}

void CustomersScreen::showSummary(const RecordSet&, int) {
  showCounts(records());
  empty_->setTitle(searchText_.isEmpty() ? QStringLiteral("No customers yet") : QStringLiteral("No results found"));
  empty_->button()->setVisible(!searchText_.isEmpty());
}

void CustomersScreen::showCounts(const Records& customers) {
  // The counts and the chips count the whole list, whatever the filter or the search: once per
  // list read.
  if (!counted_.expired() && counted_.lock() == customers) return;
  counted_ = customers;
  int withCnic = 0;
  int withPhone = 0;
  for (size_t i = 0; i < customers->size(); ++i) {
    withCnic += customers_ui::hasText(*customers, i, customers_ui::Cnic) ? 1 : 0;
    withPhone += customers_ui::hasText(*customers, i, customers_ui::Phone) ? 1 : 0;
  }
  const int total = int(customers->size());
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
}

void CustomersScreen::keyPressEvent(QKeyEvent* event) {
  // Enter with Shift (or another modifier) on the current card opens the customer's ledger too:
  // the list runs only a plain Enter itself and leaves the others to its page.
  const QModelIndex current = listView()->currentIndex();
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && listView()->hasFocus() && current.isValid()) {
    listView()->trigger(current.row(), kViewAction);
    event->accept();
    return;
  }
  ui::ListPage::keyPressEvent(event);
}

void CustomersScreen::keepCurrentRow() {
  // A reload or a new filter resets the model; the row the user was on stays current when its
  // customer is still shown, so a list read again in the background does not lose the keyboard's
  // place.
  if (currentKey_.isEmpty()) return;
  const RecordSet& customers = *listModel()->records();
  for (int row = 0; row < listModel()->rowCount(); ++row) {
    if (customers_ui::rowKey(customers, listModel()->recordAt(row)) == currentKey_) {
      listView()->selectionModel()->setCurrentIndex(listModel()->index(row), QItemSelectionModel::NoUpdate);
      return;
    }
  }
  currentKey_.clear();
}

Json CustomersScreen::shownCustomers() const {
  Json out = Json::array();
  for (int row = 0; row < listModel()->rowCount(); ++row) out.push_back(records()->json(listModel()->recordAt(row)));
  return out;
}

// ---------------------------------------------------------------------------------------------

QCoro::Task<Records> CustomersScreen::read(QPointer<CustomersScreen> self, Meanwhile meanwhile) {
  // The list is read once, unless the server's data may have changed after that read began (a
  // write was sent, or the sync pass pulled others' changes): services/synced_read.h.
  auto reading = synced_read::read(
      [] { return customers_ui::readCustomers(); },
      [self, meanwhile](Records first) -> QCoro::Task<> {
        if (self && !first->empty()) meanwhile(std::move(first));
        co_return;
      },
      self.data());
  const synced_read::Outcome read = co_await reading;
  if (!self) co_return record_set::none();
  // Offline the page keeps what it shows (the first read's list, when it brought one).
  if (!read.synced) co_return self->records();
  co_return read.list;
}

QCoro::Task<> CustomersScreen::openCustomerForm(std::optional<Json> customer) {
  QPointer<CustomersScreen> self(this);
  ui::Navigator* nav = navigator();
  if (!nav) co_return;
  auto pushing = nav->pushPage(screens::customerFormScreen(customer));
  const QVariant result = co_await pushing;
  if (!self || !ui::isConfirmed(result)) co_return;
  // A saved customer is told of by CustomerChanges once the sync pass that pushes it has ended;
  // the list reads again then (onCustomersChanged), not twice.
  if (CustomerChanges::instance().pending()) co_return;
  auto reloading = load();
  co_await reloading;
}

QCoro::Task<> CustomersScreen::openCustomerDetail(Json customer) {
  const std::optional<long long> id = json_read::readId(customer, "id");
  if (!id) co_return;
  screens::CustomerDetailScreenArgs args;
  args.customerId = *id;
  args.customer = customer;
  auto opening = openPage(screens::customerDetailScreen(args));
  co_await opening;
}

QCoro::Task<> CustomersScreen::handleDelete(Json customer) {
  QPointer<CustomersScreen> self(this);
  const Json& nameValue = json_read::member(customer, "name");
  const QString name = nameValue.is_null() ? QStringLiteral("this customer") : json_read::textForm(nameValue);
  // The delete flow of the list pages but for its end: the list reads again when the customers'
  // changes are announced, not here.
  auto asking = askToDelete(this,
                            {.title = QStringLiteral("Delete Customer?"),
                             .itemName = name,
                             .message = QStringLiteral("Are you sure you want to delete \"") + name + QStringLiteral("\"?")},
                            QStringLiteral("Enter your PIN to delete this customer"), QStringLiteral("Delete Customer"))();
  const bool allowed = co_await asking;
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
