#include "widgets/share_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/colours.h"
#include "ui/icons.h"
#include "ui/navigator.h"
#include "ui/screen_helpers.h"

namespace {

using Choice = DesktopShareHooks::Choice;

QWidget* titleRow(const QString& glyph, const QString& title, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* icon = new QLabel(row);
  icon->setPixmap(ui::iconPixmap(glyph, colours::indigo600, 22));
  icon->setFixedSize(22, 22);
  layout->addWidget(icon);
  auto* label =
      ui::plainLabel(title, QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(ui::hex(colours::grey900)), row);
  label->setObjectName(QStringLiteral("shareTitle"));
  layout->addWidget(label, 1);
  return row;
}

QString fileNameOf(const ShareRequest& request) { return QFileInfo(request.path).fileName(); }

QString defaultFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
  return QDir::toNativeSeparators(folder);
}

// Why the folder and name cannot take the copy, or empty when they can.
QString refusalFor(const QString& folder, const QString& name) {
  const QFileInfo dir(QDir::fromNativeSeparators(folder));
  if (folder.isEmpty()) return QStringLiteral("Please enter a folder");
  if (!dir.isAbsolute()) return QStringLiteral("Please enter the folder's full path");
  if (!dir.isDir()) return QStringLiteral("This folder does not exist");
  if (name.isEmpty()) return QStringLiteral("Please enter a file name");
  if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/') ||
      name.contains(u'\\') || name.contains(QChar(0))) {
    return QStringLiteral("Please enter a file name without a folder");
  }
  if (QFileInfo::exists(QDir(dir.absoluteFilePath()).filePath(name))) {
    return QStringLiteral("A file with this name already exists in this folder");
  }
  return {};
}

QWidget* buildChoice(const ShareRequest& request) {
  auto* content = new QWidget();
  content->setObjectName(QStringLiteral("shareDialog"));
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(24, 22, 24, 20);
  layout->setSpacing(0);
  const QString title = request.subject.trimmed().isEmpty() ? QStringLiteral("Share File") : request.subject;
  layout->addWidget(titleRow(QStringLiteral("description"), title, content));
  layout->addSpacing(14);
  auto* name = ui::plainLabel(fileNameOf(request),
                              QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(ui::hex(colours::grey700)), content);
  name->setObjectName(QStringLiteral("shareFileName"));
  name->setWordWrap(true);
  layout->addWidget(name);
  layout->addSpacing(4);
  auto* hint = ui::plainLabel(QStringLiteral("Open it with the desktop's viewer to print or send it, or "
                                             "save a copy in a folder of your choice."),
                              QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::grey500)), content);
  hint->setWordWrap(true);
  layout->addWidget(hint);
  layout->addSpacing(20);

  auto* open = ui::makeButton(QStringLiteral("Open"), ui::ButtonVariant::Raised, content);
  open->setObjectName(QStringLiteral("shareOpen"));
  open->setIcon(ui::icon(QStringLiteral("open_in_new"), Qt::white, 18));
  QObject::connect(open, &QPushButton::clicked, content,
                   [content] { ui::Navigator::closeRouteOf(content, int(Choice::Open)); });
  auto* save = ui::makeButton(QStringLiteral("Save a Copy"), ui::ButtonVariant::Outlined, content);
  save->setObjectName(QStringLiteral("shareSave"));
  save->setIcon(ui::icon(QStringLiteral("download"), QColor(0x11, 0x18, 0x27), 18));
  QObject::connect(save, &QPushButton::clicked, content,
                   [content] { ui::Navigator::closeRouteOf(content, int(Choice::SaveCopy)); });
  auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, content);
  cancel->setObjectName(QStringLiteral("shareCancel"));
  QObject::connect(cancel, &QPushButton::clicked, content,
                   [content] { ui::Navigator::closeRouteOf(content, int(Choice::Cancel)); });
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  row->addWidget(cancel);
  row->addStretch();
  row->addWidget(save);
  row->addWidget(open);
  layout->addLayout(row);
  return content;
}

class SaveCopyForm : public QWidget {
public:
  explicit SaveCopyForm(const ShareRequest& request) {
    setObjectName(QStringLiteral("saveCopyDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(0);
    layout->addWidget(titleRow(QStringLiteral("folder"), QStringLiteral("Save a Copy"), this));
    layout->addSpacing(18);

    auto* folderLabel = ui::plainLabel(QStringLiteral("Folder"), QString(), this);
    ui::setStyleRole(folderLabel, "fieldLabel");
    layout->addWidget(folderLabel);
    layout->addSpacing(6);
    folder_ = new QLineEdit(defaultFolder(), this);
    folder_->setObjectName(QStringLiteral("saveCopyFolder"));
    folder_->setAccessibleName(QStringLiteral("Folder"));
    layout->addWidget(folder_);
    layout->addSpacing(14);

    auto* nameLabel = ui::plainLabel(QStringLiteral("File name"), QString(), this);
    ui::setStyleRole(nameLabel, "fieldLabel");
    layout->addWidget(nameLabel);
    layout->addSpacing(6);
    name_ = new QLineEdit(fileNameOf(request), this);
    name_->setObjectName(QStringLiteral("saveCopyName"));
    name_->setAccessibleName(QStringLiteral("File name"));
    layout->addWidget(name_);

    error_ = ui::plainLabel(QString(), QStringLiteral("color: %1; font-size: 13px;").arg(ui::hex(colours::red600)), this);
    error_->setObjectName(QStringLiteral("saveCopyError"));
    error_->setWordWrap(true);
    error_->hide();
    layout->addSpacing(8);
    layout->addWidget(error_);
    layout->addSpacing(16);

    auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Outlined, this);
    cancel->setObjectName(QStringLiteral("saveCopyCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { ui::closeCurrentRoute(this); });
    auto* save = ui::makeButton(QStringLiteral("Save"), ui::ButtonVariant::Raised, this);
    save->setObjectName(QStringLiteral("saveCopySave"));
    connect(save, &QPushButton::clicked, this, [this] { submit(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(folder_, &QLineEdit::returnPressed, this, [this] { submit(); });
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    row->addWidget(cancel, 1);
    row->addWidget(save, 2);
    layout->addLayout(row);
  }

private:
  void submit() {
    const QString folder = folder_->text().trimmed();
    const QString name = name_->text().trimmed();
    const QString refusal = refusalFor(folder, name);
    error_->setText(refusal);
    error_->setVisible(!refusal.isEmpty());
    if (!refusal.isEmpty()) return;
    const QString dir = QFileInfo(QDir::fromNativeSeparators(folder)).absoluteFilePath();
    ui::Navigator::closeRouteOf(this, QDir(dir).filePath(name));
  }

  QLineEdit* folder_;
  QLineEdit* name_;
  QLabel* error_;
};

QCoro::Task<Choice> chooseOnAppNavigator(ShareRequest request) {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) co_return Choice::Open;
  auto choosing = chooseShareAction(*nav, std::move(request));
  const Choice choice = co_await choosing;
  co_return choice;
}

QCoro::Task<std::optional<QString>> saveLocationOnAppNavigator(ShareRequest request) {
  ui::Navigator* nav = appNavigatorKey.currentState();
  if (!nav) co_return std::nullopt;
  auto choosing = chooseSaveLocation(*nav, std::move(request));
  std::optional<QString> path = co_await choosing;
  co_return path;
}

}  // namespace

QCoro::Task<Choice> chooseShareAction(ui::Navigator& navigator, ShareRequest request) {
  ui::DialogOptions options;
  options.maxWidth = 440;
  auto route = std::make_unique<ui::DialogRoute>(buildChoice(request), options);
  route->setName(QStringLiteral("share_dialog"));
  auto showing = navigator.push(std::move(route));
  const QVariant result = co_await showing;
  if (!result.isValid()) co_return Choice::Cancel;
  switch (result.toInt()) {
    case int(Choice::Open): co_return Choice::Open;
    case int(Choice::SaveCopy): co_return Choice::SaveCopy;
    default: co_return Choice::Cancel;
  }
}

QCoro::Task<std::optional<QString>> chooseSaveLocation(ui::Navigator& navigator, ShareRequest request) {
  ui::DialogOptions options;
  options.maxWidth = 480;
  auto route = std::make_unique<ui::DialogRoute>(new SaveCopyForm(request), options);
  route->setName(QStringLiteral("save_copy_dialog"));
  auto showing = navigator.push(std::move(route));
  const QVariant result = co_await showing;
  std::optional<QString> path;
  if (result.typeId() == QMetaType::QString) path = result.toString();
  co_return path;
}

DesktopShareHooks inWindowShareHooks() {
  DesktopShareHooks hooks;
  hooks.choose = [](ShareRequest request) { return chooseOnAppNavigator(std::move(request)); };
  hooks.saveLocation = [](ShareRequest request) {
    return saveLocationOnAppNavigator(std::move(request));
  };
  return hooks;
}
