#include "screens/settings/users_screen.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/app_keys.h"
#include "core/app_error.h"
#include "core/json_read.h"
#include "core/spawn.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/screen_factory.h"
#include "services/api_service.h"
#include "services/auth_service.h"
#include "services/settings_cache.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/elided_label.h"
#include "ui/field_icons.h"
#include "ui/form_keys.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/painting.h"
#include "ui/record_list.h"
#include "ui/spinner.h"
#include "ui/state_views.h"
#include "ui/symbols.h"
#include "widgets/pin_helper.h"

namespace users_ui {

const RecordFields& memberFields() {
  static const RecordFields fields = {{"id"}, {"name"}, {"email"}};
  return fields;
}

QString shownName(const RecordSet& members, size_t record) {
  return members.text(record, MemberName, QStringLiteral("No name"));
}

QString memberSaid(const RecordSet& members, size_t record) {
  return shownName(members, record) + QStringLiteral(", ") + members.text(record, MemberEmail);
}

QString shownName(const Json& member) {
  const Json& name = json_read::member(member, "name");
  return name.is_null() ? QStringLiteral("No name") : json_read::textForm(name);
}

QString initialOf(const QString& shownName) {
  if (shownName.isEmpty()) return symbols::kUnknownInitial;
  if (shownName.size() > 1 && shownName.at(0).isHighSurrogate() && shownName.at(1).isLowSurrogate()) {
    return shownName.left(2).toUpper();
  }
  return shownName.left(1).toUpper();
}

}  // namespace users_ui

namespace {

const QColor kUsersEditBlue = colours::materialBlue700;

// A confirmation dialog: title, text, "Cancel" (no) and a red confirming button (yes).
QWidget* usersConfirmDialog(const QString& name, const QString& title, const QString& text, const QString& confirm) {
  auto* content = new QWidget();
  content->setObjectName(name);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 20);
  column->setSpacing(0);
  auto* t = ui::plainLabel(title, QStringLiteral("font-size: 20px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey900)), content);
  t->setObjectName(QStringLiteral("dialogTitle"));
  t->setWordWrap(true);
  column->addWidget(t);
  column->addSpacing(16);
  auto* body = ui::plainLabel(text, QStringLiteral("font-size: 14px; color: %1;").arg(ui::hex(colours::grey700)), content);
  body->setObjectName(QStringLiteral("dialogText"));
  body->setWordWrap(true);
  column->addWidget(body);
  column->addSpacing(24);
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("dialogCancel"));
  QObject::connect(cancel, &QPushButton::clicked, content, [content] { ui::closeDialogCancelled(content); });
  buttons->addWidget(cancel);
  auto* ok = ui::makeButton(confirm, ui::ButtonVariant::Danger, content);
  ok->setObjectName(QStringLiteral("dialogConfirm"));
  QObject::connect(ok, &QPushButton::clicked, content, [content] { ui::closeDialogConfirmed(content); });
  buttons->addWidget(ok);
  column->addLayout(buttons);
  ui::setFormKeys(content, ok, cancel);  // Ctrl+Enter confirms, as the button does
  return content;
}

QLineEdit* usersField(const QString& name, const QString& glyph, const QString& placeholder) {
  auto* field = new QLineEdit();
  field->setObjectName(name);
  field->setPlaceholderText(placeholder);
  field->setAccessibleName(placeholder);
  ui::addFieldIcon(field, ui::icon(glyph, colours::grey500, 20), QLineEdit::LeadingPosition, 20);  // decorative
  field->setMinimumHeight(48);
  return field;
}

QLabel* usersFieldLabel(const QString& text, QWidget* parent) {
  return ui::plainLabel(text, QStringLiteral("font-size: 13px; font-weight: 600; color: %1;").arg(ui::hex(colours::grey700)), parent);
}

// The signed-in user's id, when one is stored.
QCoro::Task<std::optional<qint64>> usersSignedInId() {
  try {
    auto loading = AuthService::getUser();
    const Json user = co_await loading;
    co_return json_read::readId(user, "id");
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

// Signs out of this computer after the signed-in account was removed: the stored session and the
// shop's settings go, and the sign-in page becomes the only page.
QCoro::Task<> usersSignOutAfterOwnRemoval(QWidget* context) {
  QPointer<QWidget> ctx(context);
  QPointer<ui::Navigator> navigator(ui::navigatorFor(ctx));
  try {
    auto deleting = AuthService::clearSession();
    co_await deleting;
  } catch (const std::exception& e) {
    qWarning().noquote() << "Sign-out could not clear the stored session:" << errorText(e);
  }
  SettingsCache::instance().clear();
  if (navigator) navigator->replaceAll(std::make_unique<ui::PageRoute>(screens::loginScreen()));
}

// After the signed-in user's own name was changed: the stored session keeps the new name and the
// dashboard frame shows it.
QCoro::Task<> usersTakeOwnName(QString name, QPointer<ui::Navigator> nav) {
  try {
    auto loading = AuthService::getUser();
    Json user = co_await loading;
    const std::optional<QString>& token = AuthService::token();
    if (user.is_object() && token) {
      user["name"] = name.toStdString();
      auto saving = AuthService::saveSession(*token, user);
      co_await saving;
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "The new name could not be stored:" << errorText(e);
  }
  if (!nav) co_return;
  for (ui::Route* route : nav->routes()) {
    if (auto* frame = qobject_cast<DashboardScreen*>(route->content())) {
      frame->state().userName = name;
      frame->redraw();
    }
  }
}

}  // namespace

namespace member_cards {

// A member's card: 72 pixels (the badge, 44, with 14 above and below), 12 between cards.
constexpr int kCard = 72;
constexpr int kGap = 12;
constexpr int kButton = 34;

// The pencil and the bin at the right, centred on the card's height.
QRect actionRect(const QRect& item, int index) {
  const int right = item.right() - 12;
  const int top = item.top() + (kCard - kButton) / 2;
  if (index == 1) return QRect(right + 1 - kButton, top, kButton, kButton);
  return QRect(right + 1 - 2 * kButton - 8, top, kButton, kButton);
}

// Paints a member's card from the record's fields, made for the cards on screen only.
class MemberCardDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kCard + kGap};
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const auto* view = qobject_cast<const ui::RecordListView*>(option.widget);
    const auto* model = qobject_cast<const ui::RecordListModel*>(index.model());
    if (!view || !model) return;
    const RecordSet& set = *model->records();
    const size_t record = model->recordAt(index.row());
    const QString name = users_ui::shownName(set, record);
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), kCard);
    ui::paintCard(p, card, 14, view->keyboardOnRow(index.row()));

    // The initial in a round badge.
    const QRect badge(card.left() + 16, card.top() + 14, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::tintedOver(colours::indigo600, 30.0 / 255));  // opaque over the white card
    p.drawEllipse(badge);
    p.setFont(ui::fontPx(18, 700));
    p.setPen(colours::indigo600);
    p.drawText(badge, Qt::AlignCenter, users_ui::initialOf(name));

    // The name, and the e-mail address under a small mail glyph, each cut to its room.
    const int left = badge.right() + 1 + 14;
    const int width = std::max(0, actionRect(option.rect, 0).left() - 14 - left);
    ui::paintElided(p, QRect(left, card.top() + 14, width, 20), name, ui::fontPx(15, 700), colours::grey900);
    ui::paintGlyph(p, QPoint(left, card.top() + 41), QStringLiteral("email"), colours::grey400, 14);
    ui::paintElided(p, QRect(left + 20, card.top() + 39, std::max(0, width - 20), 18), set.text(record, users_ui::MemberEmail),
                    ui::fontPx(13), colours::grey500);
    view->paintActions(p, option.rect, index.row());
    p.restore();
  }
};

}  // namespace member_cards

// --- UsersScreen ---------------------------------------------------------------------------

UsersScreen::UsersScreen(QWidget* parent)
    : ui::ListPage({.name = QStringLiteral("UsersScreen"),
                    .title = QStringLiteral("Team Members"),
                    .bar = Bar::Back,
                    .body = {.loadingName = QStringLiteral("usersLoading"),
                             .margins = QMargins(24, 20, 24, 0)}},
                   parent) {
  // The request leaves first; the page is built while its reply comes.
  setFetch([] { return ApiService::fetchUsers(users_ui::memberFields()); }, QStringLiteral("team members"));
  startLoading();

  auto* error = new QWidget();
  error->setObjectName(QStringLiteral("usersError"));
  auto* ev = new QVBoxLayout(error);
  ev->setContentsMargins(32, 32, 32, 32);
  QLabel* errorText = ui::plainLabel(QString(), QStringLiteral("font-size: 15px; color: %1;").arg(ui::hex(colours::materialRed600)), error);
  errorText->setObjectName(QStringLiteral("usersErrorText"));
  errorText->setAlignment(Qt::AlignCenter);
  errorText->setWordWrap(true);
  ev->addWidget(errorText, 1);
  setFailureView(error, errorText);

  // No members: a page of its own, which cannot be pulled.
  auto* emptyView = new QWidget();
  emptyView->setObjectName(QStringLiteral("usersEmpty"));
  {
    auto* v = new QVBoxLayout(emptyView);
    v->addStretch(1);
    auto* glyph = new QLabel(emptyView);
    glyph->setPixmap(ui::iconPixmap(QStringLiteral("groups"), colours::grey400, 48));
    glyph->setAlignment(Qt::AlignCenter);
    v->addWidget(glyph);
    v->addSpacing(12);
    auto* title = ui::plainLabel(QStringLiteral("No team members yet"),
                                 QStringLiteral("font-size: 17px; font-weight: bold; color: %1;").arg(ui::hex(colours::grey700)), emptyView);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    v->addSpacing(6);
    auto* hint = ui::plainLabel(QStringLiteral("Tap \"Add Member\" to invite"),
                                QStringLiteral("font-size: 13px; color: %1;").arg(ui::hex(colours::grey500)), emptyView);
    hint->setAlignment(Qt::AlignCenter);
    v->addWidget(hint);
    v->addStretch(1);
  }
  setEmptyPage(emptyView);

  ui::RecordListView* list = addList({.name = QStringLiteral("usersList"),
                                      .accessibleName = QStringLiteral("Team Members"),
                                      .describe = users_ui::memberSaid,
                                      .delegate = new member_cards::MemberCardDelegate()});
  list->setRowActions(
      [this](int row) {
        const RecordSet& set = *listModel()->records();
        const size_t record = listModel()->recordAt(row);
        const QString name = users_ui::shownName(set, record);
        const bool removing = removing_.count(std::string(set.rawJson(record))) > 0;
        return QList<ui::RowAction>{
            {kEditAction, QStringLiteral("pencil"), kUsersEditBlue, QStringLiteral("Edit ") + name, QStringLiteral("Edit")},
            {kRemoveAction, QStringLiteral("delete_outline"), colours::red500, QStringLiteral("Remove ") + name,
             QStringLiteral("Remove"), !removing}};
      },
      [](const QRect& item, int, int index) { return member_cards::actionRect(item, index); });
  onRowAction([this](const Records& records, size_t record, int action) {
    const Json member = records->json(record);
    if (action == kEditAction) {
      spawn(openForm(new UserFormScreen(member)), QStringLiteral("member form"));
    } else {
      spawn(removeOnce(member, std::string(records->rawJson(record))), QStringLiteral("member removal"));
    }
  });
  enablePullToRefresh();

  auto* add = new QPushButton(QStringLiteral("Add Member"), this);
  add->setObjectName(QStringLiteral("addMemberButton"));
  add->setIcon(ui::icon(QStringLiteral("person_add"), Qt::white, 20));
  add->setIconSize(QSize(20, 20));
  add->setCursor(Qt::PointingHandCursor);
  add->setStyleSheet(QStringLiteral("QPushButton { border-radius: 24px; padding: 12px 22px; font-size: 14px; "
                                    "font-weight: 600; }"));
  add->setMinimumSize(160, 48);
  connect(add, &QPushButton::clicked, this, [this] { spawn(openForm(new UserFormScreen()), QStringLiteral("member form")); });
  // "Add Member" covers no card.
  setFloatingButton(add, {.right = 28});
}

// One removal per member at a time: its "Remove" stays off until this one has ended.
QCoro::Task<> UsersScreen::removeOnce(Json member, std::string key) {
  if (!removing_.insert(key).second) co_return;
  QPointer<UsersScreen> self(this);
  listView()->viewport()->update();
  std::exception_ptr failure;
  try {
    auto removing = remove(std::move(member));
    co_await removing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (self) {
    removing_.erase(key);
    listView()->viewport()->update();
  }
  if (failure) std::rethrow_exception(failure);
}



QCoro::Task<> UsersScreen::remove(Json member) {
  ui::Navigator* nav = ui::Navigator::of(this);
  if (!nav) co_return;
  QPointer<UsersScreen> self(this);
  QPointer<ui::Navigator> navigator(nav);
  const QString name = users_ui::shownName(member);
  const std::optional<qint64> id = json_read::readId(member, "id");

  auto checkingPin = PinHelper::requirePin(this, QStringLiteral("delete"),
                                          QStringLiteral("Enter your PIN to remove this member"),
                                          QStringLiteral("Remove Member"));
  const bool allowed = co_await checkingPin;
  if (!self || !allowed || !navigator) {
    if (self) Q_EMIT removeFinished();
    co_return;
  }
  auto asking = navigator->showDialog(
      usersConfirmDialog(QStringLiteral("deleteUserDialog"), QStringLiteral("Delete User?"),
                         QStringLiteral("Remove \"%1\" from team?").arg(name), QStringLiteral("Delete")),
      {.maxWidth = 420});
  const QVariant answer = co_await asking;
  if (!self) co_return;
  if (!ui::isConfirmed(answer)) {
    Q_EMIT removeFinished();
    co_return;
  }

  // The signed-in user's own account: asked once more, since it signs this computer out.
  auto readingOwnId = usersSignedInId();
  const std::optional<qint64> me = co_await readingOwnId;
  if (!self) co_return;
  const bool own = id && me && *id == *me;
  if (own) {
    auto showing = navigator->showDialog(
        usersConfirmDialog(QStringLiteral("deleteOwnAccountDialog"), QStringLiteral("Remove Your Own Account?"),
                           QStringLiteral("You are signed in as \"%1\". Removing this account signs you out of this "
                                          "computer, and you cannot sign in with it again.")
                               .arg(name),
                           QStringLiteral("Remove and Sign Out")),
        {.maxWidth = 440});
    const QVariant again = co_await showing;
    if (!self) co_return;
    if (!ui::isConfirmed(again)) {
      Q_EMIT removeFinished();
      co_return;
    }
  }

  try {
    if (!id) throw AppError::type(QStringLiteral("The member's id is not an integer"));
    auto deleting = ApiService::deleteUser(*id);
    co_await deleting;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, QStringLiteral("Deleted"), {.background = colours::materialGreen700});
    if (own) {
      Q_EMIT removeFinished();
      auto signingOut = usersSignOutAfterOwnRemoval(this);
      co_await signingOut;
      co_return;
    }
    auto loading = load();
    co_await loading;
    if (!self) co_return;
  } catch (const std::exception& e) {
    if (!self) co_return;
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed600});
  }
  Q_EMIT removeFinished();
}

// --- UserFormScreen ------------------------------------------------------------------------

UserFormScreen::UserFormScreen(std::optional<Json> existing, QWidget* parent)
    : QWidget(parent), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("UserFormScreen"));
  build();
}

void UserFormScreen::build() {
  const bool editing = isEditing();
  auto* page = new QWidget();
  page->setObjectName(QStringLiteral("userFormPage"));
  page->setAttribute(Qt::WA_StyledBackground);
  page->setStyleSheet(QStringLiteral("#userFormPage { background-color: %1; border-radius: 16px; }").arg(ui::hex(colours::grey50)));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new ui::AppBar(editing ? QStringLiteral("Edit Team Member") : QStringLiteral("Add Team Member"), true, page);
  bar->setStyleSheet(QStringLiteral("#appBar { border-top-left-radius: 16px; border-top-right-radius: 16px; }"));
  if (auto* title = bar->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(QStringLiteral("userFormTitle"));
  column->addWidget(bar);

  auto* content = new QWidget(page);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(24, 24, 24, 24);
  v->setSpacing(20);

  auto* card = ui::whiteCard(QStringLiteral("userFormCard"), 16, content);
  auto* fields = new QVBoxLayout(card);
  fields->setContentsMargins(20, 20, 20, 20);
  fields->setSpacing(8);
  name_ = usersField(QStringLiteral("userNameField"), QStringLiteral("person"), QStringLiteral("Full Name"));
  fields->addWidget(usersFieldLabel(QStringLiteral("Full Name"), card));
  fields->addWidget(name_);
  fields->addSpacing(8);
  email_ = usersField(QStringLiteral("userEmailField"), QStringLiteral("email"), QStringLiteral("Email"));
  email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  fields->addWidget(usersFieldLabel(QStringLiteral("Email"), card));
  fields->addWidget(email_);
  if (editing) {
    email_->setEnabled(false);
    auto* locked = ui::plainLabel(QStringLiteral("Email cannot be changed"),
                                  QStringLiteral("font-size: 12px; color: %1;").arg(ui::hex(colours::grey500)), card);
    locked->setObjectName(QStringLiteral("userEmailLocked"));
    fields->addWidget(locked);
  }
  fields->addSpacing(8);
  const QString passwordLabel = editing ? QStringLiteral("New Password (optional)") : QStringLiteral("Password");
  password_ = usersField(QStringLiteral("userPasswordField"), QStringLiteral("lock"), passwordLabel);
  toggle_ = password_->addAction(QIcon(), QLineEdit::TrailingPosition);
  toggle_->setObjectName(QStringLiteral("userPasswordToggle"));
  connect(toggle_, &QAction::triggered, this, [this] { setPasswordHidden(!passwordHidden_); });
  ui::bindRevealKey(password_, toggle_);
  fields->addWidget(usersFieldLabel(passwordLabel, card));
  fields->addWidget(password_);
  v->addWidget(card);

  saveButton_ = ui::makeButton(editing ? QStringLiteral("Update") : QStringLiteral("Add Member"), ui::ButtonVariant::Raised,
                               content);
  saveButton_->setObjectName(QStringLiteral("userSaveButton"));
  saveButton_->setFixedHeight(50);
  connect(saveButton_, &QPushButton::clicked, this, [this] { spawn(save(), QStringLiteral("member save")); });
  ui::setFormKeys(this, saveButton_);
  spinner_ = new ui::Spinner(saveButton_, 20, Qt::white, 2.5);
  spinner_->hide();
  v->addWidget(saveButton_);
  v->addStretch(1);
  column->addWidget(content, 1);

  if (existing_) {
    name_->setText(json_read::textOf(*existing_, "name"));
    email_->setText(json_read::textOf(*existing_, "email"));
  }
  connect(name_, &QLineEdit::returnPressed, this, [this] { spawn(save(), QStringLiteral("member save")); });
  connect(password_, &QLineEdit::returnPressed, this, [this] { spawn(save(), QStringLiteral("member save")); });
  setPasswordHidden(true);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(ui::desktopFormFrame(page, 640));
}

void UserFormScreen::setPasswordHidden(bool hidden) {
  passwordHidden_ = hidden;
  password_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  toggle_->setIcon(ui::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), colours::grey500, 20));
  const QString text = hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password");
  toggle_->setText(text);
  toggle_->setToolTip(ui::revealKeyTip(text));
  for (auto* b : password_->findChildren<QToolButton*>()) {
    if (b->defaultAction() == toggle_) b->setAccessibleName(text);
  }
}

void UserFormScreen::updateSaving() {
  saveButton_->setText(saving_ ? QString() : (isEditing() ? QStringLiteral("Update") : QStringLiteral("Add Member")));
  saveButton_->setAccessibleName(isEditing() ? QStringLiteral("Update") : QStringLiteral("Add Member"));
  spinner_->move((saveButton_->width() - spinner_->width()) / 2, (saveButton_->height() - spinner_->height()) / 2);
  spinner_->setVisible(saving_);
}

QCoro::Task<> UserFormScreen::save() {
  if (saving_) co_return;
  const QString name = name_->text().trimmed();
  const QString email = email_->text().trimmed();
  const QString password = password_->text();
  if (name.isEmpty() || email.isEmpty()) {
    ui::notify(ui::Notice::Error, QStringLiteral("Name and email required"), {.background = colours::materialRed600});
    co_return;
  }
  // The same rule for a new member's password and for a new password on edit (blanks count).
  if ((!isEditing() || !password.isEmpty()) && password.size() < 6) {
    ui::notify(ui::Notice::Error, QStringLiteral("Password must be 6+ characters"), {.background = colours::materialRed600});
    co_return;
  }
  QPointer<UserFormScreen> self(this);
  saving_ = true;
  updateSaving();

  // A new password for an existing member passes the PIN guard. Another member's password is an
  // access right: the PIN is asked whenever one is set, whatever the shop's rule for edits says;
  // the signed-in user's own password follows that rule.
  if (isEditing() && !password.isEmpty()) {
    auto asking = usersSignedInId();
    const std::optional<qint64> me = co_await asking;
    if (!self) co_return;
    const std::optional<qint64> id = json_read::readId(*existing_, "id");
    const bool own = id && me && *id == *me;
    auto guarding = PinHelper::requirePin(this, QStringLiteral("edit"), QStringLiteral("Enter your PIN to change this password"),
                                          QStringLiteral("Change Password"), !own);
    const bool allowed = co_await guarding;
    if (!self) co_return;
    if (!allowed) {
      saving_ = false;
      updateSaving();
      Q_EMIT saveFinished();
      co_return;
    }
  }

  try {
    std::optional<qint64> ownId;
    if (isEditing()) {
      const std::optional<qint64> id = json_read::readId(*existing_, "id");
      if (!id) throw AppError::type(QStringLiteral("The member's id is not an integer"));
      std::optional<QString> newPassword;
      if (!password.isEmpty()) newPassword = password;
      auto updating = ApiService::updateUser(*id, name, email, newPassword);
      co_await updating;
      if (!self) co_return;
      auto readingOwnId = usersSignedInId();
      ownId = co_await readingOwnId;
      if (!self) co_return;
      if (ownId && *ownId == *id) {
        auto takingName = usersTakeOwnName(name, QPointer<ui::Navigator>(ui::Navigator::of(this)));
        co_await takingName;
        if (!self) co_return;
      }
    } else {
      auto saving = ApiService::storeUser(name, email, password);
      co_await saving;
      if (!self) co_return;
    }
    ui::notify(ui::Notice::Success, QStringLiteral("Saved"), {.background = colours::materialGreen700});
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    updateSaving();
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed600});
    Q_EMIT saveFinished();
  }
}
