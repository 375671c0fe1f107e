/*
 * Lists the changes the server refused and lets the user send one again or drop it. The
 * constructor builds a stack with a loading, an empty, an error and a list page and starts load(),
 * which asks the sync manager for the refused operations and switches to the page that fits. The
 * buttons on a card start retry() or discard(); these share one busy flag, tell the result in a
 * notice and load again so that the cards match what is still refused. The screen can be destroyed
 * during a wait, so the coroutines check a QPointer before they touch members again.
 */
#include "screens/dashboard/refused_changes_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/spawn.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/app_keys.h"
#include "ui/confirm_dialog.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/state_views.h"

namespace {

// Gives the singular used in the discard texts; an entity not listed here becomes "record", so the
// sentence still reads well.
QString recordWord(const QString& entity) {
  if (entity == QLatin1String("items")) return QStringLiteral("item");
  if (entity == QLatin1String("customers")) return QStringLiteral("customer");
  if (entity == QLatin1String("rentals")) return QStringLiteral("rental");
  return QStringLiteral("record");
}

}  // namespace

RefusedChangesScreen::RefusedChangesScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RefusedChangesScreen"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ui::AppBar(QStringLiteral("Refused Changes"), true, this));

  stack_ = new QStackedWidget(this);
  // Must stay the first page added: load() selects it by index 0, while the other pages are
  // selected by pointer.
  stack_->addWidget(new ui::LoadingView(stack_));
  empty_ = new ui::EmptyView(QStringLiteral("sync_alt"), QStringLiteral("No refused changes"),
                             QStringLiteral("Every change made here has reached the server or waits for the next sync."),
                             stack_);
  empty_->setObjectName(QStringLiteral("refusedEmpty"));
  stack_->addWidget(empty_);
  // Starts with no text, because load() fills in the message of each failure. The page's action
  // simply loads again.
  error_ = new ui::ErrorView(QString(), [this] { spawn(load(), QStringLiteral("refused changes")); }, stack_);
  error_->setObjectName(QStringLiteral("refusedError"));
  stack_->addWidget(error_);

  auto* scroll = new QScrollArea(stack_);
  scroll->setObjectName(QStringLiteral("refusedList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  listPage_ = new QWidget(scroll);
  listPage_->setObjectName(QStringLiteral("refusedListPage"));
  // The selector keeps the transparent background to this page; a rule without it would pass down
  // to the cards and labels inside.
  listPage_->setStyleSheet(QStringLiteral("#refusedListPage { background: transparent; }"));
  auto* listColumn = new QVBoxLayout(listPage_);
  listColumn->setContentsMargins(24, 20, 24, 24);
  listColumn->setSpacing(12);
  auto* intro = new QLabel(listPage_);
  intro->setTextFormat(Qt::PlainText);
  intro->setWordWrap(true);
  intro->setText(QStringLiteral("The server refused these changes made on this device; they are not sent again "
                                "by themselves. Retry sends one again; Discard drops it and reads the record "
                                "again from the server."));
  intro->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey600)));
  listColumn->addWidget(intro);
  // The cards have a layout of their own so that redraw() can empty it without touching the
  // introduction above or the stretch below.
  cards_ = new QVBoxLayout();
  cards_->setSpacing(12);
  listColumn->addLayout(cards_);
  listColumn->addStretch(1);
  scroll->setWidget(listPage_);
  stack_->addWidget(scroll);
  list_ = scroll;
  column->addWidget(stack_, 1);

  // Comes last because load() uses the stack at once, before its first wait. A constructor cannot
  // wait itself, so the task is handed to spawn().
  spawn(load(), QStringLiteral("refused changes"));
}

QCoro::Task<> RefusedChangesScreen::load() {
  // Becomes null when the screen is destroyed. The results below are kept in locals for the same
  // reason: members may only be written after the check that follows the wait.
  QPointer<RefusedChangesScreen> self(this);
  stack_->setCurrentIndex(0);
  std::optional<QString> failure;
  QList<SyncManager::RefusedOperation> changes;
  try {
    auto reading = SyncManager::instance().refusedOperations();
    changes = co_await reading;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  if (failure) {
    // The cast holds because the constructor creates error_ as an ErrorView.
    static_cast<ui::ErrorView*>(error_)->setText(*failure);
    stack_->setCurrentWidget(error_);
  } else {
    changes_ = std::move(changes);
    redraw();
  }
  // Sent after a failure as well as after a success, so a listener learns that loading has ended
  // and not that it worked.
  Q_EMIT loaded();
}

void RefusedChangesScreen::redraw() {
  // Taking an item out of a layout leaves its widget alive as a child of the page, so both are
  // deleted; otherwise old cards would stay visible under the new ones.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const auto& change : changes_) cards_->addWidget(makeCard(change));
  stack_->setCurrentWidget(changes_.isEmpty() ? empty_ : list_);
}

QWidget* RefusedChangesScreen::makeCard(const SyncManager::RefusedOperation& change) {
  auto* card = new QFrame(listPage_);
  card->setObjectName(QStringLiteral("refusedChange"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#refusedChange { background: white; border-radius: 12px; "
                                     "border: 1px solid %1; }").arg(ui::hex(colours::red200)));
  card->setAccessibleName(change.text());
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 14, 16, 14);
  row->setSpacing(12);
  auto* text = new QLabel(card);
  text->setObjectName(QStringLiteral("refusedChangeText"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  // Lets the user select the server's message and copy it.
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setText(change.text());
  text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; border: none;").arg(ui::hex(colours::grey900)));
  row->addWidget(text, 1);
  auto* retryButton = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Outlined, card);
  retryButton->setObjectName(QStringLiteral("refusedRetry"));
  // Each card's buttons have the same labels, so the description tells assistive technology which
  // change they act on.
  retryButton->setAccessibleDescription(change.text());
  auto* discardButton = ui::makeButton(QStringLiteral("Discard"), ui::ButtonVariant::Danger, card);
  discardButton->setObjectName(QStringLiteral("refusedDiscard"));
  discardButton->setAccessibleDescription(change.text());
  // The handlers keep the id and not the reference, because load() replaces the list that the
  // reference points into.
  const qint64 id = change.id;
  connect(retryButton, &QPushButton::clicked, this, [this, id] { spawn(retry(id), QStringLiteral("refused retry")); });
  connect(discardButton, &QPushButton::clicked, this,
          [this, id] { spawn(discard(id), QStringLiteral("refused discard")); });
  row->addWidget(retryButton, 0, Qt::AlignVCenter);
  row->addWidget(discardButton, 0, Qt::AlignVCenter);
  return card;
}

QCoro::Task<> RefusedChangesScreen::retry(qint64 entryId) {
  if (busy_) co_return;  // one action at a time: a second press sends nothing
  QPointer<RefusedChangesScreen> self(this);
  busy_ = true;
  stack_->setEnabled(false);  // the way back stays open
  std::optional<QString> failure;
  // Only a starting value; it is read below only when the call did not throw.
  SyncManager::RetryOutcome outcome = SyncManager::RetryOutcome::Gone;
  try {
    auto retrying = SyncManager::instance().retryRefused(entryId);
    outcome = co_await retrying;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  // Checked before the flag and the stack are reset, as both belong to a screen that may be gone.
  if (!self) co_return;
  busy_ = false;
  stack_->setEnabled(true);
  // An exception, an accepted change and a waiting one each get a notice. Other outcomes, Gone
  // among them, show none here and leave it to the reload to show what is still listed.
  if (failure) {
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + *failure, {.background = colours::materialRed600});
  } else if (outcome == SyncManager::RetryOutcome::Accepted) {
    ui::notify(ui::Notice::Success, QStringLiteral("The server accepted the change"), {.background = colours::emerald600});
  } else if (outcome == SyncManager::RetryOutcome::Waiting) {
    ui::notify(ui::Notice::Warning, QStringLiteral("The change will be sent with the next sync"));
  }
  // Refused again: the sync pass has said so, and the change stays listed with the new message.
  auto reloading = load();
  // Loads again after a failure too, and waits for it, so whoever receives actionFinished finds
  // the list up to date.
  co_await reloading;
  if (self) Q_EMIT actionFinished();
}

QCoro::Task<> RefusedChangesScreen::discard(qint64 entryId) {
  if (busy_) co_return;
  QPointer<RefusedChangesScreen> self(this);
  QString described;
  QString word = QStringLiteral("record");
  // Copies the text and the word before any wait, since the list may be replaced later. If the id
  // is not found, the dialog shows no description and says "record".
  for (const auto& change : changes_) {
    if (change.id != entryId) continue;
    described = change.text();
    word = recordWord(change.entity);
  }
  // Set before the question is asked, so a second press while the dialog is open cannot open
  // another one.
  busy_ = true;
  // The word is filled into the fixed sentence only, before it is joined to the description, so a
  // "%1" inside the change's own text stays as it is.
  auto asking = ui::showConfirmDialog(
      this, {.title = QStringLiteral("Discard Change?"),
             .text = described + QStringLiteral("\n\nThe change will be dropped and the %1 read again from the server.")
                                     .arg(word),
             .confirmLabel = QStringLiteral("Discard"),
             .name = QStringLiteral("discardChangeDialog"),
             .routeName = QStringLiteral("discard_change_dialog")});
  const bool confirmed = co_await asking;
  if (!self) co_return;
  // Nothing has changed after a refusal, so there is no reload, but the flag must be cleared or
  // both buttons would stay dead.
  if (!confirmed) {
    busy_ = false;
    Q_EMIT actionFinished();
    co_return;
  }
  stack_->setEnabled(false);  // the way back stays open
  std::optional<QString> failure;
  QString problem;
  try {
    auto discarding = SyncManager::instance().discardRefused(entryId);
    // There are two kinds of trouble: an exception means the discard itself failed, while a
    // returned text means the change is dropped but its record could not be read again.
    problem = co_await discarding;
  } catch (const std::exception& e) {
    failure = userText(e);
  }
  if (!self) co_return;
  busy_ = false;
  stack_->setEnabled(true);
  if (failure) {
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + *failure, {.background = colours::materialRed600});
  } else if (!problem.isEmpty()) {
    // Passing both values in one arg() call fills them in a single pass, so a "%" sequence in the
    // problem text is not taken for a placeholder.
    ui::notify(ui::Notice::Warning, QStringLiteral("Change discarded; the %1 could not be read again: %2").arg(word, problem), {.durationMs = 5000});
  } else {
    ui::notify(ui::Notice::Success, QStringLiteral("Change discarded"), {.background = colours::emerald600});
  }
  auto reloading = load();
  co_await reloading;
  if (self) Q_EMIT actionFinished();
}

QCoro::Task<> showRefusedChanges(QWidget* context) {
  ui::Navigator* nav = ui::navigatorFor(context);
  // Checked before the page is created, so without a navigator nothing is built that would have no
  // owner.
  if (!nav) co_return;
  auto pushing = nav->pushPage(new RefusedChangesScreen());
  co_await pushing;
}
