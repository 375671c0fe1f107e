/*
 * Lists the item categories as painted cards and creates, edits or deletes them through the API
 * service. Card texts are derived from the fetched records on demand, for painting and for the
 * spoken description, while a lighter test decides each row's height. One geometry function places
 * the two action buttons for both the text layout and the list's row actions. Edit opens the form
 * with a copy of the record, delete runs a request after a question, and the floating button opens
 * the form empty. The form allows one save at a time and closes its route with true on success.
 */
#include "screens/inventory/item_categories_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <cmath>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/inventory/inventory_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/confirm_dialog.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace item_categories {

const RecordFields& categoryFields() {
  // The position of a field here is its CategoryField value, so both lists must change together.
  // The table is built on the first call and shared afterwards.
  static const RecordFields fields = {{"id"}, {"name"}, {"description"}, {"items_count"}};
  return fields;
}

// sizeHint() picks the row's height by this test, while paint() looks at the finished description
// text. The two must agree, or the texts would be laid out for a card of the other height.
bool categoryHasDescription(const RecordSet& set, size_t record) {
  const RecordSet::Value v = set.value(record, CategoryDescription);
  return !v.isNull() && !v.text.empty();
}

CategoryCardText categoryCardText(const RecordSet& set, size_t record) {
  CategoryCardText t;
  t.name = set.text(record, CategoryName, QStringLiteral("No name"));
  t.description = set.text(record, CategoryDescription);
  const double n = set.amount(record, CategoryItems);
  // The finite check comes before the cast because converting NaN or infinity to an integer is
  // undefined in C++. An amount of 3.7 gives "3 items" and NaN gives "0 items".
  t.count = QString::number(std::isfinite(n) ? static_cast<long long>(std::trunc(n)) : 0) + QStringLiteral(" items");
  return t;
}

QString categoryCardSaid(const CategoryCardText& t) {
  QStringList said{t.name};
  // An empty description is left out, so that the spoken text has no blank part between two
  // commas.
  if (!t.description.isEmpty()) said << t.description;
  said << t.count;
  return said.join(QStringLiteral(", "));
}

}  // namespace item_categories

namespace category_cards {

// A category card: 12 pixels above and below the tile (44) or the texts (the name, the
// description when there is one, the count), 10 pixels between cards.
constexpr int kGap = 10;
// The tile decides this height: 12 + 44 + 12. The two lines of text need only 38 and are centred
// beside it.
constexpr int kPlain = 68;
// Comes to 82. The 58 pixels between the margins are the three text lines and their gaps, the same
// sum that paint() uses as its text height.
constexpr int kWithDescription = 12 + 20 + 2 + 18 + 2 + 16 + 12;
constexpr int kButton = 34;

// The pen and the bin at the right, centred on the card's height.
QRect actionRect(const QRect& item, int index) {
  // The row's rectangle includes the gap below the card, which is taken off first so that the
  // buttons centre on the visible card. A plain row of 78 has a card of 68, which puts the buttons
  // 17 pixels below its top.
  const int card = item.height() - kGap;
  const int right = item.right() - 10;
  const int top = item.top() + (card - kButton) / 2;
  // QRect::right() is the last pixel inside, hence the + 1. In a row 400 wide starting at 0, the
  // bin covers 356 to 389 and the pen 314 to 347, with 8 pixels between them.
  if (index == 1) return QRect(right + 1 - kButton, top, kButton, kButton);
  return QRect(right + 1 - 2 * kButton - 8, top, kButton, kButton);
}

// Paints a card from the category's fields, made for the cards on screen only.
class CategoryCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Asks only whether a description exists, since this runs for rows that may never be painted.
  // With the gap, a row is 78 pixels high, or 92 with a description.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    const bool described =
        model && item_categories::categoryHasDescription(*model->records(), model->recordAt(index.row()));
    return {option.rect.width(), (described ? kWithDescription : kPlain) + kGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const item_categories::CategoryCardText t =
        item_categories::categoryCardText(*model->records(), model->recordAt(index.row()));
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The gap belongs to the row but not to the card, so the page shows through between two cards.
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), option.rect.height() - kGap);
    ui::paintCard(p, card, 12, view->keyboardOnRow(index.row()));
    const QRect tile(card.left() + 14, card.top() + (card.height() - 44) / 2, 44, 44);
    // The tile's tint drawn opaque over the white card.
    p.setPen(Qt::NoPen);
    p.setBrush(ui::tintedOver(colours::indigo600, 0.12));
    p.drawRoundedRect(QRectF(tile), 10, 10);
    ui::paintGlyph(p, QPoint(tile.left() + 11, tile.top() + 11), QStringLiteral("label"), colours::indigo600, 22);

    // The name, the description on one line when there is one, and the count.
    const int left = tile.right() + 1 + 14;
    // The texts end 14 pixels before the pen, the leftmost button. In a very narrow list the
    // difference turns negative, and it is then held at 0.
    const int width = std::max(0, actionRect(option.rect, 0).left() - 14 - left);
    // 38 is 20 + 2 + 16, and 58 adds a description line of 18 with its gap of 2. Centring leaves
    // 15 pixels above the name in a plain card and 12 in a described one.
    const int textHeight = t.description.isEmpty() ? 38 : 58;
    int y = card.top() + (card.height() - textHeight) / 2;
    ui::paintElided(p, QRect(left, y, width, 20), t.name, ui::fontPx(15, 700), colours::grey900);
    y += 22;
    if (!t.description.isEmpty()) {
      ui::paintElided(p, QRect(left, y, width, 18), t.description, ui::fontPx(13), colours::grey600);
      y += 20;
    }
    ui::paintElided(p, QRect(left, y, width, 16), t.count, ui::fontPx(12, 600), colours::indigo600);
    // Passes the whole row rather than the card, because actionRect() takes the gap off itself.
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

}  // namespace category_cards

// Wires the fetch, the list, its actions, the empty view and the floating button into the base
// page. The row callbacks read the base's current records at the time they are called, so they
// keep working after a reload.
ItemCategoriesScreen::ItemCategoriesScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("ItemCategoriesScreen"),
                    .title = QStringLiteral("Item Categories"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("categoriesLoading"),
                             .failureName = QStringLiteral("categoriesError"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0)}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchItemCategories(item_categories::categoryFields()); },
           QStringLiteral("categories load"));
  startLoading();

  // Cards with a description are taller: the rows are laid out a batch at a time.
  ui::RecordListView* list = addList({.name = QStringLiteral("categoriesList"),
                                      .accessibleName = QStringLiteral("Item Categories"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            return item_categories::categoryCardSaid(
                                                item_categories::categoryCardText(set, record));
                                          },
                                      .delegate = new category_cards::CategoryCardDelegate(),
                                      .layout = Layout::VaryingColumn});
  // The first callback lists a row's actions and the second places them by their index in that
  // list. The pen has to stay first and the bin second, matching the action constants and
  // actionRect().
  list->setRowActions(
      [this](int row) {
        const QString name = listModel()->records()->text(listModel()->recordAt(row), item_categories::CategoryName,
                                                          QStringLiteral("No name"));
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("pencil"), colours::blue500, QStringLiteral("Edit ") + name, QStringLiteral("Edit")},
            {kDeleteAction, QStringLiteral("delete_outline"), colours::red500, QStringLiteral("Delete ") + name,
             QStringLiteral("Delete")}};
      },
      [](const QRect& item, int, int index) { return category_cards::actionRect(item, index); });
  onRowAction([this](const Records& records, size_t record, int action) {
    // Copies the record out of the set, and both branches pass it on by value. The form and the
    // delete task therefore keep their own category even if the list is loaded again meanwhile.
    const Json category = records->json(record);
    if (action == kEditAction) {
      openCategoryForm(category);
    } else {
      // Every action other than edit ends here, so a further row action needs its own branch
      // before this one.
      spawn(deleteCategory(category), QStringLiteral("category delete"));
    }
  });
  auto* empty = new ui::EmptyView(QStringLiteral("label"), QStringLiteral("No categories yet"),
                                  QStringLiteral("Tap \"New Category\" to add one"),
                                  {.titleColour = colours::grey700, .titleWeight = 700, .margins = QMargins(0, 80, 0, 0),
                                   .centred = false});
  empty->setObjectName(QStringLiteral("categoriesEmpty"));
  list->setEmptyView(empty);
  enablePullToRefresh();

  auto* newButton =
      inventory_ui::floatingButton(QStringLiteral("New Category"), QStringLiteral("add"), QStringLiteral("@primary"), this);
  newButton->setObjectName(QStringLiteral("newCategoryButton"));
  // Without a category the form starts empty and its save stores a new one.
  connect(newButton, &QPushButton::clicked, this, [this] { openCategoryForm(std::nullopt); });
  setFloatingButton(newButton, inventory_ui::kFloatingPlace);  // the floating button covers no card
}

// Takes the category by value and moves it into the form, which keeps it to tell an update from a
// creation. The task is spawned because the click handlers that call this cannot wait for it.
void ItemCategoriesScreen::openCategoryForm(std::optional<Json> existing) {
  auto opening = openForm(new ItemCategoryFormScreen(std::move(existing)));
  spawn(std::move(opening), QStringLiteral("category form"));
}

QCoro::Task<> ItemCategoriesScreen::deleteCategory(Json category) {
  // The id is read up front and copied into the request, so the request does not depend on the
  // category still being there when it runs.
  const auto id = json_read::readId(category, "id");
  return deleteRecord(
      {.ask = ui::confirming(this, {.title = QStringLiteral("Delete Category?"),
                                    .text = QStringLiteral("Delete \"") + json_read::textOf(category, "name") + QStringLiteral("\"?"),
                                    .name = QStringLiteral("deleteCategory")}),
       .request = [id]() -> QCoro::Task<> {
         // An unreadable id is raised inside the request, so it ends as a failed request just like
         // an error from the service, and no delete call is made.
         if (!id) throw AppError(QStringLiteral("Failed to delete item category"));
         auto deleting = ApiService::deleteItemCategory(*id);
         co_await deleting;
       },
       .failedLook = {.background = colours::materialRed500}});
}

// ---------------------------------------------------------------------------------------------

ItemCategoryFormScreen::ItemCategoryFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("ItemCategoryFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  // Whether a category was handed in decides the title and the button's text here, and later which
  // service call save() makes.
  const bool editing = existing_.has_value();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Category") : QStringLiteral("New Category"), true, this);
  // The bar's label gets the name that belongs to this form, which tells it apart from the titles
  // of other pages. The bar may have no such label, hence the test.
  if (auto* title = bar->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("categoryFormTitle"));
  column->addWidget(bar);
  auto* inner = new QVBoxLayout();
  inner->setContentsMargins(16, 16, 16, 16);
  inner->setSpacing(16);
  auto* card = ui::whiteCard(QStringLiteral("categoryFormCard"), 12, this);
  auto* fields = new QVBoxLayout(card);
  fields->setContentsMargins(16, 16, 16, 16);
  fields->setSpacing(8);
  auto* nameLabel = ui::plainLabel(QStringLiteral("Category Name"), QStringLiteral("color: %1; font-size: 13px; font-weight: 600; border: none;").arg(ui::hex(colours::grey700)), card);
  fields->addWidget(nameLabel);
  name_ = new QLineEdit(card);
  name_->setObjectName(QStringLiteral("categoryName"));
  name_->setAccessibleName(QStringLiteral("Category Name"));
  name_->setPlaceholderText(QStringLiteral("e.g., Chairs, Tables, Tents"));
  name_->setMinimumHeight(42);
  nameLabel->setBuddy(name_);
  fields->addWidget(name_);
  fields->addSpacing(8);
  auto* descLabel = ui::plainLabel(QStringLiteral("Description (optional)"), QStringLiteral("color: %1; font-size: 13px; font-weight: 600; border: none;").arg(ui::hex(colours::grey700)), card);
  fields->addWidget(descLabel);
  description_ = new QPlainTextEdit(card);
  description_->setObjectName(QStringLiteral("categoryDescription"));
  description_->setAccessibleName(QStringLiteral("Description (optional)"));
  // Without this, Tab would insert a tab character and keyboard users could not move on to the
  // save button.
  description_->setTabChangesFocus(true);
  // Room for three lines of text plus 26 pixels. With a line spacing of 16 that is 74, and longer
  // text scrolls inside the field.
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
  // The spinner is a child of the button, so it is drawn on top of it and moves along with it.
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  inner->addWidget(save_);
  inner->addStretch();
  column->addLayout(inner, 1);
  if (existing_) {
    name_->setText(json_read::textOf(*existing_, "name"));
    description_->setPlainText(json_read::textOf(*existing_, "description"));
  }
  // Comes last because it uses both the button and the spinner.
  updateBusy();
}

// Brings the button into line with saving_, so it must be called after each change of that flag.
// The visible text gives way to the spinner, but the accessible name stays so that assistive
// technology can still tell what the button is.
void ItemCategoryFormScreen::updateBusy() {
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : (existing_ ? QStringLiteral("Update") : QStringLiteral("Save")));
  save_->setAccessibleName(existing_ ? QStringLiteral("Update") : QStringLiteral("Save"));
  // Placed anew on each call because the button's width follows the layout. At 320 wide the
  // spinner sits at 150, 15; the 50 is the button's fixed height.
  spinner_->move((save_->width() - 20) / 2, (50 - 20) / 2);
  spinner_->setVisible(saving_);
}

// Checks the name, then stores or updates the category and closes the page. A failure leaves the
// page open with the typed texts in place, ready for another try.
QCoro::Task<> ItemCategoryFormScreen::save() {
  QPointer<ItemCategoryFormScreen> self(this);
  // The button is disabled during a save, but this method is public and can be called without it,
  // so the flag is tested here too.
  if (saving_) co_return;
  const QString name = name_->text().trimmed();
  // A name of spaces only is empty after trimming. This returns before saving_ is set, so the
  // button stays usable.
  if (name.isEmpty()) {
    ui::notify(ui::Notice::Error, QStringLiteral("Name required"), {.background = colours::materialRed500});
    co_return;
  }
  // Set before the first wait, so that a second call made while the request is under way returns
  // at once.
  saving_ = true;
  updateBusy();
  const QString description = description_->toPlainText().trimmed();
  // A blank description is sent as no value rather than as an empty text.
  const std::optional<QString> optionalDescription = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
  try {
    if (!existing_) {
      auto storing = ApiService::storeItemCategory(name, optionalDescription);
      co_await storing;
    } else {
      const auto id = json_read::readId(*existing_, "id");
      // Thrown inside the try block, so the handler below shows the message and enables the button
      // again.
      if (!id) throw AppError(QStringLiteral("Failed to update item category"));
      auto updating = ApiService::updateItemCategory(*id, name, optionalDescription);
      co_await updating;
    }
    // The form may have been destroyed during the request. Nothing of it may be touched before
    // this test, and the handler below needs the same one.
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Saved"));
    // saving_ stays set on success, so no further save can start while the page closes. The true
    // is the route's result.
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    updateBusy();
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed500});
  }
}
