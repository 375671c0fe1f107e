#pragma once
// The shop's item categories: a list of cards with the number of items in each, a form page to
// create or edit one, and deletion after a confirmation.
//
// Parts, by objectName: list "categoriesLoading", "categoriesError", "categoriesList" (the scroll
// area), "categoriesEmpty", "categoryCard" (one per category) with "categoryName",
// "categoryDescription", "categoryCount", "categoryEdit", "categoryDelete"; "newCategoryButton";
// the delete dialog "deleteCategoryDialog" with "deleteCategoryText", "deleteCategoryCancel",
// "deleteCategoryConfirm". Form "categoryFormTitle", "categoryName", "categoryDescription",
// "categorySave".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
namespace ui {
class Spinner;
}

class ItemCategoriesScreen : public QWidget {
  Q_OBJECT
public:
  explicit ItemCategoriesScreen(QWidget* parent = nullptr);
  const Json& categories() const { return categories_; }
  QCoro::Task<> load();

Q_SIGNALS:
  void loadFinished();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void build();
  void redraw();
  QWidget* catCard(const Json& category);
  QCoro::Task<> openForm(std::optional<Json> existing);
  QCoro::Task<> deleteCategory(Json category);

  Json categories_ = Json::array();
  bool loading_ = true;
  std::optional<QString> error_;
  QStackedWidget* body_ = nullptr;
  QLabel* errorText_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  QWidget* listContent_ = nullptr;
  QPushButton* newButton_ = nullptr;
};

class ItemCategoryFormScreen : public QWidget {
  Q_OBJECT
public:
  explicit ItemCategoryFormScreen(std::optional<Json> existing = std::nullopt, QWidget* parent = nullptr);
  QCoro::Task<> save();

private:
  void updateBusy();
  std::optional<Json> existing_;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* save_ = nullptr;
  ui::Spinner* spinner_ = nullptr;
  bool saving_ = false;
};
