#pragma once
// The shop's business partners: a toolbar with the count and "New Partner" over a wrapping grid
// of painted partner cards ("Capital", "Edit" and delete on each; a ui::ListPage), under an app
// bar with a refresh button; and the partner form page.
//
// Parts, by objectName: "partnersRefresh", "partnersLoading", "partnersError", "partnerCount",
// "newPartnerButton", "partnersGrid" (the cards; each row says what its card says, and offers
// the actions partnerCapital, partnerEdit and partnerDelete named with the partner),
// "partnersEmpty" (over the grid while it has no rows).
#include <QPointer>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "services/record_set.h"
#include "ui/list_page.h"

class QLabel;
class QLineEdit;
class QPushButton;

class PartnersScreen : public ui::ListPage {
  Q_OBJECT
public:
  // The actions of a card, in the order Tab reaches them.
  enum CardAction { CapitalAction = 1, EditAction, DeleteAction };

  explicit PartnersScreen(QWidget* parent = nullptr);
  const RecordSet& partners() const { return *records(); }

protected:
  void showSummary(const RecordSet& partners, int shown) override;

private:
  void runAction(const Records& records, size_t record, int action);
  QCoro::Task<> deletePartner(Json partner);

  QLabel* count_ = nullptr;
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
  explicit PartnerFormScreen(std::optional<Json> partner = std::nullopt, Records partners = {},
                             QWidget* parent = nullptr);
  bool isSaving() const { return saving_; }
  QCoro::Task<> save();

private:
  void setSaving(bool saving);
  std::optional<Json> partner_;
  Records partners_;
  bool saving_ = false;
  QLineEdit* name_ = nullptr;
  QLineEdit* phone_ = nullptr;
  QLineEdit* profit_ = nullptr;
  QLineEdit* address_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* save_ = nullptr;
};
