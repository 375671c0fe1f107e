#include "screens/inventory/locations_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/confirm_dialog.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

// The painted cards (named, not anonymous: the pages of this folder are built in one unit).
namespace location_cards {

// A card of the grid: 300 pixels wide, 16 apart both ways. From the top: the tile beside the name
// (and the DEFAULT badge) over the Active pill; the address, at most two lines, when there is one;
// a divider; the Edit button across the free width and the bin at its right.
constexpr int kCardWidth = 300;
constexpr int kCardGap = 16;
constexpr int kPad = 16;
constexpr int kTile = 48;
constexpr int kAddressTop = kPad + kTile + 10;
constexpr int kAddressHeight = 34;  // two lines
constexpr int kButton = 34;

bool hasAddress(const RecordSet& locations, size_t record) {
  const RecordSet::Value address = locations.value(record, inventory_logic::LocationAddress);
  return !address.isNull() && !address.text.empty();
}

bool hasAddress(const ui::RecordListModel* model, int row) {
  return model && hasAddress(*model->records(), model->recordAt(row));
}

// Where the divider runs, from the card's top.
int dividerTop(bool address) { return address ? kAddressTop + kAddressHeight + 10 : kAddressTop; }
int actionsTop(bool address) { return dividerTop(address) + 1 + 10; }
int cardHeight(bool address) { return actionsTop(address) + kButton + 14; }

// The Edit button (index 0) across the free width, the bin (index 1) at the right.
QRect buttonRect(const QRect& item, bool address, int index) {
  const int top = item.top() + actionsTop(address);
  const int binLeft = item.left() + kCardWidth - kPad - kButton;
  if (index == 1) return QRect(binLeft, top, kButton, kButton);
  return QRect(item.left() + kPad, top, binLeft - 8 - (item.left() + kPad), kButton);
}

// The wide Edit button: the glyph and "Edit" in blue on light blue.
void paintEditButton(QPainter& p, const QRect& rect, bool hovered, bool keyboardRing) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(keyboardRing ? QPen(QColor::fromRgba(ui::kKeyboardRing), 2) : QPen(Qt::NoPen));
  p.setBrush(hovered ? colours::blue100 : colours::blue50);
  p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QFont font = ui::fontPx(13, 600);
  const QString text = QStringLiteral("Edit");
  const int width = 16 + 6 + QFontMetrics(font).horizontalAdvance(text);
  const int left = rect.left() + (rect.width() - width) / 2;
  ui::paintGlyph(p, QPoint(left, rect.top() + (rect.height() - 16) / 2), QStringLiteral("edit"), colours::blue500, 16);
  p.setFont(font);
  p.setPen(colours::blue500);
  p.drawText(QRect(left + 22, rect.top(), width - 22 + 2, rect.height()), int(Qt::AlignLeft | Qt::AlignVCenter), text);
  p.restore();
}

// The look of the card's pills; `picture`: the number of its picture among the page's card
// pictures (the card frames take 0 to 7).
struct PillLook {
  QString text;
  QColor fg;
  QColor bg;
  std::uint64_t picture;
};
const PillLook kDefaultPill{QStringLiteral("DEFAULT"), colours::amber600, colours::amber100, 8};
const PillLook kActivePill{QStringLiteral("Active"), colours::emerald600, colours::emerald100, 9};
const PillLook kInactivePill{QStringLiteral("Inactive"), colours::grey500, colours::grey100, 10};

QFont pillFont() { return ui::fontPx(11, 700); }

// The number of a card frame's picture among the page's card pictures, by its shape.
std::uint64_t backgroundLook(bool address, bool ring, bool usable) {
  return (address ? 1 : 0) | (ring ? 2 : 0) | (usable ? 4 : 0);
}

// What is the same on every card of one shape, painted once and copied onto each card: the card
// with its border (or the keyboard's ring), the tile, the address glyph, the divider and the two
// buttons at rest (faded when the card offers them to nobody). Drawing these rounded shapes anew
// costs most of a card's painting, and a grid shows many cards at once.
QPixmap cardBackground(ui::CardPictures& pictures, bool address, bool ring, bool usable, qreal dpr) {
  const QSize size(kCardWidth, cardHeight(address));
  return pictures.picture(backgroundLook(address, ring, usable), size, dpr, Qt::transparent, [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    ui::paintCard(p, QRect(QPoint(0, 0), size), 14, ring);
    ui::paintIconTile(p, QRect(kPad, kPad, kTile, kTile), QStringLiteral("location"), colours::indigo600, 0.12, 24, 12);
    if (address) ui::paintGlyph(p, QPoint(kPad, kAddressTop + 2), QStringLiteral("place"), colours::grey400, 14);
    ui::paintThinRowDivider(p, QRect(kPad, 0, kCardWidth - 2 * kPad, dividerTop(address) + 1));
    if (!usable) p.setOpacity(0.45);
    const QRect at(QPoint(0, 0), size);
    paintEditButton(p, buttonRect(at, address, 0), false, false);
    ui::paintActionButton(p, buttonRect(at, address, 1), QStringLiteral("delete_outline"), colours::red500, false, false);
  });
}

// A pill, painted once and copied.
QPixmap pillPixmap(ui::CardPictures& pictures, const PillLook& look, qreal dpr) {
  const QFontMetrics fm(pillFont());
  const QSize size(fm.horizontalAdvance(look.text) + 16, fm.height() + 4);
  return pictures.picture(look.picture, size, dpr, Qt::transparent, [&](QPainter& p) {
    ui::paintPill(p, QRect(QPoint(0, 0), size), look.text, pillFont(), look.fg, look.bg, 8, 8);
  });
}

// Copies the pill into `rect`, centred on its height, at its left edge (or its right edge with
// `right`); answers where it went.
QRect placePill(QPainter& p, ui::CardPictures& pictures, const QRect& rect, const PillLook& look, bool right) {
  const QPixmap pill = pillPixmap(pictures, look, p.device()->devicePixelRatioF());
  const QSize size = pill.deviceIndependentSize().toSize();
  const QPoint at(right ? rect.right() + 1 - size.width() : rect.left(), rect.center().y() + 1 - size.height() / 2);
  p.drawPixmap(at, pill);
  return QRect(at, size);
}

// Paints a location's card from its fields, made for the cards on screen only.
class LocationCardDelegate : public QStyledItemDelegate {
public:
  explicit LocationCardDelegate(ui::CardPictures& pictures) : pictures_(pictures) {}
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    return {kCardWidth + kCardGap,
            cardHeight(hasAddress(qobject_cast<const ui::RecordListModel*>(index.model()), index.row())) + kCardGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const int row = index.row();
    const size_t record = model->recordAt(row);
    const inventory_logic::LocationCardText t = inventory_logic::locationCardText(*model->records(), record);
    const bool address = !t.address.isEmpty();
    const bool usable = model->records()->id(record, inventory_logic::LocationId).has_value();
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left(), option.rect.top(), kCardWidth, cardHeight(address));
    p.drawPixmap(card.topLeft(),
                 cardBackground(pictures_, address, view->keyboardOnRow(row), usable, p.device()->devicePixelRatioF()));

    // The name on one line, the DEFAULT badge at the right end of its row; the pill under it.
    const int left = card.left() + kPad + kTile + 12;
    const int width = card.right() - kPad - left + 1;
    int nameWidth = width;
    if (t.isDefault) {
      const QRect badge = placePill(p, pictures_, QRect(left, card.top() + kPad + 1, width, 22), kDefaultPill, true);
      nameWidth = std::max(0, badge.left() - 8 - left);
    }
    ui::paintElided(p, QRect(left, card.top() + kPad + 1, nameWidth, 22), t.name, ui::fontPx(15, 700), colours::grey900);
    placePill(p, pictures_, QRect(left, card.top() + kPad + 28, width, 20), t.active ? kActivePill : kInactivePill, false);

    // The address, wrapped within the card, at most two lines.
    if (address) {
      const int textLeft = card.left() + kPad + 14 + 8;
      ui::paintWrapped(p, QRect(textLeft, card.top() + kAddressTop, card.right() - kPad - textLeft + 1, kAddressHeight),
                       t.address, ui::fontPx(12), colours::grey500, 2);
    }

    // A button under the mouse or the keyboard is drawn again over its resting look.
    if (usable) {
      const bool keyboardRow = view->hasFocus() && view->currentIndex().row() == row;
      for (const int id : {LocationsScreen::kEditAction, LocationsScreen::kDeleteAction}) {
        const bool hovered = view->hoveredAction() == std::make_pair(row, id);
        const bool ringed = keyboardRow && view->focusedAction() == id;
        if (!hovered && !ringed) continue;
        const QRect button = buttonRect(option.rect, address, id == LocationsScreen::kEditAction ? 0 : 1);
        p.fillRect(button, Qt::white);
        if (id == LocationsScreen::kEditAction) {
          paintEditButton(p, button, hovered, ringed);
        } else {
          ui::paintActionButton(p, button, QStringLiteral("delete_outline"), colours::red500, hovered, ringed);
        }
      }
    }
    p.restore();
  }

private:
  ui::CardPictures& pictures_;
};

}  // namespace location_cards

LocationsScreen::LocationsScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("LocationsScreen"),
                    .title = QStringLiteral("Locations"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("locationsLoading"),
                             .failureName = QStringLiteral("locationsError"),
                             .contentName = QStringLiteral("locationsContent"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::ErrorPrefix,
                             .margins = QMargins(24, 20, 24, 0),
                             .spacing = 16}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchLocations(inventory_logic::locationFields()); }, QStringLiteral("locations load"));
  startLoading();

  using namespace location_cards;
  auto* toolbar = new QHBoxLayout();
  toolbar->setSpacing(10);
  auto* pin = new QLabel(content());
  pin->setPixmap(ui::iconPixmap(QStringLiteral("location"), colours::indigo600, 22));
  toolbar->addWidget(pin);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(ui::hex(colours::grey900)), content());
  count_->setObjectName(QStringLiteral("locationsCount"));
  toolbar->addWidget(count_, 1);
  auto* add = new QPushButton(QStringLiteral("New Location"), content());
  add->setObjectName(QStringLiteral("newLocationButton"));
  add->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  add->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(add, QStringLiteral("QPushButton { background: @primary; color: white; border: none; border-radius: 10px;"
                                    " padding: 9px 16px; font-weight: 600; } QPushButton:focus { border: 2px solid %1; }").arg(ui::hex(colours::indigo200)));
  connect(add, &QPushButton::clicked, this,
          [this] { spawn(createOrUpdateLocation(std::nullopt, QString(), QString(), true), QStringLiteral("location dialog")); });
  toolbar->addWidget(add);
  header()->addLayout(toolbar);

  // Cards flow left to right and wrap onto further rows; a card with an address is taller, so the
  // cards are laid out a batch at a time. Scrolled to the end, the last cards stand clear of the
  // support chat button in the corner.
  ui::RecordListView* list = addList({.name = QStringLiteral("locationsList"),
                                      .accessibleName = QStringLiteral("Locations"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            return inventory_logic::locationCardSaid(
                                                inventory_logic::locationCardText(set, record));
                                          },
                                      .delegate = new LocationCardDelegate(cardPictures()),
                                      .layout = Layout::Grid});
  list->setRowActions(
      [this](int row) {
        const RecordSet& set = *listModel()->records();
        const size_t record = listModel()->recordAt(row);
        if (!set.id(record, inventory_logic::LocationId)) return QList<ui::RowAction>{};
        const QString name = set.text(record, inventory_logic::LocationName, QStringLiteral("No name"));
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("edit"), colours::blue500, QStringLiteral("Edit ") + name, QStringLiteral("Edit")},
            {kDeleteAction, QStringLiteral("delete_outline"), colours::red500, QStringLiteral("Delete ") + name, QStringLiteral("Delete")}};
      },
      [this](const QRect& item, int row, int index) { return buttonRect(item, hasAddress(listModel(), row), index); });
  onRowAction([this](const Records& records, size_t record, int action) {
    const std::optional<long long> id = records->id(record, inventory_logic::LocationId);
    if (!id) return;
    if (action == kDeleteAction) {
      spawn(deleteLocation(*id), QStringLiteral("location delete"));
      return;
    }
    // A record without a name opens with an empty name field: the card's "No name" is never saved.
    const inventory_logic::LocationCardText t = inventory_logic::locationCardText(*records, record);
    spawn(createOrUpdateLocation(id, records->text(record, inventory_logic::LocationName), t.address, t.active),
          QStringLiteral("location dialog"));
  });

  // No locations: a white box filling the rest of the page.
  auto* empty = ui::whiteCard(QStringLiteral("locationsEmpty"), 14, nullptr);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->setContentsMargins(0, 0, 0, 0);
  emptyColumn->addWidget(new ui::EmptyView(QStringLiteral("place"), QStringLiteral("No locations yet"),
                                           QStringLiteral("Add your first branch or location"),
                                           {.titleColour = colours::grey700, .titleWeight = 700, .spacing = -1,
                                            .margins = QMargins(24, 24, 24, 44)},
                                           empty));
  list->setEmptyView(empty);
}

void LocationsScreen::showSummary(const RecordSet& locations, int) {
  count_->setText(QStringLiteral("%1 locations").arg(locations.size()));
}

QCoro::Task<> LocationsScreen::createOrUpdateLocation(std::optional<long long> id, QString name, QString address, bool isActive) {
  QPointer<LocationsScreen> self(this);
  ui::Navigator* nav = navigator();
  if (!nav) co_return;
  auto showing = nav->showDialog(new LocationDialog(id, name, address, isActive), {.maxWidth = 440});
  const QVariant result = co_await showing;
  if (!self || !ui::isConfirmed(result)) co_return;
  auto reloading = load();
  co_await reloading;
}

QCoro::Task<> LocationsScreen::deleteLocation(long long id) {
  return deleteRecord({.ask = ui::confirming(this, {.title = QStringLiteral("Delete Location"),
                                                    .text = QStringLiteral("Are you sure you want to delete this location?"),
                                                    .filledRed = true,
                                                    .name = QStringLiteral("deleteLocation")}),
                       .request = [id] { return ApiService::deleteLocation(id); },
                       .done = QString(),
                       .failedLook = {.background = colours::materialRed500}});
}

// ---------------------------------------------------------------------------------------------

LocationDialog::LocationDialog(std::optional<long long> id, const QString& name, const QString& address, bool isActive,
                               QWidget* parent)
    : QWidget(parent), id_(id) {
  setObjectName(QStringLiteral("LocationDialog"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 22, 24, 18);
  column->setSpacing(12);
  auto* title = ui::plainLabel(id ? QStringLiteral("Edit Location") : QStringLiteral("New Location"),
                               QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(ui::hex(colours::grey900)), this);
  title->setObjectName(QStringLiteral("locationDialogTitle"));
  column->addWidget(title);
  const auto field = [&](const QString& caption, const char* objectName, const QString& value) {
    auto* label = ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(ui::hex(colours::grey700)), this);
    column->addWidget(label);
    auto* edit = new QLineEdit(value, this);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setAccessibleName(caption);
    edit->setMinimumHeight(40);
    label->setBuddy(edit);
    column->addWidget(edit);
    return edit;
  };
  name_ = field(QStringLiteral("Name"), "locationNameField", name);
  address_ = field(QStringLiteral("Address"), "locationAddressField", address);
  active_ = new QCheckBox(QStringLiteral("Active"), this);
  active_->setObjectName(QStringLiteral("locationActiveBox"));
  active_->setChecked(isActive);
  column->addWidget(active_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, this);
  cancel->setObjectName(QStringLiteral("locationCancel"));
  save_ = ui::makeButton(QStringLiteral("Save"), ui::ButtonVariant::Raised, this);
  save_->setObjectName(QStringLiteral("locationSave"));
  buttons->addWidget(cancel);
  buttons->addWidget(save_);
  column->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("location save")); });
  ui::setFormKeys(this, save_, cancel);
  connect(name_, &QLineEdit::returnPressed, save_, &QPushButton::click);
}

QCoro::Task<> LocationDialog::save() {
  QPointer<LocationDialog> self(this);
  // A second press while a save runs does nothing; an empty name sends nothing.
  if (saving_ || name_->text().isEmpty()) co_return;
  saving_ = true;
  save_->setEnabled(false);
  const QString name = name_->text();
  const QString address = address_->text();
  const bool active = active_->isChecked();
  try {
    if (id_) {
      auto updating = ApiService::updateLocation(*id_, name, address, active);
      co_await updating;
    } else {
      auto creating = ApiService::createLocation(name, address, active);
      co_await creating;
    }
    if (!self) co_return;
    saving_ = false;
    Q_EMIT saveFinished();
    ui::closeDialogConfirmed(this);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    save_->setEnabled(true);
    ui::notify(ui::Notice::Plain, QStringLiteral("Error: ") + userText(e));
    Q_EMIT saveFinished();
  }
}
