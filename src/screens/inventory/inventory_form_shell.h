#pragma once
// What the form pages of inventory share: the page around the fields and the reading of what
// their drop-downs offer.
//
// A form derives from FormShell, adds its section cards to fields() in its constructor, then calls
// finishFields(): the page is an app bar over a loading spinner, then (when the form can fail to
// read its choices) a failed pane with "Retry", then the scrolling fields with the save button at
// the bottom. The form's loadRefs() reads what it offers and ends in showFields() or showFailed();
// its save() checks the values (refuse() says what is wrong) and hands the request to send(),
// which keeps the save button busy while it runs and closes the page once it is stored.
//
//   MyForm::MyForm(QWidget* parent) : FormShell({.name = ..., .saveText = QStringLiteral("Save")}, parent) {
//     fields()->addWidget(ui::formSectionCard(...));
//     finishFields();
//   }
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "services/record_set.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class AppBar;
class Spinner;
}

namespace inventory_ui {

class FormShell : public QWidget {
  Q_OBJECT
public:
  // Reads what the form offers, then shows its fields (or its failed pane); run when the page
  // opens and by "Retry".
  virtual QCoro::Task<> loadRefs() = 0;
  virtual QCoro::Task<> save() = 0;

Q_SIGNALS:
  void refsLoaded();
  // A save ended: stored, refused or failed.
  void saveFinished();

protected:
  // The names and texts of the page's parts (object names, so that tests and the accessibility
  // walk find them).
  struct Setup {
    QString name;         // the page
    QString title;        // the app bar's title
    QString titleName;    // the title label's, when it differs from the bar's own
    QString loadingName;  // the spinner shown while the choices are read
    // The failed pane, its text and its "Retry" button; without a failedName the page has none and
    // shows its fields whatever the reading gave.
    QString failedName;
    QString failedTextName;
    QString retryName;
    QString fieldsName;   // the scroll area, when it has a name
    QString contentName;  // the column inside it
    QString saveText;     // the save button's text and accessible name
    QString saveName;
    QString saveSheet;    // the save button's themed style sheet; empty: the raised button's look
    QString loadTask;     // what the spawned loadRefs() and save() are called in the log
    QString saveTask;
  };

  FormShell(Setup setup, QWidget* parent);

  ui::AppBar* bar() const { return bar_; }
  // The column of section cards, 16 pixels from the edges and 12 apart.
  QVBoxLayout* fields() const { return fields_; }
  // Adds the save button under the cards, puts the fields into the page and starts loadRefs();
  // the derived form calls it last in its constructor.
  void finishFields();

  // The pages of the body: the spinner (loading again), the failed pane with `text` (only on a
  // page that has one), the fields.
  void showLoading();
  void showFailed(const QString& text);
  void showFields();

  // Neither loading, nor failed, nor saving.
  bool canSave() const { return !loading_ && !failed_ && !saving_; }
  // A check of the values failed: says so in a red snack bar; nothing is sent.
  void refuse(const QString& message);
  // Sends what `request` sends, the save button busy meanwhile. Stored: the snack bar `saved` and
  // the page closes with true. Failed: "Error: " and the failure's text; the page stays with its
  // values. Nothing shows once the page is gone.
  QCoro::Task<> send(std::function<QCoro::Task<>()> request, QString saved);

private:
  void updateBusy();

  Setup setup_;
  bool loading_ = true;
  bool failed_ = false;
  bool saving_ = false;
  QVBoxLayout* column_ = nullptr;
  ui::AppBar* bar_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* failedPane_ = nullptr;
  QLabel* failedText_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* fields_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
};

// What the drop-downs of a form offer, read from the server with the id and the name of each
// record (ChoiceId, ChoiceName): the items and, when asked, the locations, both requests running
// together. When a request fails, `failure` holds its text and neither list is kept.
enum ChoiceField { ChoiceId, ChoiceName };
enum class ChoiceLists { Items, ItemsAndLocations };
struct FormChoices {
  Records items = record_set::none();
  Records locations = record_set::none();
  std::optional<QString> failure;
};
QCoro::Task<FormChoices> readChoices(ChoiceLists lists);

// Adds to `box` each record of `choices` that has an id: `prefix` and the name, standing for the id.
void addChoices(QComboBox* box, const RecordSet& choices, const QString& prefix = {});

}  // namespace inventory_ui
