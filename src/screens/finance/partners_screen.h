#pragma once
// The shop's business partners: a toolbar with the count and "New Partner" over a wrapping grid
// of partner cards ("Capital", "Edit" and delete on each), under an app bar with a refresh
// button; and the partner form page.
//
// Parts, by objectName: "partnersRefresh", "partnersLoading", "partnersError", "partnerCount",
// "newPartnerButton", "partnersEmpty", "partnerCard" (one per partner; its accessible name is
// what it says) holding "partnerInitial", "partnerName", "partnerProfit", "partnerPhone",
// "partnerAddress", "partnerCapital", "partnerEdit", "partnerDelete".
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "ui/screen_helpers.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
namespace ui {
class FlowLayout;
}

class PartnersScreen : public QWidget {
  Q_OBJECT
public:
  explicit PartnersScreen(QWidget* parent = nullptr);
  const Json& partners() const { return state_.data; }
  bool isLoading() const { return state_.loading; }
  QCoro::Task<> loadPartners();

Q_SIGNALS:
  void loadFinished();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void redraw();
  QWidget* partnerCard(const Json& partner);
  QCoro::Task<> openPage(QWidget* page);
  QCoro::Task<> deletePartner(Json partner);

  ui::LoadState<Json> state_;
  QAbstractButton* back_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* count_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* grid_ = nullptr;
  ui::FlowLayout* flow_ = nullptr;
};

// New or edit. Closes without a result (after a save, by "Cancel" or by the back arrow).
//
// Parts, by objectName: "partnerFormBar", "partnerFormTitle", "partnerNameField",
// "partnerPhoneField", "partnerProfitField", "partnerAddressField", "partnerCancel",
// "partnerSave".
class PartnerFormScreen : public QWidget {
  Q_OBJECT
public:
  // `partners`: the shop's partners as the list holds them; their profit shares bound this one's.
  explicit PartnerFormScreen(std::optional<Json> partner = std::nullopt, Json partners = Json::array(),
                             QWidget* parent = nullptr);
  bool isSaving() const { return saving_; }
  QCoro::Task<> save();

private:
  void setSaving(bool saving);
  std::optional<Json> partner_;
  Json partners_;
  bool saving_ = false;
  QLineEdit* name_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* profit_ = nullptr;
  QLineEdit* address_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
};
