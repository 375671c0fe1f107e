#include "screens/inventory/item_categories_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace {

const QColor kCategoryIndigo = QColor::fromRgba(0xFF4F46E5);

long long itemsCountOf(const Json& category) {
  const double n = json_read::readAmount(category, "items_count");
  return std::isfinite(n) ? static_cast<long long>(std::trunc(n)) : 0;
}

}  // namespace

ItemCategoriesScreen::ItemCategoriesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ItemCategoriesScreen"));
  build();
  redraw();
  spawn(load(), QStringLiteral("categories load"));
}

void ItemCategoriesScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ItemCategoriesScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(QStringLiteral("Item Categories"), true, this);
  column->addWidget(bar);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("categoriesLoading"));
  body_->addWidget(loading);
  errorText_ = ui::plainLabel(QString(), QStringLiteral("color: #EF4444; font-size: 14px;"), body_);
  errorText_->setObjectName(QStringLiteral("categoriesError"));
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setWordWrap(true);
  body_->addWidget(errorText_);
  auto* scroll = new QScrollArea(body_);
  scroll->setObjectName(QStringLiteral("categoriesList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listHost_ = new QWidget();
  listHost_->setObjectName(QStringLiteral("categoriesHost"));
  listHost_->setStyleSheet(QStringLiteral("#categoriesHost { background: #F4F6FA; }"));
  listColumn_ = new QVBoxLayout(listHost_);
  listColumn_->setContentsMargins(16, 16, 16, 88);
  scroll->setWidget(listHost_);
  new ui::PullToRefresh(scroll, [this]() -> QCoro::Task<> { return load(); });
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  newButton_ = inventory_ui::floatingButton(QStringLiteral("New Category"), QStringLiteral("add"), QStringLiteral("@primary"), this);
  newButton_->setObjectName(QStringLiteral("newCategoryButton"));
  connect(newButton_, &QPushButton::clicked, this, [this] { spawn(openForm(std::nullopt)); });
}

void ItemCategoriesScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  inventory_ui::placeFloating(newButton_, this);
}

void ItemCategoriesScreen::redraw() {
  if (loading_) {
    body_->setCurrentIndex(0);
    return;
  }
  if (error_) {
    errorText_->setText(*error_);
    body_->setCurrentWidget(errorText_);
    return;
  }
  if (listContent_) {
    // Out of the page at once; deleted once the events that may still reach it are done.
    listContent_->hide();
    listContent_->setParent(nullptr);
    listContent_->deleteLater();
  }
  listContent_ = new QWidget(listHost_);
  auto* column = new QVBoxLayout(listContent_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  if (categories_.empty()) {
    auto* empty = new QWidget(listContent_);
    empty->setObjectName(QStringLiteral("categoriesEmpty"));
    auto* col = new QVBoxLayout(empty);
    col->setContentsMargins(0, 80, 0, 0);
    col->setSpacing(8);
    auto* glyph = new QLabel(empty);
    glyph->setPixmap(ui::iconPixmap(QStringLiteral("label"), QColor(0xD1, 0xD5, 0xDB), 64));
    glyph->setAlignment(Qt::AlignCenter);
    col->addWidget(glyph);
    auto* title = ui::plainLabel(QStringLiteral("No categories yet"), QStringLiteral("color: #374151; font-size: 16px; font-weight: 700;"), empty);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* hint = ui::plainLabel(QStringLiteral("Tap \"New Category\" to add one"), QStringLiteral("color: #9CA3AF; font-size: 13px;"), empty);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint);
    column->addWidget(empty);
  } else {
    for (const Json& category : categories_) column->addWidget(catCard(category));
  }
  column->addStretch();
  listColumn_->addWidget(listContent_);
  body_->setCurrentIndex(2);
}

QWidget* ItemCategoriesScreen::catCard(const Json& category) {
  auto* card = ui::whiteCard(QStringLiteral("categoryCard"), 12, listContent_);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(14, 12, 10, 12);
  row->setSpacing(14);
  auto* tile = new QLabel(card);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(QStringLiteral("label"), kCategoryIndigo, 22));
  tile->setStyleSheet(QStringLiteral("background: rgba(79,70,229,31); border-radius: 10px; border: none;"));
  row->addWidget(tile);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  const QString shownName = json_read::textOf(category, "name", QStringLiteral("No name"));
  auto* name = ui::plainLabel(shownName, QStringLiteral("color: #111827; font-size: 15px; font-weight: 700; border: none;"), card);
  name->setObjectName(QStringLiteral("categoryName"));
  texts->addWidget(name);
  const QString description = json_read::textOf(category, "description");
  if (!description.isEmpty()) {
    auto* d = ui::plainLabel(description, QStringLiteral("color: #4B5563; font-size: 13px; border: none;"), card);
    d->setObjectName(QStringLiteral("categoryDescription"));
    texts->addWidget(d);
  }
  auto* count = ui::plainLabel(QStringLiteral("%1 items").arg(itemsCountOf(category)),
                               QStringLiteral("color: #4F46E5; font-size: 12px; font-weight: 600; border: none;"), card);
  count->setObjectName(QStringLiteral("categoryCount"));
  texts->addWidget(count);
  row->addLayout(texts, 1);
  auto* edit = ui::tintedIconButton(QStringLiteral("pencil"), QColor::fromRgba(0xFF3B82F6),
                                    [this, category] { spawn(openForm(category)); }, QStringLiteral("Edit ") + shownName);
  edit->setObjectName(QStringLiteral("categoryEdit"));
  row->addWidget(edit);
  auto* del = ui::tintedIconButton(QStringLiteral("delete_outline"), QColor::fromRgba(0xFFEF4444),
                                   [this, category] { spawn(deleteCategory(category)); }, QStringLiteral("Delete ") + shownName);
  del->setObjectName(QStringLiteral("categoryDelete"));
  row->addWidget(del);
  return card;
}

QCoro::Task<> ItemCategoriesScreen::load() {
  QPointer<ItemCategoriesScreen> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  try {
    auto fetching = ApiService::fetchItemCategories();
    Json list = co_await fetching;
    if (!self) co_return;
    categories_ = list.is_array() ? std::move(list) : Json::array();
    loading_ = false;
    redraw();
  } catch (const std::exception& e) {
    if (!self) co_return;
    loading_ = false;
    error_ = userText(e);
    redraw();
  }
  if (self) Q_EMIT loadFinished();
}

QCoro::Task<> ItemCategoriesScreen::openForm(std::optional<Json> existing) {
  QPointer<ItemCategoriesScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) nav = appNavigatorKey.currentState();
  if (!nav) co_return;
  auto pushing = nav->pushPage(new ItemCategoryFormScreen(std::move(existing)));
  const QVariant result = co_await pushing;
  if (self && ui::isConfirmed(result)) spawn(load(), QStringLiteral("categories load"));
}

QCoro::Task<> ItemCategoriesScreen::deleteCategory(Json category) {
  QPointer<ItemCategoriesScreen> self(this);
  inventory_ui::ConfirmTexts texts;
  texts.name = QStringLiteral("deleteCategory");
  texts.title = QStringLiteral("Delete Category?");
  texts.text = QStringLiteral("Delete \"") + json_read::textOf(category, "name") + QStringLiteral("\"?");
  auto asking = inventory_ui::askConfirm(this, texts);
  const bool yes = co_await asking;
  if (!yes || !self) co_return;
  try {
    const auto id = json_read::readId(category, "id");
    if (!id) throw AppError(QStringLiteral("Failed to delete item category"));
    auto deleting = ApiService::deleteItemCategory(*id);
    co_await deleting;
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Deleted"), 4000, QColor::fromRgba(0xFF10B981));
    spawn(load(), QStringLiteral("categories load"));
  } catch (const std::exception& e) {
    if (self) showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, QColor::fromRgba(0xFFF44336));
  }
}

// ---------------------------------------------------------------------------------------------

ItemCategoryFormScreen::ItemCategoryFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("ItemCategoryFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ItemCategoryFormScreen { background-color: #F4F6FA; }"));
  const bool editing = existing_.has_value();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Category") : QStringLiteral("New Category"), true, this);
  if (auto* title = bar->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("categoryFormTitle"));
  column->addWidget(bar);
  auto* inner = new QVBoxLayout();
  inner->setContentsMargins(16, 16, 16, 16);
  inner->setSpacing(16);
  auto* card = ui::whiteCard(QStringLiteral("categoryFormCard"), 12, this);
  auto* fields = new QVBoxLayout(card);
  fields->setContentsMargins(16, 16, 16, 16);
  fields->setSpacing(8);
  auto* nameLabel = ui::plainLabel(QStringLiteral("Category Name"), QStringLiteral("color: #374151; font-size: 13px; font-weight: 600; border: none;"), card);
  fields->addWidget(nameLabel);
  name_ = new QLineEdit(card);
  name_->setObjectName(QStringLiteral("categoryName"));
  name_->setAccessibleName(QStringLiteral("Category Name"));
  name_->setPlaceholderText(QStringLiteral("e.g., Chairs, Tables, Tents"));
  name_->setMinimumHeight(42);
  nameLabel->setBuddy(name_);
  fields->addWidget(name_);
  fields->addSpacing(8);
  auto* descLabel = ui::plainLabel(QStringLiteral("Description (optional)"), QStringLiteral("color: #374151; font-size: 13px; font-weight: 600; border: none;"), card);
  fields->addWidget(descLabel);
  description_ = new QPlainTextEdit(card);
  description_->setObjectName(QStringLiteral("categoryDescription"));
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  description_->setTabChangesFocus(true);
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 3 + 26);
  description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  fields->addWidget(description_);
  inner->addWidget(card);
  save_ = ui::makeButton(editing ? QStringLiteral("Update") : QStringLiteral("Save"), ui::ButtonVariant::Raised, this);
  save_->setObjectName(QStringLiteral("categorySave"));
  save_->setFixedHeight(50);
  ui::setThemedStyleSheet(save_, QStringLiteral("QPushButton { background: @primary; color: white; border-radius: 10px; font-weight: 600; }"
                                      "QPushButton:disabled { background: @primaryLight; }"));
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("category save")); });
  ui::setFormKeys(this, save_);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  inner->addWidget(save_);
  inner->addStretch();
  column->addLayout(inner, 1);
  if (existing_) {
    name_->setText(json_read::textOf(*existing_, "name"));
    description_->setPlainText(json_read::textOf(*existing_, "description"));
  }
  updateBusy();
}

void ItemCategoryFormScreen::updateBusy() {
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : (existing_ ? QStringLiteral("Update") : QStringLiteral("Save")));
  save_->setAccessibleName(existing_ ? QStringLiteral("Update") : QStringLiteral("Save"));
  spinner_->move((save_->width() - 20) / 2, (50 - 20) / 2);
  spinner_->setVisible(saving_);
}

QCoro::Task<> ItemCategoryFormScreen::save() {
  QPointer<ItemCategoryFormScreen> self(this);
  if (saving_) co_return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    showAppSnackBar(QStringLiteral("Name required"), 4000, QColor::fromRgba(0xFFF44336));
    co_return;
  }
  saving_ = true;
  updateBusy();
  const QString description = description_->toPlainText().trimmed();
  const std::optional<QString> optionalDescription = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
  try {
    if (!existing_) {
      auto storing = ApiService::storeItemCategory(name, optionalDescription);
      co_await storing;
    } else {
      const auto id = json_read::readId(*existing_, "id");
      if (!id) throw AppError(QStringLiteral("Failed to update item category"));
      auto updating = ApiService::updateItemCategory(*id, name, optionalDescription);
      co_await updating;
    }
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Saved"), 4000, QColor::fromRgba(0xFF10B981));
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    updateBusy();
    showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, QColor::fromRgba(0xFFF44336));
  }
}
