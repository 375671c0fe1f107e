#include "screens/inventory/inventory_form_shell.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_error.h"
#include "core/spawn.h"
#include "services/api_service.h"
#include "theme/app_style.h"
#include "ui/app_bar.h"
#include "ui/colours.h"
#include "ui/form_keys.h"
#include "ui/navigator.h"
#include "ui/notice.h"
#include "ui/screen_helpers.h"
#include "ui/spinner.h"
#include "ui/state_views.h"

namespace inventory_ui {

FormShell::FormShell(Setup setup, QWidget* parent) : QWidget(parent), setup_(std::move(setup)) {
  setObjectName(setup_.name);
  setAttribute(Qt::WA_StyledBackground);
  ui::setStyleRole(this, "listPage");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  bar_ = new ui::AppBar(setup_.title, true, this);
  if (!setup_.titleName.isEmpty()) {
    if (auto* title = bar_->findChild<QLabel*>(QStringLiteral("appBarTitle"))) title->setObjectName(setup_.titleName);
  }
  column_->addWidget(bar_);
  body_ = new QStackedWidget(this);
  auto* loading = new ui::LoadingView(body_);
  loading->setObjectName(setup_.loadingName);
  body_->addWidget(loading);

  // The choices could not be read: say so, with a way to try again.
  if (!setup_.failedName.isEmpty()) {
    auto* failed = new QWidget(body_);
    failed->setObjectName(setup_.failedName);
    failedPane_ = failed;
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch();
    failedText_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 14px;").arg(ui::hex(colours::red500)), failed);
    failedText_->setObjectName(setup_.failedTextName);
    failedText_->setAlignment(Qt::AlignCenter);
    failedText_->setWordWrap(true);
    failedColumn->addWidget(failedText_);
    auto* retry = ui::makeButton(QStringLiteral("Retry"), ui::ButtonVariant::Outlined, failed);
    retry->setObjectName(setup_.retryName);
    connect(retry, &QPushButton::clicked, this, [this] { spawn(loadRefs(), setup_.loadTask); });
    failedColumn->addWidget(retry, 0, Qt::AlignCenter);
    failedColumn->addStretch();
    body_->addWidget(failed);
  }

  scroll_ = new QScrollArea(body_);
  if (!setup_.fieldsName.isEmpty()) scroll_->setObjectName(setup_.fieldsName);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The column joins the page in finishFields(), once the form has added its cards.
  content_ = new QWidget();
  content_->setObjectName(setup_.contentName);
  ui::setStyleRole(content_, "listPage");
  fields_ = new QVBoxLayout(content_);
  fields_->setContentsMargins(16, 16, 16, 16);
  fields_->setSpacing(12);
}

void FormShell::finishFields() {
  save_ = ui::makeButton(setup_.saveText, ui::ButtonVariant::Raised, content_);
  save_->setObjectName(setup_.saveName);
  save_->setFixedHeight(50);
  if (!setup_.saveSheet.isEmpty()) ui::setThemedStyleSheet(save_, setup_.saveSheet);
  connect(save_, &QPushButton::clicked, this, [this] { spawn(save(), setup_.saveTask); });
  ui::setFormKeys(this, save_);
  spinner_ = new ui::Spinner(save_, 20, Qt::white, 2.5);
  spinner_->hide();
  fields_->addWidget(save_);
  fields_->addStretch();
  scroll_->setWidget(content_);
  body_->addWidget(scroll_);
  column_->addWidget(body_, 1);
  updateBusy();
  spawn(loadRefs(), setup_.loadTask);
}

void FormShell::showLoading() {
  loading_ = true;
  failed_ = false;
  body_->setCurrentIndex(0);
}

void FormShell::showFailed(const QString& text) {
  loading_ = false;
  failed_ = true;
  Q_ASSERT(failedPane_);
  failedText_->setText(text);
  body_->setCurrentWidget(failedPane_);
}

void FormShell::showFields() {
  loading_ = false;
  failed_ = false;
  body_->setCurrentWidget(scroll_);
}

void FormShell::updateBusy() {
  save_->setEnabled(!saving_);
  save_->setText(saving_ ? QString() : setup_.saveText);
  save_->setAccessibleName(setup_.saveText);
  spinner_->move((save_->width() - 20) / 2, (50 - 20) / 2);
  spinner_->setVisible(saving_);
}

void FormShell::refuse(const QString& message) {
  ui::notify(ui::Notice::Error, message, {.background = colours::materialRed500});
  Q_EMIT saveFinished();
}

QCoro::Task<> FormShell::send(std::function<QCoro::Task<>()> request, QString saved) {
  QPointer<FormShell> self(this);
  saving_ = true;
  updateBusy();
  try {
    auto sending = request();
    co_await sending;
    if (!self) co_return;
    ui::notify(ui::Notice::Success, saved);
    Q_EMIT saveFinished();
    ui::Navigator::closeRouteOf(this, true);
  } catch (const std::exception& e) {
    if (!self) co_return;
    saving_ = false;
    updateBusy();
    ui::notify(ui::Notice::Error, QStringLiteral("Error: ") + userText(e), {.background = colours::materialRed500});
    Q_EMIT saveFinished();
  }
}

namespace {

const RecordFields kChoiceFields = {{"id"}, {"name"}};

}  // namespace

QCoro::Task<FormChoices> readChoices(ChoiceLists lists) {
  FormChoices read;
  try {
    auto items = ApiService::fetchItems(kChoiceFields);
    if (lists == ChoiceLists::ItemsAndLocations) {
      auto locations = ApiService::fetchLocations(kChoiceFields);
      Records itemList = co_await items;
      Records locationList = co_await locations;
      read.items = std::move(itemList);
      read.locations = std::move(locationList);
    } else {
      Records itemList = co_await items;
      read.items = std::move(itemList);
    }
  } catch (const std::exception& e) {
    read = FormChoices{.failure = userText(e)};
  }
  co_return read;
}

void addChoices(QComboBox* box, const RecordSet& choices, const QString& prefix) {
  for (size_t i = 0; i < choices.size(); ++i) {
    const auto id = choices.id(i, ChoiceId);
    if (id) box->addItem(prefix + choices.text(i, ChoiceName), QVariant::fromValue<qlonglong>(*id));
  }
}

}  // namespace inventory_ui
