#include "screens/settings/recycle_bin_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_set>

#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/form_keys.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/list_page.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/screen_helpers.h"
#include "widgets/pin_helper.h"

namespace recycle_bin_ui {

QString formatDeletedAt(const QString& deletedAt) {
  if (deletedAt.isEmpty()) return {};
  const auto date = formats::parseDatePart(deletedAt);
  if (!date) return deletedAt;
  return formats::dayMonthYear(*date);
}

QString entryName(const Json& entry) {
  const Json& name = json_read::member(entry, "name");
  return name.is_null() ? QStringLiteral("Unknown") : json_read::textForm(name);
}

namespace {

// The entry's id, or why it cannot name a record.
struct IdReading {
  std::optional<qint64> id;
  QString refusal;
};

IdReading readEntryId(const Json& entry) {
  const Json& id = json_read::member(entry, "id");
  if (id.is_null()) return {std::nullopt, QStringLiteral("Cannot be restored or deleted: this entry has no id")};
  if (const std::optional<long long> read = json_read::readId(id)) return {qint64(*read), {}};
  QString shown = json_read::textForm(id);
  if (shown.size() > 40) shown = shown.left(40) + QStringLiteral("...");
  return IdReading{std::nullopt, QStringLiteral("Cannot be restored or deleted: its id %1 %2")
                                     .arg(shown, json_read::idProblem(id).value_or(QString()))};
}

QString repeatedRefusal(qint64 id) {
  return QStringLiteral("Cannot be restored or deleted: its id %1 is also another entry's").arg(id);
}

}  // namespace

std::optional<qint64> entryId(const Json& entry) { return readEntryId(entry).id; }

std::optional<QString> entryRefusal(const Json& entry) {
  IdReading reading = readEntryId(entry);
  if (reading.id) return std::nullopt;
  return std::move(reading.refusal);
}

const RecordFields& entryFields() {
  static const RecordFields fields = {{"id"}, {"name"}, {"deleted_at"}};
  return fields;
}

namespace {

// The entry's id as the JSON value it was sent as, for the readings above.
Json idValue(const RecordSet& entries, size_t record) {
  const RecordSet::Value v = entries.value(record, EntryId);
  using Kind = RecordSet::Kind;
  if (v.isNull()) return Json(nullptr);
  if (v.kind == Kind::True || v.kind == Kind::False) return Json(v.kind == Kind::True);
  if (v.kind == Kind::Integer || v.kind == Kind::Real) {
    try {
      return decodeJson(v.text);
    } catch (const std::exception&) {
      // Read as its text below.
    }
  }
  return Json(std::string(v.text));
}

Json idOnly(const RecordSet& entries, size_t record) {
  Json entry = Json::object();
  entry["id"] = idValue(entries, record);
  return entry;
}

}  // namespace

QString entryName(const RecordSet& entries, size_t record) {
  return entries.text(record, EntryName, QStringLiteral("Unknown"));
}

std::optional<qint64> entryId(const RecordSet& entries, size_t record) {
  // An integer that fits, as most are, needs no reading of its own.
  if (const std::optional<long long> id = entries.id(record, EntryId)) return qint64(*id);
  return entryId(idOnly(entries, record));
}

std::optional<QString> entryRefusal(const RecordSet& entries, size_t record) {
  if (entries.id(record, EntryId)) return std::nullopt;
  return entryRefusal(idOnly(entries, record));
}

std::vector<bool> repeatedIds(const RecordSet& entries) {
  std::vector<bool> repeated(entries.size(), false);
  std::unordered_set<qint64> seen;
  seen.reserve(entries.size());
  for (size_t r = 0; r < entries.size(); ++r) {
    if (const std::optional<qint64> id = entryId(entries, r); id && !seen.insert(*id).second) repeated[r] = true;
  }
  return repeated;
}

std::optional<QString> entryRefusal(const RecordSet& entries, size_t record, bool repeated) {
  if (!repeated) return entryRefusal(entries, record);
  const std::optional<qint64> id = entryId(entries, record);
  return id ? repeatedRefusal(*id) : entryRefusal(entries, record);
}

QString deletedLine(const RecordSet& entries, size_t record) {
  return QStringLiteral("Deleted ") + formatDeletedAt(entries.text(record, EntryDeletedAt));
}

QString entrySaid(const RecordSet& entries, size_t record, bool repeated) {
  QString said = entryName(entries, record) + QStringLiteral(", ") + deletedLine(entries, record);
  if (const std::optional<QString> refusal = entryRefusal(entries, record, repeated)) {
    said += QStringLiteral(", ") + *refusal;
  }
  return said;
}

}  // namespace recycle_bin_ui

namespace bin_cards {

const QColor kBinGreen = colours::emerald500;
const QColor kBinRed = colours::red500;

QString binIcon(int tab) { return tab == 0 ? QStringLiteral("inventory") : QStringLiteral("receipt"); }

QWidget* binConfirmDialog(const QString& name) {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("forceDeleteDialog"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(0);
  auto* title = ui::plainLabel(QStringLiteral("Permanently Delete?"),
                               QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), content);
  title->setObjectName(QStringLiteral("dialogTitle"));
  column->addWidget(title);
  column->addSpacing(16);
  auto* text = ui::plainLabel(QStringLiteral("Delete \"%1\" forever? This cannot be undone.").arg(name),
                              QStringLiteral("font-size: 14px; color: %1;").arg(ui::hex(colours::grey700)), content);
  text->setObjectName(QStringLiteral("dialogText"));
  text->setWordWrap(true);
  column->addWidget(text);
  column->addSpacing(24);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("dialogCancel"));
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { ui::closeDialogCancelled(content); });
  buttons->addWidget(cancel);
  auto* ok = ui::makeButton(QStringLiteral("Delete Forever"), ui::ButtonVariant::Danger, content);
  ok->setObjectName(QStringLiteral("dialogConfirm"));
  QObject::connect(ok, &QPushButton::clicked, content, [content] { ui::closeDialogConfirmed(content); });
  buttons->addWidget(ok);
  column->addLayout(buttons);
  ui::setFormKeys(content, ok, cancel);  // Ctrl+Enter deletes, as the button does
  return content;
}

// A card: 14 pixels inside above and below, the tile (44) beside the name and the date line, 12
// pixels, the reason when the entry offers nothing (two lines), 12 pixels, the buttons (40).
// 12 pixels between cards.
constexpr int kGap = 12;
constexpr int kButtons = 40;
constexpr int kReason = 2 * 16;
constexpr int kPlain = 14 + 44 + 12 + kButtons + 14;


// The two buttons of equal width along the card's bottom, 10 pixels apart.
QRect actionRect(const QRect& item, int index) {
  const int bottom = item.bottom() - kGap - 14;
  const int width = (item.width() - 32 - 10) / 2;
  return QRect(item.left() + 16 + index * (width + 10), bottom + 1 - kButtons, width, kButtons);
}

// Paints an entry's card from its fields, made for the cards on screen only.
class BinCardDelegate : public QStyledItemDelegate {
public:
  BinCardDelegate(int tab, const RecycleBinScreen* screen, QObject* parent)
      : QStyledItemDelegate(parent), tab_(tab), screen_(screen) {}
  std::optional<QString> refusal(const RecordSet& set, size_t record) const {
    return recycle_bin_ui::entryRefusal(set, record, screen_->isRepeated(tab_, record));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    const bool reason = model && refusal(*model->records(), model->recordAt(index.row()));
    return {option.rect.width(), kPlain + (reason ? kReason + 12 : 0) + kGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const RecordSet& set = *model->records();
    const size_t record = model->recordAt(index.row());
    const int row = index.row();
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), option.rect.height() - kGap);
    ui::paintCard(p, card, 14, view->keyboardOnRow(row));

    // The type's glyph on a light red tile; the name, and the deletion date under a clock.
    const QRect tile(card.left() + 16, card.top() + 14, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(colours::red100);
    p.drawRoundedRect(QRectF(tile), 10, 10);
    ui::paintGlyph(p, QPoint(tile.left() + 11, tile.top() + 11), binIcon(tab_), kBinRed, 22);
    const int left = tile.right() + 1 + 14;
    const int width = std::max(0, card.right() - 16 - left);
    ui::paintElided(p, QRect(left, tile.top() + 1, width, 20), recycle_bin_ui::entryName(set, record), ui::fontPx(15, 700),
                    colours::grey900);
    ui::paintGlyph(p, QPoint(left, tile.top() + 27), QStringLiteral("schedule"), colours::grey400, 14);
    ui::paintElided(p, QRect(left + 20, tile.top() + 25, std::max(0, width - 20), 18), recycle_bin_ui::deletedLine(set, record),
                    ui::fontPx(12), colours::grey500);

    // Why an entry without a usable id offers nothing.
    const std::optional<QString> refused = refusal(set, record);
    if (refused) {
      ui::paintWrapped(p, QRect(card.left() + 16, tile.bottom() + 1 + 12, card.width() - 32, kReason), *refused,
                       ui::fontPx(12), colours::materialRed600, 2);
    }

    // "Restore" outlined in green and "Delete Forever" outlined in red.
    const QList<ui::RowAction> actions = view->actionsOf(row);
    const auto hovered = view->hoveredAction();
    for (int i = 0; i < actions.size(); ++i) {
      const ui::RowAction& a = actions[i];
      ui::LabelButtonLook look;
      look.colour = a.colour;
      look.border = a.colour;
      look.borderWidth = 1.5;
      look.radius = 10;
      look.glyphPx = 18;
      look.font = ui::fontPx(13, 600);
      const QString label = a.id == RecycleBinScreen::kRestoreAction ? QStringLiteral("Restore") : QStringLiteral("Delete Forever");
      ui::paintLabelButton(p, actionRect(option.rect, i), a.icon, label, look, hovered == std::make_pair(row, a.id),
                           view->keyboardOnAction(row, a.id), a.enabled);
    }
    p.restore();
  }

private:
  int tab_;
  const RecycleBinScreen* screen_;
};

}  // namespace bin_cards

RecycleBinScreen::RecycleBinScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RecycleBinScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("Recycle Bin"), true, this));

  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(QStringLiteral("recycleTabs"));
  // The tabs themselves take the keyboard; the box around them is no stop of its own, which
  // would be read as a nameless control. (Qt passes the box's policy on to the tabs: they keep
  // theirs.)
  const Qt::FocusPolicy tabsPolicy = tabWidget_->tabBar()->focusPolicy();
  tabWidget_->setFocusPolicy(Qt::NoFocus);
  tabWidget_->tabBar()->setFocusPolicy(tabsPolicy);
  tabWidget_->setDocumentMode(true);
  tabWidget_->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 12px 28px; font-size: 14px; font-weight: 600; color: %1; "
      "border: none; border-bottom: 3px solid transparent; background: white; } "
      "QTabBar::tab:selected { color: %2; border-bottom: 3px solid %3; } "
      "QTabWidget::pane { border: none; }").arg(ui::hex(colours::grey500), ui::hex(colours::indigo600), ui::hex(colours::indigo600)));
  for (int tab = 0; tab < 2; ++tab) {
    tabWidget_->addTab(buildTab(tab), ui::icon(bin_cards::binIcon(tab), colours::grey500, 18), QString());
    showCount(tab);
  }
  column->addWidget(tabWidget_, 1);

  // Both lists load at once; each tab fills when its own reply arrives.
  for (TabState& t : tabs_) t.pane->startLoading();
}

namespace {

// A tab's list: its title counts the entries after each load and search.
class BinTab : public ui::ListPage {
public:
  BinTab(const Setup& setup, std::function<void()> shown) : ui::ListPage(setup), shown_(std::move(shown)) {}

protected:
  void showSummary(const RecordSet&, int) override { shown_(); }

private:
  std::function<void()> shown_;
};

}  // namespace

ui::ListPage* RecycleBinScreen::buildTab(int tab) {
  TabState& t = tabs_[size_t(tab)];
  const QString type = typeAt(tab);
  t.pane = new BinTab({.name = type + QStringLiteral("Tab"),
                       .body = {.loadingName = type + QStringLiteral("Loading"),
                                .contentName = QStringLiteral("binColumn"),
                                .margins = QMargins(24, 20, 24, 0)},
                       // The list keeps its own room under the last card.
                       .room = ui::ListPage::Room::None},
                      [this, tab] { showCount(tab); });
  ui::ListPage* pane = t.pane;

  auto* errorView = new QWidget();
  errorView->setObjectName(type + QStringLiteral("Error"));
  QLabel* errorText = nullptr;
  {
    auto* v = new QVBoxLayout(errorView);
    v->addStretch(1);
    errorText = ui::plainLabel(QString(), QStringLiteral("font-size: 15px; color: %1;").arg(ui::hex(colours::materialRed600)), errorView);
    errorText->setObjectName(type + QStringLiteral("ErrorText"));
    errorText->setAlignment(Qt::AlignCenter);
    errorText->setWordWrap(true);
    v->addWidget(errorText);
    v->addSpacing(16);
    auto* retry = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Raised, errorView);
    retry->setObjectName(type + QStringLiteral("Retry"));
    connect(retry, &QPushButton::clicked, this, [this, tab] { spawn(loadType(tab), QStringLiteral("recycle bin")); });
    v->addWidget(retry, 0, Qt::AlignHCenter);
    v->addStretch(1);
  }
  pane->setFailureView(errorView, errorText);

  // No entries: a view of its own, which cannot be pulled.
  auto* emptyView = new QWidget();
  emptyView->setObjectName(type + QStringLiteral("Empty"));
  {
    auto* v = new QVBoxLayout(emptyView);
    v->addStretch(1);
    auto* glyph = new QLabel(emptyView);
    glyph->setPixmap(ui::iconPixmap(QStringLiteral("delete_outline"), colours::grey400, 48));
    glyph->setAlignment(Qt::AlignCenter);
    v->addWidget(glyph);
    v->addSpacing(12);
    auto* title = ui::plainLabel(QStringLiteral("Recycle bin is empty"),
                                 QStringLiteral("font-size: 17px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey700)), emptyView);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addStretch(1);
  }
  pane->setEmptyPage(emptyView);

  // A card that says why it offers nothing is taller: the rows are laid out a batch at a time.
  ui::RecordListView* list = pane->addList(
      {.name = type + QStringLiteral("List"),
       .accessibleName = tab == 0 ? QStringLiteral("Deleted items") : QStringLiteral("Deleted rentals"),
       .describe = [this, tab](const RecordSet& set,
                               size_t record) { return recycle_bin_ui::entrySaid(set, record, isRepeated(tab, record)); },
       .delegate = new bin_cards::BinCardDelegate(tab, this, nullptr),
       .layout = ui::ListPage::Layout::VaryingColumn});
  list->setRowActions(
      [this, tab](int row) {
        const TabState& t = tabs_[size_t(tab)];
        const RecordSet& set = *t.pane->listModel()->records();
        const size_t record = t.pane->listModel()->recordAt(row);
        const QString name = recycle_bin_ui::entryName(set, record);
        const std::optional<QString> refusal = recycle_bin_ui::entryRefusal(set, record, isRepeated(tab, record));
        const bool on = !refusal && t.busy.count(std::string(set.rawJson(record))) == 0;
        return QList<ui::RowAction>{
            {kRestoreAction, QStringLiteral("restore"), bin_cards::kBinGreen, QStringLiteral("Restore ") + name,
             refusal.value_or(QStringLiteral("Restore")), on},
            {kDeleteForeverAction, QStringLiteral("delete_forever"), bin_cards::kBinRed,
             QStringLiteral("Delete Forever ") + name, refusal.value_or(QStringLiteral("Delete Forever")), on}};
      },
      [](const QRect& item, int, int index) { return bin_cards::actionRect(item, index); });
  list->setBottomRoom(24);
  pane->onRowAction([this, tab](const Records& records, size_t record, int action) {
    spawn(runCardAction(tab, records->json(record), std::string(records->rawJson(record)), action == kDeleteForeverAction),
          action == kDeleteForeverAction ? QStringLiteral("recycle bin delete") : QStringLiteral("recycle bin restore"));
  });
  pane->enablePullToRefresh();
  pane->setFetch([this, tab] { return fetchEntries(tab); }, QStringLiteral("recycle bin ") + type);
  connect(pane, &ui::ListPage::loadFinished, this, [this, tab] { Q_EMIT typeLoaded(tab); });
  return pane;
}

QCoro::Task<Records> RecycleBinScreen::fetchEntries(int tab) {
  QPointer<RecycleBinScreen> self(this);
  auto fetching = ApiService::fetchRecycleBin(typeAt(tab), recycle_bin_ui::entryFields());
  Records entries = co_await fetching;
  // Worked out once per load, for the cards about to be shown.
  if (self) {
    tabs_[size_t(tab)].repeated = recycle_bin_ui::repeatedIds(*entries);
    tabs_[size_t(tab)].repeatedOf = entries;
  }
  co_return entries;
}

void RecycleBinScreen::showCount(int tab) {
  const qsizetype count = qsizetype(entries(tab)->size());
  tabWidget_->setTabText(tab, (tab == 0 ? QStringLiteral("Items (%1)") : QStringLiteral("Rentals (%1)")).arg(count));
}

const Records& RecycleBinScreen::entries(int tab) const { return tabs_[size_t(tab)].pane->records(); }
bool RecycleBinScreen::isLoading(int tab) const { return tabs_[size_t(tab)].pane->isLoading(); }
const std::optional<QString>& RecycleBinScreen::error(int tab) const { return tabs_[size_t(tab)].pane->error(); }
ui::RecordListView* RecycleBinScreen::listView(int tab) const { return tabs_[size_t(tab)].pane->listView(); }

// A card's buttons are off from the press until its request has ended.
QCoro::Task<> RecycleBinScreen::runCardAction(int tab, Json entry, std::string key, bool purge) {
  TabState& t = tabs_[size_t(tab)];
  if (!t.busy.insert(key).second) co_return;
  QPointer<RecycleBinScreen> self(this);
  t.pane->listView()->viewport()->update();
  std::exception_ptr failure;
  try {
    if (purge) {
      auto deleting = forceDelete(tab, std::move(entry));
      co_await deleting;
    } else {
      auto restoring = restore(tab, std::move(entry));
      co_await restoring;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    t.busy.erase(key);
    t.pane->listView()->viewport()->update();
  }
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> RecycleBinScreen::loadType(int tab) { return tabs_[size_t(tab)].pane->load(); }

bool RecycleBinScreen::isRepeated(int tab, size_t record) const {
  const TabState& t = tabs_[size_t(tab)];
  // Only for the set it was worked out for (an older load's end may have worked it out last).
  if (!sameList(t.repeatedOf, t.pane->listModel()->records())) return false;
  return record < t.repeated.size() && t.repeated[record];
}

std::optional<qint64> RecycleBinScreen::recordOf(int tab, const Json& entry) const {
  const std::optional<qint64> id = recycle_bin_ui::entryId(entry);
  if (!id) return std::nullopt;
  // An entry that repeats the id of an entry before it names no record.
  const RecordSet& set = *entries(tab);
  for (size_t r = 0; r < set.size(); ++r) {
    if (recycle_bin_ui::entryId(set, r) == id) return set.json(r) == entry ? id : std::nullopt;
  }
  return id;
}

QCoro::Task<> RecycleBinScreen::restore(int tab, Json entry) {
  QPointer<RecycleBinScreen> self(this);
  const std::optional<qint64> id = recordOf(tab, entry);
  if (!id) co_return;
  try {
    auto restoring = ApiService::restoreRecycleBin(typeAt(tab), *id);
    co_await restoring;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Restored"));
    spawn(loadType(tab), QStringLiteral("recycle bin"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed600});
  }
  Q_EMIT actionFinished(tab);
}

QCoro::Task<> RecycleBinScreen::forceDelete(int tab, Json entry) {
  QPointer<RecycleBinScreen> self(this);
  const std::optional<qint64> id = recordOf(tab, entry);
  if (!id) co_return;
  const QString name = recycle_bin_ui::entryName(entry);
  auto checkingPin = PinHelper::requirePin(this, QStringLiteral("delete"),
                                          QStringLiteral("Enter your PIN to delete this forever"),
                                          QStringLiteral("Delete Forever"));
  const bool allowed = co_await checkingPin;
  if (!self) co_return;
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!allowed || !nav) {
    Q_EMIT actionFinished(tab);
    co_return;
  }
  auto showing = nav->showDialog(bin_cards::binConfirmDialog(name), {.maxWidth = 420});
  const QVariant answer = co_await showing;
  if (!self) co_return;
  if (!ui::isConfirmed(answer)) {
    Q_EMIT actionFinished(tab);
    co_return;
  }
  try {
    auto deleting = ApiService::forceDeleteRecycleBin(typeAt(tab), *id);
    co_await deleting;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Permanently deleted"), {.background = colours::red500});
    spawn(loadType(tab), QStringLiteral("recycle bin"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed600});
  }
  Q_EMIT actionFinished(tab);
}
