/*
 * Builds the "New Purchase" form, keeps its totals current while the user types, and sends the
 * finished purchase to the service. The screen first reads suppliers, locations and items, and
 * shows the form only when all three reads succeed. Each item line is a PurchaseLineBox that keeps
 * its figures as typed text and reports edits and removal by signal; the screen owns the list of
 * lines and answers by recomputing the summary. Parsing, problem messages and sums come from the
 * purchasing functions, which the summary and save() both use. save() checks the whole form before
 * it sends anything, then closes the route on success or unlocks the form on failure.
 */
#include "screens/purchasing/purchase_form_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "platform/clock.h"
#include "screens/purchasing/purchasing_widgets.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/page_focus.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/pickers.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"


namespace {

// A caption over a field.
QWidget* purchaseCaptioned(const QString& caption, QWidget* field) {
  // The caption becomes the accessible name only when the field has none yet, so the date button
  // keeps its "Purchase date". When the field is a rupeeField box, the name lands on the box and
  // not on the edit inside it, which is why build() names those edits itself.
  auto* box = new QWidget();
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* label = ui::plainLabel(caption, QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(ui::hex(colours::grey500)), box);
  label->setBuddy(field);
  column->addWidget(label);
  field->setParent(box);
  column->addWidget(field);
  if (field->accessibleName().isEmpty()) field->setAccessibleName(caption);
  return box;
}

// The text is set before the caller can connect anything, so the starting value never triggers a
// textChanged handler. The edit has no parent until a caption or a row takes it.
QLineEdit* purchaseLineEdit(const QString& name, const QString& text, const QString& hint = {}) {
  auto* e = new QLineEdit();
  e->setObjectName(name);
  e->setText(text);
  e->setPlaceholderText(hint);
  e->setMinimumHeight(38);
  return e;
}

// A field with a coloured "Rs " in front of the text.
QWidget* rupeeField(QLineEdit* field, const QColor& colour) {
  auto* box = new QWidget();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(ui::plainLabel(QStringLiteral("Rs "), QStringLiteral("color: %1; font-weight: 700;").arg(colour.name()), box));
  field->setParent(box);
  row->addWidget(field, 1);
  return box;
}

// Both sides get the same stretch and so share the width evenly. The 10 pixels below separate the
// row from whatever follows it in the card.
QWidget* pairRow(QWidget* left, QWidget* right) {
  auto* box = new QWidget();
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 10);
  row->setSpacing(12);
  left->setParent(box);
  right->setParent(box);
  row->addWidget(left, 1);
  row->addWidget(right, 1);
  return box;
}

// Day and month are not padded: 5 March 2024 reads "5/3/2024". This is for display only; save()
// sends the date through formats::isoDate.
QString slashDate(const QDate& d) {
  return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

// What the pickers read of a supplier, a location and an item (only items have a price).
enum PurchasePickerField { PickerId, PickerName, PickerPurchasePrice };
// The order of these names must match PurchasePickerField, because records are read by position.
// The supplier and location list stops at the name, so PickerPurchasePrice may be used only on
// records read with kPurchaseItemFields.
const RecordFields kPurchasePickerFields = {{"id"}, {"name"}};
const RecordFields kPurchaseItemFields = {{"id"}, {"name"}, {"purchase_price"}};

// A picker entry's record id; a record without one is listed with no data and never sent.
QVariant idData(const RecordSet& records, size_t record) {
  // The invalid QVariant is the mark the rest of the code tests for: itemId() and the two picker
  // handlers turn it into an empty optional instead of converting it to 0.
  const std::optional<long long> id = records.id(record, PickerId);
  return id ? QVariant::fromValue<qlonglong>(*id) : QVariant();
}

// Marks the supplier entries whose record has no id ("No supplier" has no data either).
constexpr int kNoIdRole = Qt::UserRole + 1;

}  // namespace

// ---------------------------------------------------------------------------------------------

PurchaseLineBox::PurchaseLineBox(Records items, int index, QWidget* parent) : QFrame(parent), items_(std::move(items)) {
  // The index must be a valid position in the items, since the starting price is read from that
  // record without a check. addLine() passes 0 after making sure the list is not empty.
  setObjectName(QStringLiteral("purchaseLine"));
  setStyleSheet(QStringLiteral("#purchaseLine { background: %1; border: 1px solid %2; border-radius: 10px; }").arg(ui::hex(colours::grey50), ui::hex(colours::grey200)));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(8);
  auto* first = new QHBoxLayout();
  item_ = new QComboBox(this);
  item_->setObjectName(QStringLiteral("lineItem"));
  item_->setAccessibleName(QStringLiteral("Item"));
  for (size_t i = 0; i < items_->size(); ++i) {
    // Entry i of the picker is record i of the items. The handler below uses the picker's index to
    // look up the price, so no record may be skipped or reordered here.
    item_->addItem(items_->text(i, PickerName), idData(*items_, i));
  }
  item_->setCurrentIndex(index);
  first->addWidget(item_, 1);
  // The box does not delete itself. It only asks, and the screen, which holds the list of lines,
  // finds its position and takes it out.
  auto* remove = ui::tintedIconButton(QStringLiteral("close"), colours::red500,
                                      [this] { Q_EMIT removeRequested(); }, QStringLiteral("Remove line"));
  remove->setObjectName(QStringLiteral("lineRemove"));
  remove->setParent(this);
  remove_ = remove;
  first->addWidget(remove);
  column->addLayout(first);

  quantity_ = purchaseLineEdit(QStringLiteral("lineQty"), QStringLiteral("1"));
  price_ = purchaseLineEdit(QStringLiteral("linePrice"),
                            purchasing::priceFieldText(items_->amount(size_t(index), PickerPurchasePrice)));
  column->addWidget(pairRow(purchaseCaptioned(QStringLiteral("Qty"), quantity_),
                            purchaseCaptioned(QStringLiteral("Unit Price"), price_)));
  auto* third = new QHBoxLayout();
  third->addWidget(ui::plainLabel(QStringLiteral("Total:"), QStringLiteral("color: %1; font-size: 12px;").arg(ui::hex(colours::grey500)), this));
  third->addStretch(1);
  total_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-weight: 700;").arg(ui::hex(colours::grey900)), this);
  total_->setObjectName(QStringLiteral("lineTotal"));
  third->addWidget(total_);
  column->addLayout(third);
  // The signals are connected only after this point, so the total for the starting quantity and
  // price has to be drawn by hand.
  refreshTotal();

  // Setting the price also fires the textChanged handler below when the text differs, so one
  // choice may emit changed twice. The calls here cover the case where the new item has the same
  // price text as the old one.
  connect(item_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0 || size_t(i) >= items_->size()) return;
    // Another item: its purchase price, the quantity stays.
    price_->setText(purchasing::priceFieldText(items_->amount(size_t(i), PickerPurchasePrice)));
    refreshTotal();
    Q_EMIT changed();
  });
  for (QLineEdit* e : {quantity_, price_}) {
    connect(e, &QLineEdit::textChanged, this, [this] {
      refreshTotal();
      Q_EMIT changed();
    });
  }
}

// Empty when nothing is selected or the chosen record has no id. save() refuses such a line before
// it dereferences this value.
std::optional<long long> PurchaseLineBox::itemId() const {
  const QVariant v = item_->currentData();
  if (!v.isValid()) return std::nullopt;
  return v.toLongLong();
}

// The texts go out unparsed, so an unreadable quantity or price reaches the purchasing functions
// as typed and can be reported instead of silently becoming a number.
purchasing::LineTexts PurchaseLineBox::texts() const { return {quantity_->text(), price_->text()}; }

void PurchaseLineBox::refreshTotal() { total_->setText(purchasing::lineTotalText(texts())); }

// The number counts from 1 and goes into the accessible names so that a screen reader can tell the
// same field of two lines apart. It has to be set again whenever a line above is removed.
void PurchaseLineBox::setLineNumber(int number) {
  const QString line = QStringLiteral(", line %1").arg(number);
  item_->setAccessibleName(QStringLiteral("Item") + line);
  quantity_->setAccessibleName(QStringLiteral("Qty") + line);
  price_->setAccessibleName(QStringLiteral("Unit Price") + line);
  remove_->setAccessibleName(QStringLiteral("Remove line %1").arg(number));
  remove_->setToolTip(remove_->accessibleName());
}

// ---------------------------------------------------------------------------------------------

PurchaseFormScreen::PurchaseFormScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PurchaseFormScreen"));
  // The date must be set before build(), which puts it on the date button, and build() must run
  // before loadRefs(), which switches the pages of body_.
  date_ = Clock::instance().now().date();
  build();
  spawn(loadRefs(), QStringLiteral("[PURCHASE FORM] load"));
}

void PurchaseFormScreen::build() {
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("New Purchase"), true, this));

  // The pages are chosen by number elsewhere: 0 is loading, 1 is the error with its retry, 2 is
  // the form. Adding them in another order would break the setCurrentIndex calls in loadRefs().
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(QStringLiteral("purchaseFormLoading"));
  body_->addWidget(loading);
  error_ = new ui::ErrorView(QString(), [this] { spawn(loadRefs(), QStringLiteral("[PURCHASE FORM] load")); }, body_);
  error_->setObjectName(QStringLiteral("purchaseFormError"));
  body_->addWidget(error_);

  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget();
  outer->setObjectName(QStringLiteral("purchaseFormContent"));
  outer->setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(outer, "listPage");
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* formBox = new QWidget(outer);
  formBox->setMaximumWidth(900);
  auto* form = new QVBoxLayout(formBox);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(12);
  centre->addStretch(0);
  centre->addWidget(formBox, 1);
  centre->addStretch(0);

  // Purchase Info.
  dateField_ = ui::makeButton(slashDate(date_), ui::ButtonVariant::Outlined);
  dateField_->setObjectName(QStringLiteral("purchaseDateField"));
  dateField_->setIcon(ui::icon(QStringLiteral("calendar"), QColor(0x4F, 0x46, 0xE5), 18));
  dateField_->setAccessibleName(QStringLiteral("Purchase date"));
  connect(dateField_, &QPushButton::clicked, this, [this] { spawn(pickDate(), QStringLiteral("[PURCHASE FORM] date")); });
  location_ = new QComboBox();
  location_->setObjectName(QStringLiteral("locationPicker"));
  // Clearing the picker reports index -1, which is ignored here, so locationId_ keeps its value
  // until an entry is selected. An entry without an id empties it, and save() then refuses.
  connect(location_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i < 0) return;
    const QVariant v = location_->itemData(i);
    locationId_ = v.isValid() ? std::optional<long long>(v.toLongLong()) : std::nullopt;
  });
  supplier_ = new QComboBox();
  supplier_->setObjectName(QStringLiteral("supplierPicker"));
  // "No supplier", index -1 and a record without an id all leave supplierId_ empty. Only the
  // kNoIdRole mark tells the last case from the others, and save() looks at it.
  connect(supplier_, &QComboBox::currentIndexChanged, this, [this](int i) {
    const QVariant v = supplier_->itemData(i);
    supplierId_ = v.isValid() && !supplier_->itemData(i, kNoIdRole).toBool() ? std::optional<long long>(v.toLongLong())
                                                                             : std::nullopt;
  });
  invoice_ = purchaseLineEdit(QStringLiteral("invoiceField"), QString(), QStringLiteral("Supplier bill number"));
  auto* infoSupplier = purchaseCaptioned(QStringLiteral("Supplier (optional)"), supplier_);
  infoSupplier->layout()->setContentsMargins(0, 0, 0, 10);
  form->addWidget(ui::formSectionCard(
      QStringLiteral("Purchase Info"),
      {pairRow(purchaseCaptioned(QStringLiteral("Date"), dateField_), purchaseCaptioned(QStringLiteral("Location"), location_)),
       infoSupplier, purchaseCaptioned(QStringLiteral("Invoice #"), invoice_)}));

  // Items.
  linesBox_ = new QWidget();
  linesLayout_ = new QVBoxLayout(linesBox_);
  linesLayout_->setContentsMargins(0, 0, 0, 10);
  linesLayout_->setSpacing(10);
  noItems_ = ui::plainLabel(QStringLiteral("No items added"), QStringLiteral("color: %1;").arg(ui::hex(colours::grey400)), linesBox_);
  noItems_->setObjectName(QStringLiteral("noItemsText"));
  linesLayout_->addWidget(noItems_);
  auto* add = ui::makeButton(QStringLiteral("Add Item"), ui::ButtonVariant::Outlined);
  add->setObjectName(QStringLiteral("addItemButton"));
  add->setIcon(ui::icon(QStringLiteral("add"), QColor(0x4F, 0x46, 0xE5), 18));
  connect(add, &QPushButton::clicked, this, [this] { addLine(); });
  form->addWidget(ui::formSectionCard(QStringLiteral("Items"), {linesBox_, add}));

  // Payment.
  paid_ = purchaseLineEdit(QStringLiteral("amountPaidField"), QStringLiteral("0"));
  discount_ = purchaseLineEdit(QStringLiteral("discountField"), QStringLiteral("0"));
  tax_ = purchaseLineEdit(QStringLiteral("taxField"), QStringLiteral("0"));
  paid_->setAccessibleName(QStringLiteral("Amount Paid"));
  discount_->setAccessibleName(QStringLiteral("Discount"));
  tax_->setAccessibleName(QStringLiteral("Tax"));
  // Connected after the starting "0" is set: refreshSummary() writes to the summary labels, which
  // are created further down, so it must not run yet.
  for (QLineEdit* e : {paid_, discount_, tax_}) connect(e, &QLineEdit::textChanged, this, [this] { refreshSummary(); });
  methodPicker_ = new QComboBox();
  methodPicker_->setObjectName(QStringLiteral("methodPicker"));
  for (const purchasing::PaymentMethod& m : purchasing::paymentMethods()) {
    methodPicker_->addItem(QString::fromLatin1(m.label), QString::fromLatin1(m.value));
  }
  // Connected after the entries are added, so the automatic selection of the first entry does not
  // reach method_. It changes only when the selection changes later.
  connect(methodPicker_, &QComboBox::currentIndexChanged, this, [this](int i) { method_ = methodPicker_->itemData(i).toString(); });
  form->addWidget(ui::formSectionCard(
      QStringLiteral("Payment"),
      {pairRow(purchaseCaptioned(QStringLiteral("Amount Paid"), rupeeField(paid_, colours::emerald500)),
               purchaseCaptioned(QStringLiteral("Discount"), rupeeField(discount_, colours::amber500))),
       pairRow(purchaseCaptioned(QStringLiteral("Tax"), rupeeField(tax_, colours::amber500)),
               purchaseCaptioned(QStringLiteral("Method"), methodPicker_))}));

  // Summary.
  auto* summary = new QWidget(formBox);
  summary->setObjectName(QStringLiteral("purchaseSummary"));
  summary->setAttribute(Qt::WA_StyledBackground);
  summary->setStyleSheet(QStringLiteral("#purchaseSummary { background: %1; border: 1px solid %2; border-radius: 12px; }").arg(ui::hex(colours::indigo50), ui::hex(colours::indigo200)));
  auto* grid = new QGridLayout(summary);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setVerticalSpacing(6);
  int row = 0;
  // Adds one label and value pair and moves on to the next grid row. The counter is shared with
  // the divider, which takes a row of its own across both columns.
  auto addRow = [&](const QString& label, const QString& name, const QString& colour, bool strong) {
    const QString weight = strong ? QStringLiteral("font-weight: 700; font-size: 15px;") : QStringLiteral("font-size: 13px;");
    grid->addWidget(ui::plainLabel(label, QStringLiteral("color: %1; ").arg(ui::hex(colours::grey700)) + weight, summary), row, 0);
    QLabel* value = ui::plainLabel(QString(), QStringLiteral("color: %1; ").arg(colour) + weight, summary);
    value->setObjectName(name);
    value->setAccessibleDescription(label);
    grid->addWidget(value, row, 1, Qt::AlignRight);
    ++row;
    return value;
  };
  subtotalText_ = addRow(QStringLiteral("Subtotal"), QStringLiteral("summarySubtotal"), ui::hex(colours::grey900), false);
  discountText_ = addRow(QStringLiteral("Discount"), QStringLiteral("summaryDiscount"), ui::hex(colours::amber500), false);
  taxText_ = addRow(QStringLiteral("Tax"), QStringLiteral("summaryTax"), ui::hex(colours::amber500), false);
  auto* line = ui::thinRowDivider();
  line->setParent(summary);
  grid->addWidget(line, row++, 0, 1, 2);
  grandText_ = addRow(QStringLiteral("Grand Total"), QStringLiteral("summaryGrandTotal"), ui::hex(colours::indigo600), true);
  paidText_ = addRow(QStringLiteral("Paid"), QStringLiteral("summaryPaid"), ui::hex(colours::emerald500), false);
  balanceText_ = addRow(QStringLiteral("Balance"), QStringLiteral("summaryBalance"), ui::hex(colours::emerald500), true);
  form->addWidget(summary);

  // Notes.
  notes_ = new QPlainTextEdit();
  notes_->setObjectName(QStringLiteral("notesField"));
  notes_->setPlaceholderText(QStringLiteral("Optional notes"));
  notes_->setAccessibleName(QStringLiteral("Notes"));
  notes_->setTabChangesFocus(true);
  notes_->setFixedHeight(80);
  form->addWidget(ui::formSectionCard(QStringLiteral("Notes"), {notes_}));

  save_ = ui::makeButton(QStringLiteral("Save Purchase"), ui::ButtonVariant::Raised, formBox);
  save_->setObjectName(QStringLiteral("savePurchaseButton"));
  save_->setMinimumHeight(48);
  // The spinner sits in a layout inside the button, centred over the place of the text.
  // setSaving() blanks the text while the spinner shows, so the two don't overlap.
  auto* spinnerRow = new QHBoxLayout(save_);
  spinnerRow->setContentsMargins(0, 0, 0, 0);
  saveSpinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  saveSpinner_->hide();
  spinnerRow->addWidget(saveSpinner_, 0, Qt::AlignCenter);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("[PURCHASE FORM] save")); });
  ui::setFormKeys(this, save_);
  form->addWidget(save_);
  form->addStretch(1);

  scroll->setWidget(outer);
  body_->addWidget(scroll);
  column->addWidget(body_, 1);
  body_->setCurrentIndex(0);
  // The summary labels start out empty, and no edit has fired a signal yet, so this first call
  // fills them.
  refreshSummary();
}

QCoro::Task<> PurchaseFormScreen::loadRefs() {
  // The user may leave the screen while the reads run. After the first co_await no member is
  // touched until this pointer has been checked.
  QPointer<PurchaseFormScreen> self(this);
  loading_ = true;
  body_->setCurrentIndex(0);
  // The three reads run at the same time; each is awaited so none is left running unseen.
  auto suppliersTask = ApiService::fetchSuppliers(kPurchasePickerFields);
  auto locationsTask = ApiService::fetchLocations(kPurchasePickerFields);
  auto itemsTask = ApiService::fetchItems(kPurchaseItemFields);
  // Holds the message of the first read that failed, in the order suppliers, locations, items. If
  // locations and items both fail, the user sees the message about locations.
  std::optional<QString> failure;
  Records suppliers, locations, items;
  try {
    suppliers = co_await suppliersTask;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  try {
    locations = co_await locationsTask;
  } catch (const std::exception& e) {
    if (!failure) failure = userText(e);
  }
  try {
    items = co_await itemsTask;
  } catch (const std::exception& e) {
    if (!failure) failure = userText(e);
  }
  if (!self) co_return;
  loading_ = false;
  if (failure) {
    error_->setText(*failure);
    body_->setCurrentIndex(1);
    // The signal marks the end of loading, whether it failed or succeeded, so a listener can't
    // take it as proof that the lists are there.
    Q_EMIT refsLoaded();
    co_return;
  }
  // The lists are replaced only once all three reads have succeeded, so the pickers are never
  // filled from a partial set.
  suppliers_ = std::move(suppliers);
  locations_ = std::move(locations);
  items_ = std::move(items);
  locationId_.reset();
  // The first location is the default. If its record has no id, locationId_ stays empty and save()
  // asks for another choice.
  if (!locations_->empty()) locationId_ = locations_->id(0, PickerId);
  supplierId_.reset();
  fillPickers();
  body_->setCurrentIndex(2);
  Q_EMIT refsLoaded();
}

// Location entry i is record i, but supplier entries are shifted by one because "No supplier"
// comes first: supplier record 0 is entry 1. The mark is therefore set on the entry just added,
// count() - 1, and not on position i.
void PurchaseFormScreen::fillPickers() {
  location_->clear();
  for (size_t i = 0; i < locations_->size(); ++i) location_->addItem(locations_->text(i, PickerName), idData(*locations_, i));
  if (!locations_->empty()) location_->setCurrentIndex(0);
  supplier_->clear();
  supplier_->addItem(QStringLiteral("No supplier"), QVariant());
  for (size_t i = 0; i < suppliers_->size(); ++i) {
    const QVariant id = idData(*suppliers_, i);
    supplier_->addItem(suppliers_->text(i, PickerName), id);
    if (!id.isValid()) supplier_->setItemData(supplier_->count() - 1, true, kNoIdRole);
  }
  supplier_->setCurrentIndex(0);
}

void PurchaseFormScreen::setPurchaseDate(const QDate& date) {
  date_ = date;
  dateField_->setText(slashDate(date));
}

// Nothing changes when the screen has no navigator, when the picker gives back no day, or when the
// screen is gone by the time it closes.
QCoro::Task<> PurchaseFormScreen::pickDate() {
  QPointer<PurchaseFormScreen> self(this);
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  ui::DatePickerOptions range;
  range.initial = date_;
  range.first = QDate(2000, 1, 1);
  range.last = QDate(2100, 1, 1);
  auto picking = ui::showDatePicker(*nav, std::move(range));
  const auto day = co_await picking;
  if (!self || !day) co_return;
  setPurchaseDate(*day);
}

// Needs the item list, which is loaded before the page holding "Add Item" is shown. With an empty
// list there is nothing to choose, so no line is made.
void PurchaseFormScreen::addLine() {
  if (items_->empty()) return;
  // Tab reaches the new line where it stands: after the lines above it, before "Add Item" (a
  // widget made later is otherwise reached last, after "Save Purchase").
  QWidget* before = lines_.empty() ? noItems_ : static_cast<QWidget*>(lines_.back());
  auto* box = new PurchaseLineBox(items_, 0, linesBox_);
  lines_.push_back(box);
  box->setLineNumber(int(lines_.size()));
  linesLayout_->addWidget(box);
  ui::placeInTabOrder(box, before);
  noItems_->hide();
  connect(box, &PurchaseLineBox::changed, this, [this] { refreshSummary(); });
  connect(box, &PurchaseLineBox::removeRequested, this, [this, box] {
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i] == box) {
        removeLine(int(i));
        return;
      }
    }
  });
  refreshSummary();
}

void PurchaseFormScreen::removeLine(int index) {
  if (index < 0 || size_t(index) >= lines_.size()) return;
  PurchaseLineBox* box = lines_[size_t(index)];
  // The line leaves the list before the summary is refreshed, so totals() and save() no longer
  // count it. The widget is only hidden and deleted later, because this call usually comes from a
  // signal of the box itself, and deleting it at once would destroy the sender while its handler
  // runs.
  lines_.erase(lines_.begin() + index);
  box->hide();
  box->deleteLater();
  for (size_t i = 0; i < lines_.size(); ++i) lines_[i]->setLineNumber(int(i) + 1);
  noItems_->setVisible(lines_.empty());
  refreshSummary();
}

// Computed afresh from the field texts on each call, with nothing cached. The summary and the
// checks in save() therefore work from the same figures.
purchasing::FormTotals PurchaseFormScreen::totals() const {
  std::vector<purchasing::LineTexts> texts;
  texts.reserve(lines_.size());
  for (const PurchaseLineBox* b : lines_) texts.push_back(b->texts());
  return purchasing::formTotals(texts, discount_->text(), tax_->text(), paid_->text());
}

void PurchaseFormScreen::refreshSummary() {
  const purchasing::FormTotals t = totals();
  // A row made of a value that cannot be sent shows that value's message, never a figure.
  const auto show = [](QLabel* label, const QString& prefix, double amount, const QString& problem) {
    label->setText(problem.isEmpty() ? prefix + purchasing::formWhole(amount) : problem);
  };
  show(subtotalText_, QStringLiteral("Rs "), t.subtotal, t.subtotalProblem);
  show(discountText_, QStringLiteral("- Rs "), t.discount, t.discountProblem);
  show(taxText_, QStringLiteral("+ Rs "), t.tax, t.taxProblem);
  show(grandText_, QStringLiteral("Rs "), t.grandTotal, t.grandTotalProblem);
  show(paidText_, QStringLiteral("Rs "), t.paid, t.paidProblem);
  show(balanceText_, QStringLiteral("Rs "), t.balance, t.balanceProblem);
  // Red means money is still owed or the balance can't be worked out. A balance of 250 is red,
  // while 0 or -50 is emerald.
  const bool owed = t.balanceProblem.isEmpty() && t.balance > 0;
  // A new style sheet replaces the old one completely, so the weight and size that addRow() gave
  // this label are repeated here.
  balanceText_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 15px;")
                                  .arg(owed || !t.balanceProblem.isEmpty() ? ui::hex(colours::red500) : ui::hex(colours::emerald500)));
}

void PurchaseFormScreen::setSaving(bool saving) {
  saving_ = saving;
  save_->setEnabled(!saving);
  save_->setText(saving ? QString() : QStringLiteral("Save Purchase"));
  saveSpinner_->setVisible(saving);
}

// The checks run in a fixed order, from location and lines to supplier and amounts. The first that
// fails shows its message and ends the save, with nothing sent and the form still editable.
QCoro::Task<> PurchaseFormScreen::save() {
  // A second call while a purchase is being sent ends here, so the same form isn't stored twice.
  if (saving_) co_return;
  if (!locationId_) {
    // An entry whose record has no id is never sent as location 0.
    ui::notify(ui::Notice::Error, location_->currentIndex() >= 0 ? QStringLiteral("The chosen location has no id: choose another")
                                                                 : QStringLiteral("Select a location"));
    co_return;
  }
  if (lines_.empty()) {
    ui::notify(ui::Notice::Error, QStringLiteral("Add at least one item"));
    co_return;
  }
  std::vector<purchasing::LineTexts> texts;
  for (const PurchaseLineBox* b : lines_) texts.push_back(b->texts());
  // This check has to come before the lines are built: the code there dereferences lineQuantity
  // and linePrice without testing them again.
  if (const auto problem = purchasing::lineProblem(texts)) {
    ui::notify(ui::Notice::Error, *problem);
    co_return;
  }
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (!lines_[i]->itemId()) {
      ui::notify(ui::Notice::Error, QStringLiteral("Line %1: the chosen item has no id: choose another").arg(i + 1));
      co_return;
    }
  }
  // Such a supplier leaves supplierId_ empty, just like "No supplier". Without this check the
  // purchase would be stored with no supplier although the user had chosen one.
  if (supplier_->currentData(kNoIdRole).toBool()) {
    ui::notify(ui::Notice::Error, QStringLiteral("The chosen supplier has no id: choose another"));
    co_return;
  }
  for (const auto& [label, field] : {std::pair<QString, QLineEdit*>{QStringLiteral("Amount Paid"), paid_},
                                     {QStringLiteral("Discount"), discount_},
                                     {QStringLiteral("Tax"), tax_}}) {
    if (const auto problem = purchasing::amountProblem(label, field->text())) {
      ui::notify(ui::Notice::Error, *problem);
      co_return;
    }
  }
  // Compared only after each amount has passed its own check, so the discount is judged on figures
  // that could be read.
  const purchasing::FormTotals figures = totals();
  if (const auto problem = purchasing::discountProblem(figures.subtotal, figures.discount, figures.tax)) {
    ui::notify(ui::Notice::Error, *problem);
    co_return;
  }
  QPointer<PurchaseFormScreen> self(this);
  // Set before the first co_await, so the button is already disabled when control returns to the
  // event loop.
  setSaving(true);
  Json lines = Json::array();
  for (const PurchaseLineBox* b : lines_) {
    const purchasing::LineTexts t = b->texts();
    lines.push_back(purchasing::purchaseLine(*b->itemId(), *purchasing::lineQuantity(t.quantity), *purchasing::linePrice(t.unitPrice)));
  }
  try {
    // The invoice, amounts and notes are read from their fields here, before the wait, so typing
    // during the send does not change them. Blank invoice and notes go through trimmedOrNull, and
    // an empty supplierId_ is passed on as it is.
    auto saving = ApiService::storePurchase(formats::isoDate(date_), *locationId_, supplierId_,
                                            purchasing::trimmedOrNull(invoice_->text()), purchasing::amountValue(paid_->text()),
                                            purchasing::amountValue(discount_->text()), purchasing::amountValue(tax_->text()), method_,
                                            purchasing::trimmedOrNull(notes_->toPlainText()), std::move(lines));
    co_await saving;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Saved"));
    // Closes the route with true as its result. The saving state is not reset on this path, so the
    // button stays disabled while the screen goes away.
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    // The fields and lines are left as they were, so the user can correct the problem or simply
    // press save again.
    setSaving(false);
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e));
  }
}
