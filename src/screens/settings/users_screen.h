#pragma once
// The shop's team: the members who may sign in. UsersScreen lists them as cards with "Edit" and
// "Remove"; "Add Member" and "Edit" open UserFormScreen.
//
// Removing a member passes the PIN guard with `delete` and asks for confirmation; removing the
// signed-in user's own account asks a second time and then signs out of this computer. Changing
// another member's password asks for the PIN whenever one is set; changing one's own passes the
// PIN guard with `edit`. Editing one's own name changes the name the program shows.
//
// Parts, by objectName: UsersScreen: "usersLoading", "usersError" (with "usersErrorText"),
// "usersEmpty", "usersList" (one painted card per member, ui/record_list.h; each row says the
// name and e-mail and offers "Edit <name>" and "Remove <name>"), "addMemberButton"; the dialogs
// "deleteUserDialog" and "deleteOwnAccountDialog" with "dialogCancel" and "dialogConfirm".
// UserFormScreen: "userFormTitle", "userNameField", "userEmailField", "userEmailLocked",
// "userPasswordField" with the action "userPasswordToggle", "userSaveButton".
#include <QWidget>
#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QAction;
class QLineEdit;
class QPushButton;

namespace ui {
class Spinner;
}

namespace users_ui {
// What the list reads of each member, in the order of memberFields().
enum MemberField { MemberId, MemberName, MemberEmail };
const RecordFields& memberFields();
// The name a member's card shows: the `name` text, "No name" when it is missing or null.
QString shownName(const Json& member);
QString shownName(const RecordSet& members, size_t record);
// The badge's letter: the first character of the shown name in upper case, "?" when it is empty.
QString initialOf(const QString& shownName);
// What a member's card says, as assistive technology reads it: "Sara Khan, sara@shop.pk".
QString memberSaid(const RecordSet& members, size_t record);
}  // namespace users_ui

// A ui::ListPage over the members' compact records.
class UsersScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kEditAction = 0;
  static constexpr int kRemoveAction = 1;

  explicit UsersScreen(QWidget* parent = nullptr);

  const Records& members() const { return records(); }

  QCoro::Task<> remove(Json member);

Q_SIGNALS:
  void removeFinished();

private:
  QCoro::Task<> removeOnce(Json member, std::string key);

  // The members whose removal runs (by their record's text): their "Remove" is off meanwhile.
  std::set<std::string> removing_;
};

class UserFormScreen : public QWidget {
  Q_OBJECT
public:
  // `existing`: the member to edit (a copy of the list's record); none for a new member.
  explicit UserFormScreen(std::optional<Json> existing = std::nullopt, QWidget* parent = nullptr);

  bool isEditing() const { return existing_.has_value(); }
  bool isSaving() const { return saving_; }
  bool isPasswordHidden() const { return passwordHidden_; }

  QCoro::Task<> save();

Q_SIGNALS:
  void saveFinished();

private:
  void build();
  void setPasswordHidden(bool hidden);
  void updateSaving();

  std::optional<Json> existing_;
  bool passwordHidden_ = true;
  bool saving_ = false;
  QLineEdit* name_ = nullptr;
  QLineEdit* email_ = nullptr;
  QLineEdit* password_ = nullptr;
  QAction* toggle_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
};
