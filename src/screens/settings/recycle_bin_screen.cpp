#include "screens/settings/recycle_bin_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/app_keys.h"
#include "app/pin_helper.h"
#include "core/app_error.h"
#include "core/formats.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/screen_helpers.h"
#include "ui/state_views.h"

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
  const auto refused = [&id](const char* why) {
    QString shown = json_read::textForm(id);
    if (shown.size() > 40) shown = shown.left(40) + QStringLiteral("...");
    return IdReading{std::nullopt, QStringLiteral("Cannot be restored or deleted: its id %1 %2").arg(shown, QLatin1String(why))};
  };
  if (id.is_null()) return {std::nullopt, QStringLiteral("Cannot be restored or deleted: this entry has no id")};
  if (id.is_number_unsigned()) {
    const auto v = id.get<std::uint64_t>();
    if (v > std::uint64_t(std::numeric_limits<qint64>::max())) return refused("is too large");
    return {qint64(v), {}};
  }
  if (id.is_number_integer()) return {id.get<qint64>(), {}};
  if (id.is_number_float()) {
    const double v = id.get<double>();
    if (v != std::trunc(v)) return refused("is not a whole number");
    // Beyond 2^53 a double no longer tells neighbouring ids apart.
    if (std::abs(v) > 9007199254740992.0) return refused("is too large");
    return {qint64(v), {}};
  }
  return refused("is not a number");
}

}  // namespace

std::optional<qint64> entryId(const Json& entry) { return readEntryId(entry).id; }

std::optional<QString> entryRefusal(const Json& entry) {
  IdReading reading = readEntryId(entry);
  if (reading.id) return std::nullopt;
  return std::move(reading.refusal);
}

}  // namespace recycle_bin_ui

namespace {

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
                               QStringLiteral("font-size: 20px; font-weight: bold; color: #111827;"), content);
  title->setObjectName(QStringLiteral("dialogTitle"));
  column->addWidget(title);
  column->addSpacing(16);
  auto* text = ui::plainLabel(QStringLiteral("Delete \"%1\" forever? This cannot be undone.").arg(name),
                              QStringLiteral("font-size: 14px; color: #374151;"), content);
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
  return content;
}

QPushButton* binOutlinedButton(const QString& text, const QString& glyph, const QColor& colour, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setIcon(ui::icon(glyph, colour, 18));
  b->setIconSize(QSize(18, 18));
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(40);
  b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1.5px solid %1; "
                                  "border-radius: 10px; padding: 8px 12px; font-size: 13px; font-weight: 600; } "
                                  "QPushButton:hover { background: %2; } "
                                  "QPushButton:disabled { color: #9CA3AF; border-color: #D1D5DB; }")
                       .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 20).name(QColor::HexArgb)));
  return b;
}

}  // namespace

RecycleBinScreen::RecycleBinScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RecycleBinScreen"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("RecycleBinScreen { background-color: #F4F6FA; }"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("Recycle Bin"), true, this));

  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName(QStringLiteral("recycleTabs"));
  tabWidget_->setDocumentMode(true);
  tabWidget_->setStyleSheet(QStringLiteral(
      "QTabBar::tab { padding: 12px 28px; font-size: 14px; font-weight: 600; color: #6B7280; "
      "border: none; border-bottom: 3px solid transparent; background: white; } "
      "QTabBar::tab:selected { color: #4F46E5; border-bottom: 3px solid #4F46E5; } "
      "QTabWidget::pane { border: none; }"));
  for (int tab = 0; tab < 2; ++tab) {
    tabWidget_->addTab(buildTab(tab), ui::icon(binIcon(tab), colours::grey500, 18), QString());
    redraw(tab);
  }
  column->addWidget(tabWidget_, 1);

  // Both lists load at once; each tab fills when its own reply arrives.
  spawn(loadType(0), QStringLiteral("recycle bin items"));
  spawn(loadType(1), QStringLiteral("recycle bin rentals"));
}

QWidget* RecycleBinScreen::buildTab(int tab) {
  TabState& t = tabs_[size_t(tab)];
  const QString type = typeAt(tab);
  t.stack = new QStackedWidget();
  t.stack->setObjectName(type + QStringLiteral("Tab"));

  t.loadingView = new ui::LoadingView(t.stack);
  t.loadingView->setObjectName(type + QStringLiteral("Loading"));
  t.stack->addWidget(t.loadingView);

  t.errorView = new QWidget(t.stack);
  t.errorView->setObjectName(type + QStringLiteral("Error"));
  {
    auto* v = new QVBoxLayout(t.errorView);
    v->addStretch(1);
    t.errorText = ui::plainLabel(QString(), QStringLiteral("font-size: 15px; color: #E53935;"), t.errorView);
    t.errorText->setObjectName(type + QStringLiteral("ErrorText"));
    t.errorText->setAlignment(Qt::AlignCenter);
    t.errorText->setWordWrap(true);
    v->addWidget(t.errorText);
    v->addSpacing(16);
    auto* retry = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Raised, t.errorView);
    retry->setObjectName(type + QStringLiteral("Retry"));
    connect(retry, &QPushButton::clicked, this, [this, tab] { spawn(loadType(tab), QStringLiteral("recycle bin")); });
    v->addWidget(retry, 0, Qt::AlignHCenter);
    v->addStretch(1);
  }
  t.stack->addWidget(t.errorView);

  t.emptyView = new QWidget(t.stack);
  t.emptyView->setObjectName(type + QStringLiteral("Empty"));
  {
    auto* v = new QVBoxLayout(t.emptyView);
    v->addStretch(1);
    auto* glyph = new QLabel(t.emptyView);
    glyph->setPixmap(ui::iconPixmap(QStringLiteral("delete_outline"), colours::grey400, 48));
    glyph->setAlignment(Qt::AlignCenter);
    v->addWidget(glyph);
    v->addSpacing(12);
    auto* title = ui::plainLabel(QStringLiteral("Recycle bin is empty"),
                                 QStringLiteral("font-size: 17px; font-weight: bold; color: #374151;"), t.emptyView);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addStretch(1);
  }
  t.stack->addWidget(t.emptyView);

  t.list = new QScrollArea(t.stack);
  t.list->setObjectName(type + QStringLiteral("List"));
  t.list->setWidgetResizable(true);
  t.list->setFrameShape(QFrame::NoFrame);
  auto* listColumn = new QWidget();
  listColumn->setObjectName(QStringLiteral("binColumn"));
  listColumn->setStyleSheet(QStringLiteral("#binColumn { background-color: #F4F6FA; }"));
  t.cards = new QVBoxLayout(listColumn);
  t.cards->setContentsMargins(24, 20, 24, 24);
  t.cards->setSpacing(12);
  t.cards->addStretch(1);
  t.list->setWidget(listColumn);
  new ui::PullToRefresh(t.list, [this, tab] { return loadType(tab); });
  t.stack->addWidget(t.list);
  return t.stack;
}

void RecycleBinScreen::redraw(int tab) {
  TabState& t = tabs_[size_t(tab)];
  const qsizetype count = t.entries.is_array() ? qsizetype(t.entries.size()) : 0;
  tabWidget_->setTabText(tab, (tab == 0 ? QStringLiteral("Items (%1)") : QStringLiteral("Rentals (%1)")).arg(count));
  if (t.loading) {
    t.stack->setCurrentWidget(t.loadingView);
  } else if (t.error) {
    t.errorText->setText(*t.error);
    t.stack->setCurrentWidget(t.errorView);
  } else if (count == 0) {
    t.stack->setCurrentWidget(t.emptyView);
  } else {
    t.stack->setCurrentWidget(t.list);
  }
}

void RecycleBinScreen::rebuildCards(int tab) {
  TabState& t = tabs_[size_t(tab)];
  while (t.cards->count() > 1) {
    QLayoutItem* item = t.cards->takeAt(0);
    if (QWidget* gone = item->widget()) {
      gone->hide();
      gone->setParent(nullptr);
      gone->deleteLater();
    }
    delete item;
  }
  if (!t.entries.is_array()) return;
  int i = 0;
  for (const Json& entry : t.entries) t.cards->insertWidget(i++, makeCard(tab, entry));
}

QWidget* RecycleBinScreen::makeCard(int tab, const Json& entry) {
  const QString name = recycle_bin_ui::entryName(entry);
  const QString deleted = QStringLiteral("Deleted ") + recycle_bin_ui::formatDeletedAt(json_read::textOf(entry, "deleted_at"));
  auto* card = ui::whiteCard(QStringLiteral("binCard"), 14, nullptr);
  card->setAccessibleName(name + QStringLiteral(", ") + deleted);
  auto* v = new QVBoxLayout(card);
  v->setContentsMargins(16, 14, 16, 14);
  v->setSpacing(12);

  auto* top = new QHBoxLayout();
  top->setSpacing(14);
  auto* tile = new QLabel(card);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  tile->setPixmap(ui::iconPixmap(binIcon(tab), kBinRed, 22));
  tile->setStyleSheet(QStringLiteral("background-color: #FEE2E2; border-radius: 10px;"));
  top->addWidget(tile);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* nameLabel = new ui::ElidedLabel(name, card);
  nameLabel->setObjectName(QStringLiteral("binName"));
  nameLabel->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: bold; color: #111827;"));
  texts->addWidget(nameLabel);
  auto* when = new QHBoxLayout();
  when->setSpacing(6);
  auto* clock = new QLabel(card);
  clock->setPixmap(ui::iconPixmap(QStringLiteral("schedule"), colours::grey400, 14));
  when->addWidget(clock);
  auto* deletedLabel = ui::plainLabel(deleted, QStringLiteral("font-size: 12px; color: #6B7280;"), card);
  deletedLabel->setObjectName(QStringLiteral("binDeleted"));
  when->addWidget(deletedLabel, 1);
  texts->addLayout(when);
  top->addLayout(texts, 1);
  v->addLayout(top);

  // An entry whose id names no record offers nothing to do, and says why.
  const std::optional<QString> refusal = recycle_bin_ui::entryRefusal(entry);
  if (refusal) {
    auto* why = ui::plainLabel(*refusal, QStringLiteral("font-size: 12px; color: #E53935;"), card);
    why->setObjectName(QStringLiteral("binRefusal"));
    why->setWordWrap(true);
    v->addWidget(why);
    card->setAccessibleName(card->accessibleName() + QStringLiteral(", ") + *refusal);
  }

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(10);
  auto* restore = binOutlinedButton(QStringLiteral("Restore"), QStringLiteral("restore"), kBinGreen, card);
  restore->setObjectName(QStringLiteral("binRestore"));
  auto* purge = binOutlinedButton(QStringLiteral("Delete Forever"), QStringLiteral("delete_forever"), kBinRed, card);
  purge->setObjectName(QStringLiteral("binDeleteForever"));
  restore->setAccessibleName(QStringLiteral("Restore ") + name);
  purge->setAccessibleName(QStringLiteral("Delete Forever ") + name);
  buttons->addWidget(restore, 1);
  buttons->addWidget(purge, 1);
  v->addLayout(buttons);

  if (refusal) {
    restore->setEnabled(false);
    purge->setEnabled(false);
    restore->setToolTip(*refusal);
    purge->setToolTip(*refusal);
  }
  const Json copy = entry;
  QPointer<QWidget> cardRef(card);
  connect(restore, &QPushButton::clicked, this, [this, tab, copy, cardRef] {
    spawn(runCardAction(tab, copy, cardRef, false), QStringLiteral("recycle bin restore"));
  });
  connect(purge, &QPushButton::clicked, this, [this, tab, copy, cardRef] {
    spawn(runCardAction(tab, copy, cardRef, true), QStringLiteral("recycle bin delete"));
  });
  return card;
}

// A card's buttons are off from the press until its request has ended.
QCoro::Task<> RecycleBinScreen::runCardAction(int tab, Json entry, QWidget* cardWidget, bool purge) {
  QPointer<QWidget> card(cardWidget);
  QPointer<RecycleBinScreen> self(this);
  const bool usable = recycle_bin_ui::entryId(entry).has_value();
  const auto setButtons = [&card, usable](bool on) {
    if (!card) return;
    for (auto* b : card->findChildren<QPushButton*>()) b->setEnabled(on && usable);
  };
  setButtons(false);
  if (purge) {
    auto deleting = forceDelete(tab, std::move(entry));
    co_await deleting;
  } else {
    auto restoring = restore(tab, std::move(entry));
    co_await restoring;
  }
  if (self) setButtons(true);
}

QCoro::Task<> RecycleBinScreen::loadType(int tab) {
  QPointer<RecycleBinScreen> self(this);
  TabState& t = tabs_[size_t(tab)];
  t.loading = true;
  t.error.reset();
  redraw(tab);
  try {
    auto fetching = ApiService::fetchRecycleBin(typeAt(tab));
    Json entries = co_await fetching;
    if (!self) co_return;
    t.entries = std::move(entries);
    t.loading = false;
    rebuildCards(tab);
    redraw(tab);
  } catch (const std::exception& e) {
    if (!self) co_return;
    t.loading = false;
    t.error = userText(e);
    redraw(tab);
  }
  Q_EMIT typeLoaded(tab);
}

QCoro::Task<> RecycleBinScreen::restore(int tab, Json entry) {
  QPointer<RecycleBinScreen> self(this);
  const std::optional<qint64> id = recycle_bin_ui::entryId(entry);
  if (!id) co_return;
  try {
    auto restoring = ApiService::restoreRecycleBin(typeAt(tab), *id);
    co_await restoring;
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Restored"), 4000, kBinGreen);
    spawn(loadType(tab), QStringLiteral("recycle bin"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, colours::materialRed600);
  }
  Q_EMIT actionFinished(tab);
}

QCoro::Task<> RecycleBinScreen::forceDelete(int tab, Json entry) {
  QPointer<RecycleBinScreen> self(this);
  const std::optional<qint64> id = recycle_bin_ui::entryId(entry);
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
  auto showing = nav->showDialog(binConfirmDialog(name), {.maxWidth = 420});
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
    showAppSnackBar(QStringLiteral("Permanently deleted"), 4000, kBinRed);
    spawn(loadType(tab), QStringLiteral("recycle bin"));
  } catch (const std::exception& e) {
    if (!self) co_return;
    showAppSnackBar(QStringLiteral("Error: ") + userText(e), 4000, colours::materialRed600);
  }
  Q_EMIT actionFinished(tab);
}
