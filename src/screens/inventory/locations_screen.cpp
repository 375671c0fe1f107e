#include "screens/inventory/locations_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_logic.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/flow_layout.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

namespace {

QLabel* locationPill(const QString& name, const QString& text, const char* fg, const char* bg, QWidget* parent) {
  auto* l = ui::plainLabel(text,
                           QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: 11px;"
                                          " font-weight: 700; border: none;")
                               .arg(QLatin1String(fg), QLatin1String(bg)),
                           parent);
  l->setObjectName(name);
  l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return l;
}

}  // namespace

LocationsScreen::LocationsScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LocationsScreen"));
  build();
  redraw();
  spawn(loadLocations(), QStringLiteral("locations load"));
}

void LocationsScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("LocationsScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("locationsLoading"));
  body_->addWidget(loading);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  errorText_->setObjectName(QStringLiteral("locationsError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);

  auto* page = new QWidget(body_);
  auto* pageColumn = new QVBoxLayout(page);
  pageColumn->setContentsMargins(24, 20, 24, 20);
  pageColumn->setSpacing(16);
  auto* toolbar = new QHBoxLayout();
  toolbar->setSpacing(10);
  auto* pin = new QLabel(page);
  pin->setPixmap(ui::iconPixmap(QStringLiteral("location"), QColor::fromRgba(0xFF4F46E5), 22));
  toolbar->addWidget(pin);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: #111827; font-size: 16px; font-weight: 700;"), page);
  count_->setObjectName(QStringLiteral("locationsCount"));
  toolbar->addWidget(count_, 1);
  auto* add = new QPushButton(QStringLiteral("New Location"), page);
  add->setObjectName(QStringLiteral("newLocationButton"));
  add->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  add->setCursor(Qt::PointingHandCursor);
  ui::setThemedStyleSheet(add, QStringLiteral("QPushButton { background: @primary; color: white; border: none; border-radius: 10px;"
                                    " padding: 9px 16px; font-weight: 600; } QPushButton:focus { border: 2px solid #C7D2FE; }"));
  connect(add, &QPushButton::clicked, this,
          [this] { spawn(createOrUpdateLocation(std::nullopt, QString(), QString(), true), QStringLiteral("location dialog")); });
  toolbar->addWidget(add);
  pageColumn->addLayout(toolbar);
  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  gridHost_ = new QWidget();
  gridHost_->setObjectName(QStringLiteral("locationsHost"));
  gridHost_->setStyleSheet(QStringLiteral("#locationsHost { background: #F4F6FA; }"));
  gridColumn_ = new QVBoxLayout(gridHost_);
  gridColumn_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(gridHost_);
  pageColumn->addWidget(scroll, 1);
  body_->addWidget(page);
  column->addWidget(body_);
}

void LocationsScreen::redraw() {
  if (loading_) {
    body_->setCurrentIndex(0);
    return;
  }
  if (error_) {
    errorText_->setText(*error_);
    body_->setCurrentWidget(errorText_);
    return;
  }
  count_->setText(QStringLiteral("%1 locations").arg(locations_.size()));
  if (grid_) {
    // Out of the page at once; deleted once the events that may still reach it are done.
    grid_->hide();
    grid_->setParent(nullptr);
    grid_->deleteLater();
  }
  grid_ = new QWidget(gridHost_);
  if (locations_.empty()) {
    grid_->setObjectName(QStringLiteral("locationsEmpty"));
    grid_->setAttribute(Qt::WA_StyledBackground);
    grid_->setStyleSheet(QStringLiteral("#locationsEmpty { background: white; border: 1px solid #E5E7EB; border-radius: 14px; }"));
    auto* col = new QVBoxLayout(grid_);
    col->addStretch();
    auto* glyph = new QLabel(grid_);
    glyph->setPixmap(ui::iconPixmap(QStringLiteral("place"), QColor(0xD1, 0xD5, 0xDB), 64));
    glyph->setAlignment(Qt::AlignCenter);
    col->addWidget(glyph);
    auto* title = ui::plainLabel(QStringLiteral("No locations yet"), QStringLiteral("color: #374151; font-size: 16px; font-weight: 700; border: none;"), grid_);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* hint = ui::plainLabel(QStringLiteral("Add your first branch or location"), QStringLiteral("color: #9CA3AF; font-size: 13px; border: none;"), grid_);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    col->addStretch();
    gridColumn_->addWidget(grid_, 1);
  } else {
    auto* flow = new ui::FlowLayout(grid_, 0, 16, 16);
    for (const Json& location : locations_) flow->addWidget(locationCard(location));
    gridColumn_->addWidget(grid_, 0, Qt::AlignTop);
  }
  body_->setCurrentIndex(2);
}

QWidget* LocationsScreen::locationCard(const Json& location) {
  auto* card = ui::whiteCard(QStringLiteral("locationCard"), 14, grid_);
  card->setFixedWidth(300);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 16, 16, 14);
  column->setSpacing(10);
  auto* top = new QHBoxLayout();
  top->setSpacing(12);
  auto* tile = new QLabel(card);
  tile->setFixedSize(48, 48);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("location"), QColor::fromRgba(0xFF4F46E5), 24));
  tile->setStyleSheet(QStringLiteral("background: rgba(79,70,229,31); border-radius: 12px; border: none;"));
  top->addWidget(tile, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  auto* nameRow = new QHBoxLayout();
  const QString shownName = json_read::textOf(location, "name", QStringLiteral("No name"));
  auto* name = ui::plainLabel(QString(), QStringLiteral("color: #111827; font-size: 15px; font-weight: 700; border: none;"), card);
  name->setObjectName(QStringLiteral("locationName"));
  name->setText(name->fontMetrics().elidedText(shownName, Qt::ElideRight, 170));
  name->setAccessibleName(shownName);
  nameRow->addWidget(name, 1);
  const bool isDefault = inventory_logic::locationFlag(location, "is_default");
  if (isDefault) nameRow->addWidget(locationPill(QStringLiteral("locationDefault"), QStringLiteral("DEFAULT"), "#D97706", "#FEF3C7", card));
  texts->addLayout(nameRow);
  const bool active = inventory_logic::locationFlag(location, "is_active");
  texts->addWidget(active ? locationPill(QStringLiteral("locationActive"), QStringLiteral("Active"), "#059669", "#D1FAE5", card)
                          : locationPill(QStringLiteral("locationActive"), QStringLiteral("Inactive"), "#6B7280", "#F3F4F6", card));
  top->addLayout(texts, 1);
  column->addLayout(top);
  const QString address = json_read::textOf(location, "address");
  if (!address.isEmpty()) {
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* glyph = new QLabel(card);
    glyph->setPixmap(ui::iconPixmap(QStringLiteral("place"), QColor(0x9C, 0xA3, 0xAF), 14));
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto* text = ui::plainLabel(address, QStringLiteral("color: #6B7280; font-size: 12px; border: none;"), card);
    text->setObjectName(QStringLiteral("locationAddress"));
    text->setWordWrap(true);
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    row->addWidget(text, 1);
    column->addLayout(row);
  }
  column->addWidget(ui::thinRowDivider());
  auto* actions = new QHBoxLayout();
  actions->setSpacing(8);
  auto* edit = new QPushButton(QStringLiteral("Edit"), card);
  edit->setObjectName(QStringLiteral("locationEdit"));
  edit->setAccessibleName(QStringLiteral("Edit ") + shownName);
  edit->setIcon(ui::icon(QStringLiteral("edit"), QColor::fromRgba(0xFF3B82F6), 16));
  edit->setCursor(Qt::PointingHandCursor);
  edit->setStyleSheet(QStringLiteral("QPushButton { background: #EFF6FF; color: #3B82F6; border: none; border-radius: 8px;"
                                     " padding: 8px; font-weight: 600; } QPushButton:focus { border: 1px solid #3B82F6; }"));
  const std::optional<long long> id = json_read::readId(location, "id");
  // A record without a name opens with an empty name field: the placeholder is never saved.
  const QString editName = json_read::textOf(location, "name");
  connect(edit, &QPushButton::clicked, this, [this, id, editName, address, active] {
    if (id) spawn(createOrUpdateLocation(id, editName, address, active), QStringLiteral("location dialog"));
  });
  actions->addWidget(edit, 1);
  auto* del = ui::deleteIconButton([this, id] {
    if (id) spawn(deleteLocation(*id), QStringLiteral("location delete"));
  });
  del->setObjectName(QStringLiteral("locationDelete"));
  del->setAccessibleName(QStringLiteral("Delete ") + shownName);
  del->setToolTip(QStringLiteral("Delete ") + shownName);
  actions->addWidget(del);
  edit->setEnabled(id.has_value());
  del->setEnabled(id.has_value());
  column->addLayout(actions);
  return card;
}

QCoro::Task<> LocationsScreen::loadLocations() {
  QPointer<LocationsScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchLocations();
    Json list = co_await fetching;
    if (!self) co_return;
    locations_ = list.is_array() ? std::move(list) : Json::array();
    loading_ = false;
    redraw();
  } catch (const std::exception& e) {
    if (!self) co_return;
    loading_ = false;
    error_ = QStringLiteral("Error: ") + userText(e);
    redraw();
  }
  if (self) Q_EMIT loadFinished();
}

QCoro::Task<> LocationsScreen::createOrUpdateLocation(std::optional<long long> id, QString name, QString address, bool isActive) {
  QPointer<LocationsScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  auto showing = nav->showDialog(new LocationDialog(id, name, address, isActive), {.maxWidth = 440});
  const QVariant result = co_await showing;
  if (self && ui::isConfirmed(result)) spawn(loadLocations(), QStringLiteral("locations load"));
}

QCoro::Task<> LocationsScreen::deleteLocation(long long id) {
  QPointer<LocationsScreen> self(this);
  inventory_ui::ConfirmTexts texts;
  texts.name = QStringLiteral("deleteLocation");
  texts.title = QStringLiteral("Delete Location");
  texts.text = QStringLiteral("Are you sure you want to delete this location?");
  texts.filledRed = true;
  auto asking = inventory_ui::askConfirm(this, texts);
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  try {
    auto deleting = ApiService::deleteLocation(id);
    co_await deleting;
    if (self) spawn(loadLocations(), QStringLiteral("locations load"));
  } catch (const std::exception& e) {
    if (self) showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, QColor::fromRgba(0xFFF44336));
  }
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
                               QStringLiteral("color: #111827; font-size: 18px; font-weight: 700;"), this);
  title->setObjectName(QStringLiteral("locationDialogTitle"));
  column->addWidget(title);
  const auto field = [&](const QString& caption, const char* objectName, const QString& value) {
    auto* label = ui::plainLabel(caption, QStringLiteral("color: #374151; font-size: 13px; font-weight: 600;"), this);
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
    showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000);
    Q_EMIT saveFinished();
  }
}
