#pragma once
// The shop's item categories: one painted card per category (a ui::ListPage) with the number of
// items in each, a form page to create or edit one, and deletion after a confirmation.
//
// Parts, by objectName: list "categoriesLoading", "categoriesError", "categoriesList" (the cards;
// each row says what its card says and offers "Edit <name>" and "Delete <name>"),
// "categoriesEmpty" (over the list while it has no rows); "newCategoryButton"; the delete dialog
// "deleteCategoryDialog" with "deleteCategoryText", "deleteCategoryCancel",
// "deleteCategoryConfirm". Form "categoryFormTitle", "categoryName", "categoryDescription",
// "categorySave".
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ui {
class Spinner;
}

namespace item_categories {
// What the list reads of each category, in the order of categoryFields().
enum CategoryField { CategoryId, CategoryName, CategoryDescription, CategoryItems };
const RecordFields& categoryFields();

// What a category card shows.
struct CategoryCardText {
  QString name;         // "No name" when missing or null
  QString description;  // empty: no description line
  QString count;        // "<n> items": the integer part of items_count, 0 when missing
};
CategoryCardText categoryCardText(const RecordSet& categories, size_t record);
// Whether the card has its description line (without making the texts).
bool categoryHasDescription(const RecordSet& categories, size_t record);
// What the card says, as assistive technology reads it: "Tents, Shade and shelter, 3 items".
QString categoryCardSaid(const CategoryCardText& card);
}  // namespace item_categories

class ItemCategoriesScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  static constexpr int kEditAction = 0;
  static constexpr int kDeleteAction = 1;

  explicit ItemCategoriesScreen(QWidget* parent = nullptr);
  const Records& categories() const { return records(); }

private:
  void openCategoryForm(std::optional<Json> existing);
  QCoro::Task<> deleteCategory(Json category);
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
