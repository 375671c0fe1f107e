/*
 * Shows the suppliers as painted cards and edits one supplier in a form page. The cards are not
 * widgets: a delegate draws them from the record set, and the same rectangle functions place both
 * the drawn buttons and the row actions. A row is a place among the cards shown, so it is turned
 * into a record number with recordAt before any field is read. Forms and deletions run as
 * coroutines handed to spawn. The form's save suspends during its request and afterwards touches
 * the page only if it still exists.
 */
#include "screens/purchasing/suppliers_screen.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/purchasing/purchasing_logic.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/field_icons.h"
#include "ui/app_bar.h"
#include "ui/cards_ahead.h"
#include "ui/colours.h"
#include "ui/confirm_dialog.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/spinner.h"
#include "ui/state_views.h"


namespace suppliers_grid {

// A supplier card: 300 pixels wide, 16 apart both ways. From the top: the initial's tile and the
// names (48), the phone and address rows when the card has them (18 each, 8 apart), a divider,
// and the buttons (34).
constexpr int kCardWidth = 300;
constexpr int kGap = 16;
constexpr int kPad = 14;
constexpr int kTile = 48;
constexpr int kInfoRow = 18;
constexpr int kButtons = 34;
// The height without optional rows, from the top: 14 + 48 + 8 + 1 + 8 + 34 + 12 = 125. The
// painting walks down through the same figures, so a change here needs the same change there.
constexpr int kBase = kPad + kTile + 8 + 1 + 8 + kButtons + 12;
const QColor kAccent = colours::indigo600;

// Each optional row adds 18 + 8 = 26: a card is 125 high with neither, 151 with one and 177 with
// both. It asks only whether the texts exist, so measuring a long list makes no texts.
int cardHeight(const RecordSet& set, size_t record) {
  return kBase + (purchasing::supplierHasPhone(set, record) ? kInfoRow + 8 : 0) +
         (purchasing::supplierHasAddress(set, record) ? kInfoRow + 8 : 0);
}

// The cell is larger than the card: its last 16 pixels on the right and at the bottom are the gap
// to the next card. sizeHint adds that gap, this takes it off again.
QRect cardRect(const QRect& item) { return QRect(item.left(), item.top(), kCardWidth, item.height() - kGap); }
// Measured from the bottom edge, so the optional rows above don't matter. QRect::bottom() is the
// last pixel inside, hence 11 for a margin of 12: on a card 125 high the row starts at 125 - 12 -
// 34 = 79, just 8 below the divider.
QRect buttonsRow(const QRect& item) {
  const QRect card = cardRect(item);
  return QRect(card.left() + kPad, card.bottom() - 11 - kButtons, card.width() - 2 * kPad, kButtons);
}
// "Edit" takes the row but the bin and 6 pixels before it.
QRect actionRect(const QRect& item, int index) {
  // The row is 300 - 2 * 14 = 272 wide, so "Edit" gets 272 - 6 - 34 = 232 and the bin the last 34.
  // Index 0 is "Edit", any other index the bin.
  const QRect row = buttonsRow(item);
  if (index == 0) return QRect(row.left(), row.top(), row.width() - 6 - kButtons, kButtons);
  return QRect(row.right() + 1 - kButtons, row.top(), kButtons, kButtons);
}

// Finds the record behind a row. Returns null, leaving `*record` as it was, for another kind of
// model or a row out of range, so callers must test the result first. The pointer is borrowed from
// the model and is meant for use within the current call.
const RecordSet* setOf(const QModelIndex& index, size_t* record) {
  const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
  if (!model || index.row() < 0 || index.row() >= model->rowCount()) return nullptr;
  *record = model->recordAt(index.row());
  return model->records().get();
}

// How a card is drawn: the keyboard on it or on one of its buttons, the mouse over a button.
struct CardState {
  bool ring = false;
  // Optional because action 0 is a real button: an empty value never equals kEditAction, so "no
  // button" and "Edit" stay apart.
  std::optional<int> hovered;
  std::optional<int> keyboardOn;
  bool resting() const { return !ring && !hovered && !keyboardOn; }
};

// Paints a supplier's card in its cell (`item`, the card and the gap after it).
void paintSupplierCard(QPainter& p, const QRect& item, const purchasing::SupplierCardText& t, const CardState& state) {
  // Pen, brush, font and render hints all change below; the matching restore keeps them from
  // leaking into whatever the same painter draws next.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRect card = cardRect(item);
  ui::paintCard(p, card, 14, state.ring);

  // The initial on a light tint of the accent, the name and the company beside it.
  const QRect tile(card.left() + kPad, card.top() + kPad, kTile, kTile);
  p.setPen(Qt::NoPen);
  p.setBrush(colours::indigo100);
  p.drawRoundedRect(QRectF(tile), 12, 12);
  p.setFont(ui::fontPx(20, 700));
  p.setPen(kAccent);
  p.drawText(tile, Qt::AlignCenter, t.initial);
  // right() is the tile's last pixel, so the text starts 1 + 12 after it, at 14 + 48 + 12 = 74
  // from the card's left edge. That leaves 299 - 14 - 74 = 211 pixels for it, and longer text is
  // elided.
  const int left = tile.right() + 1 + 12;
  const int width = std::max(0, card.right() - kPad - left);
  // A name alone is centred on the 48 pixel tile (14 + 20 + 14). With a company the two lines are
  // centred as a pair: 5, then 20, a gap of 2, then 16, and 5 left.
  if (t.company.isEmpty()) {
    ui::paintElided(p, QRect(left, tile.top() + 14, width, 20), t.name, ui::fontPx(15, 700), colours::grey900);
  } else {
    ui::paintElided(p, QRect(left, tile.top() + 5, width, 20), t.name, ui::fontPx(15, 700), colours::grey900);
    ui::paintElided(p, QRect(left, tile.top() + 27, width, 16), t.company, ui::fontPx(12), colours::grey500);
  }

  // The phone and the address, each only when there is one.
  int y = tile.bottom() + 1 + 8;
  // Draws one row at `y` and moves `y` past it, so a missing row leaves no hole. The step of 26
  // must equal what cardHeight adds for a row; otherwise the divider drifts away from the buttons,
  // which are placed from the bottom.
  const auto infoRow = [&](const QString& icon, const QString& text) {
    ui::paintGlyph(p, QPoint(card.left() + kPad, y + 2), icon, colours::grey400, 14);
    ui::paintElided(p, QRect(card.left() + kPad + 22, y, card.width() - 2 * kPad - 22, kInfoRow), text, ui::fontPx(12),
                    colours::grey500);
    y += kInfoRow + 8;
  };
  // These tests must agree with supplierHasPhone and supplierHasAddress, by which the height was
  // reckoned.
  if (!t.phone.isEmpty()) infoRow(QStringLiteral("phone"), t.phone);
  if (!t.address.isEmpty()) infoRow(QStringLiteral("location"), t.address);
  p.fillRect(QRect(card.left() + kPad, y, card.width() - 2 * kPad, 1), colours::grey200);

  // "Edit" on a light blue, the bin on a light red.
  ui::LabelButtonLook edit;
  edit.colour = colours::blue500;
  edit.fill = colours::blue50;
  edit.border = QColor::fromRgba(0xFFBFDBFE);
  edit.font = ui::fontPx(13, 600);
  ui::paintLabelButton(p, actionRect(item, 0), QStringLiteral("edit"), QStringLiteral("Edit"), edit,
                       state.hovered == SuppliersScreen::kEditAction, state.keyboardOn == SuppliersScreen::kEditAction);
  ui::LabelButtonLook bin;
  bin.colour = colours::red500;
  bin.fill = QColor::fromRgba(0xFFFEF0F0);    // the red at 8 % on the white card
  bin.border = QColor::fromRgba(0xFFFCDADA);  // and at 20 %
  ui::paintLabelButton(p, actionRect(item, 1), QStringLiteral("delete_outline"), QString(), bin,
                       state.hovered == SuppliersScreen::kDeleteAction, state.keyboardOn == SuppliersScreen::kDeleteAction);
  p.restore();
}

// Paints the cards on screen from the suppliers' fields. A card at rest is copied from its
// picture (the page's card pictures): drawing it again, as every keystroke in the search does, is
// then a copy of its pixels.
class SupplierCardDelegate : public QStyledItemDelegate {
public:
  // Keeps a reference, not a copy, so the pictures must outlive the delegate.
  explicit SupplierCardDelegate(ui::CardPictures& pictures) : pictures_(pictures) {}

  // The cell of a card, gap included: 316 wide, and 141, 167 or 193 high for none, one or both of
  // the optional rows. An index without a record gets the lowest height.
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
    size_t record = 0;
    const RecordSet* set = setOf(index, &record);
    return {kCardWidth + kGap, (set ? cardHeight(*set, record) : kBase) + kGap};
  }
  // Draws directly when the card has focus or hover, and through the stored picture otherwise. It
  // needs the list view itself to ask about mouse and keyboard; with another widget, or without a
  // record, it draws nothing.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    size_t record = 0;
    const RecordSet* set = setOf(index, &record);
    if (!view || !set) return;
    const int row = index.row();
    CardState state;
    state.ring = view->keyboardOnRow(row);
    // The hovered action is a pair of row and action id. Without the test of the row, the button
    // under the mouse would light up on every card.
    if (const auto hovered = view->hoveredAction(); hovered && hovered->first == row) state.hovered = hovered->second;
    for (const int id : {int(SuppliersScreen::kEditAction), int(SuppliersScreen::kDeleteAction)}) {
      if (view->keyboardOnAction(row, id)) state.keyboardOn = id;
    }
    // The picture is asked for by record, size, pixel ratio and page colour, none of which tells a
    // focused or hovered card apart. Such a card therefore must not reach the pictures, or its
    // highlight would stay after the mouse or focus had left.
    if (!state.resting()) {
      paintSupplierCard(*painter, option.rect, purchasing::supplierCardText(*set, record), state);
      return;
    }
    // The picture holds the card alone; the list paints the page's colour around it.
    const QRect card = cardRect(option.rect);
    // The picture is painted at the origin as a cell of its own. The gap is added back because
    // cardRect takes it off: a card 151 high is passed as 167 and comes out as 151.
    const QPixmap picture =
        pictures_.picture(record, card.size(), view->devicePixelRatioF(), listPageColour(), [&](QPainter& p) {
          paintSupplierCard(p, QRect(QPoint(0, 0), QSize(card.width(), card.height() + kGap)),
                            purchasing::supplierCardText(*set, record), state);
        });
    painter->drawPixmap(card.topLeft(), picture);
  }

private:
  ui::CardPictures& pictures_;
};

}  // namespace suppliers_grid

// Builds the page on top of the shared list page: loading, then the toolbar, the card list with
// its actions, and the empty state. The base class calls back into showSummary, which needs the
// count label created here.
SuppliersScreen::SuppliersScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("SuppliersScreen"),
                    .title = QStringLiteral("Suppliers"),
                    .bar = Bar::BackWhenPushed,
                    .body = {.loadingName = QStringLiteral("suppliersLoading"),
                             .failureName = QStringLiteral("suppliersError"),
                             .failure = Failure::RedText,
                             .failureText = FailureText::AsIs,
                             .margins = QMargins(16, 16, 16, 0),
                             .spacing = 16}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchSuppliers(purchasing::supplierFields()); }, QStringLiteral("[SUPPLIERS] load"));
  // Must follow setFetch, which tells the page what to load.
  startLoading();

  auto* toolbar = ui::whiteCard(QStringLiteral("suppliersToolbar"), 12, content());
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(12, 10, 12, 10);
  bar->setSpacing(12);
  searchField_ = new QLineEdit(toolbar);
  searchField_->setObjectName(QStringLiteral("supplierSearch"));
  searchField_->setPlaceholderText(QStringLiteral("Search suppliers..."));
  searchField_->setAccessibleName(QStringLiteral("Search suppliers"));
  ui::addFieldIcon(searchField_, ui::icon(QStringLiteral("search"), QColor(0x9C, 0xA3, 0xAF), 18));
  searchField_->setMinimumHeight(38);
  // The search runs on every change of the field; the count follows the cards shown.
  connect(searchField_, &QLineEdit::textChanged, this, &SuppliersScreen::setSearchText);
  bar->addWidget(searchField_, 1);
  count_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), toolbar);
  count_->setObjectName(QStringLiteral("supplierCount"));
  bar->addWidget(count_);
  auto* add = ui::makeButton(QStringLiteral("New Supplier"), ui::ButtonVariant::Raised, toolbar);
  add->setObjectName(QStringLiteral("newSupplierButton"));
  add->setIcon(ui::icon(QStringLiteral("add"), Qt::white, 18));
  connect(add, &QPushButton::clicked, this, [this] {
    // A click handler cannot await, so the task that opens the form is moved into spawn and the
    // handler returns at once.
    auto opening = openForm(new SupplierFormScreen());
    spawn(std::move(opening), QStringLiteral("[SUPPLIERS] form"));
  });
  bar->addWidget(add);
  header()->addWidget(toolbar);

  // Cards left to right in rows that wrap. A card's height follows its rows, so the cards are laid
  // out a batch at a time and a long list never holds the window.
  ui::RecordListView* list = addList({.name = QStringLiteral("suppliersList"),
                                      .accessibleName = QStringLiteral("Suppliers"),
                                      .describe =
                                          [](const RecordSet& set, size_t record) {
                                            // Speaks the same texts as the delegate paints, so the
                                            // spoken card and the drawn one cannot differ.
                                            return purchasing::supplierCardSaid(purchasing::supplierCardText(set, record));
                                          },
                                      .delegate = new suppliers_grid::SupplierCardDelegate(cardPictures()),
                                      .layout = Layout::Grid,
                                      .cardPictures = true});
  // With 250 suppliers the layout takes three steps: 100, 100 and 50.
  list->setBatchSize(100);
  // The cards a next letter of the search would show are drawn while the window is idle.
  new ui::CardsAhead(list, searchField_, cardPictures());
  // The first function gives a row's actions with their spoken names, the second their places.
  // Using the delegate's own actionRect keeps the clickable areas exactly on the painted buttons.
  list->setRowActions(
      [this](int row) {
        const QString name =
            listModel()->records()->text(listModel()->recordAt(row), purchasing::SupName, QStringLiteral("No name"));
        // The order matters: the place in this list is the index given to actionRect, and it
        // equals the action's id. Swapping the two entries would put "Delete" on the painted
        // "Edit".
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("edit"), colours::blue500, QStringLiteral("Edit ") + name, QStringLiteral("Edit")},
            {kDeleteAction, QStringLiteral("delete_outline"), colours::red500, QStringLiteral("Delete ") + name,
             QStringLiteral("Delete")}};
      },
      [](const QRect& item, int, int index) { return suppliers_grid::actionRect(item, index); });
  onRowAction([this](const Records& records, size_t record, int action) {
    // Takes the record out as an object of its own, so that the form or the deletion can keep it
    // while the list goes on changing.
    const Json supplier = records->json(record);
    if (action == kEditAction) {
      auto opening = openForm(new SupplierFormScreen(supplier));
      spawn(std::move(opening), QStringLiteral("[SUPPLIERS] form"));
    } else {
      spawn(deleteSupplier(supplier), QStringLiteral("[SUPPLIERS] delete"));
    }
  });

  // The empty state: a white panel across the top of the list's area.
  ui::EmptyCardLook empty;
  empty.card = QStringLiteral("suppliersEmpty");
  empty.glyph = QStringLiteral("local_shipping");
  empty.glyphColour = QColor(0x9C, 0xA3, 0xAF);
  empty.title = QStringLiteral("No suppliers yet");
  empty.message = QStringLiteral("Add your first supplier");
  list->setEmptyView(ui::emptyCardAtTop(empty));
}

// `shown` is the number of cards after the search, so the set itself is not needed: 3 matches
// among 40 suppliers give "3 suppliers".
void SuppliersScreen::showSummary(const RecordSet&, int shown) {
  count_->setText(QString::number(shown) + QStringLiteral(" suppliers"));
}

// Takes the supplier by value: a coroutine keeps its parameters in its frame, whereas a reference
// to the caller's object could dangle once the task suspends.
QCoro::Task<> SuppliersScreen::deleteSupplier(Json supplier) {
  // Read once, ahead of the question. A missing id is not refused here but in the request below.
  const auto id = json_read::readId(supplier, "id");
  return deleteRecord(
      {.ask = ui::confirming(this, {.title = QStringLiteral("Delete Supplier?"),
                                    .text = QStringLiteral("Delete \"") + json_read::textOf(supplier, "name") + QStringLiteral("\"?"),
                                    .routeName = QStringLiteral("delete_supplier")}),
       .request = [id]() -> QCoro::Task<> {
         // Thrown inside the request, so a supplier without an id fails by the same way as a
         // refused call. `id` lives in the lambda object, not in the coroutine's frame; it is used
         // before the co_await, and any use after it would need the lambda to be still alive.
         if (!id) throw AppError(QStringLiteral("This supplier has no id"));
         auto deleting = ApiService::deleteSupplier(*id);
         co_await deleting;
       }});
}

// ---------------------------------------------------------------------------------------------

namespace {

// The label above a field (accent colour when required) and the field, then 10 pixels.
QWidget* supplierField(const QString& label, QWidget* field, bool required = false) {
  // Created without a parent; the section card that receives the box takes it over. An empty label
  // leaves the caption out, as for the notes, where the section title already says it.
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 10);
  column->setSpacing(4);
  if (!label.isEmpty()) {
    // A required field's label in the theme's colour, the others grey.
    auto* caption = ui::plainLabel(
        label, required ? QStringLiteral("font-size: 12px; font-weight: 600;")
                        : QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(ui::hex(colours::grey500)), box);
    // The required caption's own style sheet names no colour, which leaves the colour to this
    // role.
    if (required) ui::setStyleRole(caption, "fieldLabel");
    // Ties the caption to its field, a relation that Qt also reports to assistive technology.
    caption->setBuddy(field);
    column->addWidget(caption);
  }
  field->setParent(box);
  column->addWidget(field);
  return box;
}

// Makes a one-line field without a parent; supplierField gives it one. The accessible name is set
// apart from the hint, which is only an example of what to type.
QLineEdit* supplierLine(const char* name, const QString& hint, const QString& accessible, const QString& value) {
  auto* e = new QLineEdit();
  e->setObjectName(QLatin1String(name));
  e->setPlaceholderText(hint);
  e->setAccessibleName(accessible);
  e->setText(value);
  e->setMinimumHeight(38);
  return e;
}

QPlainTextEdit* supplierText(const char* name, const QString& hint, const QString& accessible, const QString& value,
                             int lines) {
  auto* e = new QPlainTextEdit();
  e->setObjectName(QLatin1String(name));
  e->setPlaceholderText(hint);
  e->setAccessibleName(accessible);
  e->setPlainText(value);
  // Otherwise Tab would type a tab character, and the keyboard could not leave the field that way.
  e->setTabChangesFocus(true);
  // The height is fixed by the line count, 60 for 2 lines and 82 for 3; longer text scrolls inside
  // the field.
  e->setFixedHeight(16 + lines * 22);
  return e;
}

}  // namespace

SupplierFormScreen::SupplierFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("SupplierFormScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  // Asks the member, not the parameter: `existing` has already been moved from at this point.
  const bool editing = existing_.has_value();
  // A new supplier starts from an empty object, so the same lines below fill the fields in both
  // cases.
  const Json record = editing ? *existing_ : Json::object();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Supplier") : QStringLiteral("New Supplier"), true, this);
  bar->setObjectName(QStringLiteral("supplierFormBar"));
  column->addWidget(bar);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  outer->setObjectName(QStringLiteral("supplierFormContent"));
  outer->setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(outer, "listPage");
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* box = new QWidget(outer);
  // Past 900 pixels the form stops growing and stays centred: a page 1200 wide leaves (1200 - 32 -
  // 900) / 2 = 134 free on each side within the margins.
  box->setMaximumWidth(900);
  centre->addWidget(box, 1);
  auto* form = new QVBoxLayout(box);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(12);

  name_ = supplierLine("nameField", QStringLiteral("Supplier name"), QStringLiteral("Name"), json_read::textOf(record, "name"));
  company_ = supplierLine("companyField", QStringLiteral("Company name"), QStringLiteral("Company"), json_read::textOf(record, "company"));
  phone_ = supplierLine("phoneField", QStringLiteral("03xx-xxxxxxx"), QStringLiteral("Phone"), json_read::textOf(record, "phone"));
  // The hint only chooses a fitting on-screen keyboard; it does not check what is typed. The same
  // goes for the email field.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  email_ = supplierLine("emailField", QStringLiteral("name@example.com"), QStringLiteral("Email"), json_read::textOf(record, "email"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  cnic_ = supplierLine("cnicField", QStringLiteral("xxxxx-xxxxxxx-x"), QStringLiteral("CNIC"), json_read::textOf(record, "cnic"));
  address_ = supplierText("addressField", QStringLiteral("Full address"), QStringLiteral("Address"), json_read::textOf(record, "address"), 2);
  notes_ = supplierText("notesField", QStringLiteral("Any additional notes"), QStringLiteral("Notes"), json_read::textOf(record, "notes"), 3);
  form->addWidget(ui::formSectionCard(QStringLiteral("Basic Info"),
                                      {supplierField(QStringLiteral("Name *"), name_, true),
                                       supplierField(QStringLiteral("Company"), company_),
                                       supplierField(QStringLiteral("Phone"), phone_)}));
  form->addWidget(ui::formSectionCard(QStringLiteral("Contact & ID"),
                                      {supplierField(QStringLiteral("Email"), email_),
                                       supplierField(QStringLiteral("CNIC"), cnic_),
                                       supplierField(QStringLiteral("Address"), address_)}));
  form->addWidget(ui::formSectionCard(QStringLiteral("Notes"), {supplierField(QString(), notes_)}));
  form->addSpacing(8);
  save_ = ui::makeButton(editing ? QStringLiteral("Update") : QStringLiteral("Save"), ui::ButtonVariant::Raised, box);
  save_->setObjectName(QStringLiteral("saveSupplierButton"));
  // The fixed height keeps the button's size while save() takes its text away.
  save_->setFixedHeight(50);
  // A layout on the button itself keeps the spinner in its middle, where the text stood.
  auto* spinRow = new QHBoxLayout(save_);
  spinRow->setContentsMargins(0, 0, 0, 0);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  spinRow->addWidget(spinner_, 0, Qt::AlignCenter);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[SUPPLIER FORM] save")); });
  ui::setFormKeys(this, save_);
  form->addWidget(save_);
  // Takes up the spare height, so a tall window doesn't pull the sections apart.
  form->addStretch(1);
  scroll->setWidget(outer);
  column->addWidget(scroll, 1);
}

// Checks the name, locks the button, sends the record and then either closes the page or unlocks
// it for another try. Only the name is required; the other fields may be blank.
QCoro::Task<> SupplierFormScreen::save() {
  // Being public, save() can be called without the button, so disabling the button would not be
  // enough to stop a second request.
  if (saving_) co_return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    ui::notify(ui::Notice::Error, QStringLiteral("Name is required"));
    co_return;
  }
  // The page can be destroyed while the request is under way. The coroutine goes on regardless, so
  // `self` is tested after the wait, before any member or widget is used.
  QPointer<SupplierFormScreen> self(this);
  // Set before the first co_await, so a call that arrives during the wait already finds it true.
  saving_ = true;
  save_->setEnabled(false);
  // Kept for the failure path, because the button says "Update" or "Save" depending on how the
  // page was opened.
  const QString label = save_->text();
  save_->setText(QString());
  spinner_->show();
  try {
    // Optional fields go out trimmed, or as nothing when blank: "  0300 " becomes "0300", and a
    // field of spaces counts as not given.
    const auto phone = purchasing::trimmedOrNull(phone_->text());
    const auto email = purchasing::trimmedOrNull(email_->text());
    const auto cnic = purchasing::trimmedOrNull(cnic_->text());
    const auto address = purchasing::trimmedOrNull(address_->toPlainText());
    const auto company = purchasing::trimmedOrNull(company_->text());
    const auto notes = purchasing::trimmedOrNull(notes_->toPlainText());
    if (existing_) {
      const auto id = json_read::readId(*existing_, "id");
      // Lands in the catch below, so the button is unlocked and the message shown just as after a
      // failed request.
      if (!id) throw AppError(QStringLiteral("This supplier has no id"));
      auto updating = ApiService::updateSupplier(*id, name, phone, email, cnic, address, company, notes);
      co_await updating;
    } else {
      auto saving = ApiService::storeSupplier(name, phone, email, cnic, address, company, notes);
      co_await saving;
    }
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Saved"));
    // The result true tells the opener that something was saved. `saving_` stays true and the
    // button stays disabled, so nothing can be sent again while the page closes.
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    // The wait may also end in an exception after the page is gone; then there is nothing to
    // restore and no message is shown.
    if (!self) co_return;
    // Undoes the lock in full. The fields were never cleared, so the user can correct them and
    // save again.
    saving_ = false;
    save_->setEnabled(true);
    save_->setText(label);
    spinner_->hide();
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
  }
}
