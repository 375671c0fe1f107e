#pragma once
// One page for every configurable list (form fields, table columns, actions, cards, extra form
// fields by record type, sidebar modules), driven by its configuration: where it reads and saves,
// the list member, its texts and icons, whether it has the required flag, and whether the
// settings cache reloads after a save. Rows rename entries and switch them shown/hidden (and
// required); Save posts the whole list; "Reset to Defaults" drops unsaved edits and reads the
// list from the server again.
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "screens/settings/settings_list_logic.h"

class SettingsActionBar;
class SettingsFieldRow;
class QVBoxLayout;

namespace settings_parts {
class PageShell;
}

namespace settings_list {

enum class Shape {
  Flat,     // one card with every entry, the body member a list
  Grouped,  // extra form fields: one card per group, {type, fields} body
  Sidebar,  // sidebar modules: one card per server group, {modules: map} body
};

struct Config {
  QString pageName;  // the objectName (the page's class name)
  Shape shape = Shape::Flat;
  QString member;    // the reply's and the body's list member
  std::function<QCoro::Task<Json>()> fetch;
  std::function<QCoro::Task<>(Json)> save;  // given the list (or the modules map)
  QString subtitle;
  QString headerIcon;
  QString infoTitle;
  QString infoText;
  QString infoIcon;
  QString cardTitle;
  QString cardIcon;
  bool withRequired = false;
  QString savedMessage;
  QString failurePrefix = QStringLiteral("Failed: ");
  bool reloadCache = true;
  QString resetQuestion;
  QString resetMessage = QStringLiteral("Reloaded (click Save to apply)");
  QString rowKeyPrefix;  // "ff_" or "sb_" before a row's key in its objectName
  std::function<QString(const QString&)> iconFor;
  std::function<QString(const QString&)> groupIcon;
};

// The nine configurations.
Config rentalFormFields();
Config returnFormFields();
Config paymentFormFields();
Config formFields(const QString& type, const QString& title);
Config rentalTableColumns();
Config rentalActions();
Config quickActions();
Config dashboardCards();
Config sidebarModules();

// The group icons of the extra form fields and of the sidebar modules (first hit wins).
QString formGroupIcon(const QString& name);
QString sidebarGroupIcon(const QString& name);

}  // namespace settings_list

class SettingsListScreen : public QWidget {
  Q_OBJECT
public:
  explicit SettingsListScreen(settings_list::Config config, QWidget* parent = nullptr);

  const settings_list::EditMap& edits() const { return edits_; }
  // The row of a key (the first, where a key shows in two cards).
  SettingsFieldRow* rowFor(const QString& key) const;
  QList<SettingsFieldRow*> rowsFor(const QString& key) const;

Q_SIGNALS:
  void loadFinished();
  void saveFinished();
  void resetFinished();

private:
  QCoro::Task<bool> loadSettings();
  QCoro::Task<> saveSettings();
  QCoro::Task<> resetToDefaults();
  QWidget* buildForm();
  SettingsFieldRow* makeRow(const QString& key);
  void setShown(const QString& key, bool shown);
  void setRequired(const QString& key, bool required);

  settings_list::Config config_;
  settings_parts::PageShell* shell_;
  Json list_ = Json::array();  // the list as received (flat lists)
  QList<settings_list::ModuleGroup> groups_;  // sidebar modules
  settings_list::EditMap edits_;
  QMultiHash<QString, SettingsFieldRow*> rows_;
  SettingsActionBar* bar_ = nullptr;
};
