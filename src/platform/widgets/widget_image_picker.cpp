#include "platform/widgets/widget_image_picker.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include <qcoro/qcorofuture.h>

#include "core/app_error.h"
#include "platform/modules.h"
#include "platform/widgets/camera_module.h"
#include "theme/app_style.h"
#include "ui/app_keys.h"
#include "ui/navigator.h"

namespace {

const QString kChooseFile = QStringLiteral("choose-file");

// --- The system camera, from the camera module -----------------------------------------------

class ModuleCameraFeed final : public CameraFeed {
public:
  explicit ModuleCameraFeed(std::unique_ptr<ModuleCamera> camera) : camera_(std::move(camera)) {
    camera_->onReadyForCaptureChanged = [this](bool ready) { Q_EMIT readyForCaptureChanged(ready); };
    camera_->onCaptured = [this](const QImage& image) { Q_EMIT captured(image); };
    camera_->onFailed = [this](const QString& message) { Q_EMIT failed(message); };
  }
  ~ModuleCameraFeed() override {
    camera_->onReadyForCaptureChanged = nullptr;
    camera_->onCaptured = nullptr;
    camera_->onFailed = nullptr;
  }

  QWidget* createView(QWidget* parent) override { return camera_->createView(parent); }
  void start() override { camera_->start(); }
  void capture() override { camera_->capture(); }
  bool isReadyForCapture() const override { return camera_->isReadyForCapture(); }
  QString description() const override { return camera_->description(); }

private:
  std::unique_ptr<ModuleCamera> camera_;
};

// --- The camera page ----------------------------------------------------------------------------

QLabel* titleLabel(const QString& text, QWidget* parent) {
  auto* title = new QLabel(parent);
  title->setTextFormat(Qt::PlainText);
  title->setText(text);
  title->setStyleSheet(QStringLiteral("color: #111827; font-size: 18px; font-weight: 700;"));
  return title;
}

// The live picture with "Capture"; answers the picture (QImage), kChooseFile, or nothing.
class CameraPage : public QWidget {
public:
  explicit CameraPage(std::unique_ptr<CameraFeed> feed) : feed_(feed.release()) {
    setObjectName(QStringLiteral("cameraPage"));
    feed_->setParent(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(12);
    column->addWidget(titleLabel(QStringLiteral("Take Photo"), this));

    QWidget* view = feed_->createView(this);
    view->setObjectName(QStringLiteral("cameraView"));
    view->setMinimumSize(640, 400);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(view, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("cameraStatus"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: #6B7280;"));
    status_->setText(feed_->description());
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    auto* choose = ui::makeButton(QStringLiteral("Choose File"), ui::ButtonVariant::Outlined, this);
    choose->setObjectName(QStringLiteral("cameraChooseFile"));
    connect(choose, &QPushButton::clicked, this, [this] { ui::Navigator::closeRouteOf(this, kChooseFile); });
    buttons->addWidget(choose);
    buttons->addStretch(1);
    auto* cancel = ui::makeButton(QStringLiteral("Cancel"), ui::ButtonVariant::Text, this);
    cancel->setObjectName(QStringLiteral("cameraCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { ui::Navigator::closeRouteOf(this); });
    buttons->addWidget(cancel);
    capture_ = ui::makeButton(QStringLiteral("Capture"), ui::ButtonVariant::Raised, this);
    capture_->setObjectName(QStringLiteral("cameraCapture"));
    capture_->setEnabled(feed_->isReadyForCapture());
    connect(capture_, &QPushButton::clicked, this, [this] {
      capture_->setEnabled(false);
      feed_->capture();
    });
    buttons->addWidget(capture_);
    column->addLayout(buttons);

    connect(feed_, &CameraFeed::readyForCaptureChanged, capture_, &QPushButton::setEnabled);
    connect(feed_, &CameraFeed::captured, this, [this](const QImage& image) {
      if (image.isNull()) {
        showFailure(QStringLiteral("The camera gave no picture. Please try again."));
        capture_->setEnabled(feed_->isReadyForCapture());
        return;
      }
      ui::Navigator::closeRouteOf(this, QVariant::fromValue(image));
    });
    connect(feed_, &CameraFeed::failed, this, [this](const QString& message) { showFailure(message); });
    feed_->start();
  }

private:
  void showFailure(const QString& message) {
    status_->setStyleSheet(QStringLiteral("color: #B91C1C;"));
    status_->setText(message);
  }

  CameraFeed* feed_;
  QLabel* status_;
  QPushButton* capture_;
};

// --- The file choice ----------------------------------------------------------------------------

// Qt's own file dialog as a widget inside the dialog route; answers the chosen file's path, or
// nothing.
class FileChoicePage : public QWidget {
public:
  explicit FileChoicePage(const QString& folder) {
    setObjectName(QStringLiteral("photoFileChoice"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 12);
    column->setSpacing(8);
    column->addWidget(titleLabel(QStringLiteral("Choose Photo"), this));
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose Photo"), folder,
                                   QStringLiteral("Images (*.jpg *.jpeg *.png *.bmp *.webp *.tif *.tiff)"));
    dialog->setObjectName(QStringLiteral("photoFileDialog"));
    dialog->setWindowFlags(Qt::Widget);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setSizeGripEnabled(false);
    dialog->setMinimumSize(680, 420);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& path) { ui::Navigator::closeRouteOf(this, path); });
    connect(dialog, &QDialog::rejected, this, [this] { ui::Navigator::closeRouteOf(this); });
    column->addWidget(dialog, 1);
  }
};

// --- The picker ---------------------------------------------------------------------------------

QString defaultStartFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QDir(pictures).exists()) return pictures;
  return QDir::homePath();
}

struct SaveOutcome {
  QString path;
  std::exception_ptr failure;
};

// Runs the saving of a photo on a worker of the thread pool; the window does not wait for it.
QCoro::Task<QString> saveOnWorker(std::function<QString()> work) {
  auto future = QtConcurrent::run([work]() -> SaveOutcome {
    try {
      return {work(), nullptr};
    } catch (...) {
      return {QString(), std::current_exception()};
    }
  });
  const SaveOutcome outcome = co_await future;
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  co_return outcome.path;
}

class WidgetImagePicker final : public ImagePicker {
public:
  explicit WidgetImagePicker(WidgetImagePickerHooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.navigator) hooks_.navigator = [] { return appNavigatorKey.currentState(); };
    if (!hooks_.openCamera) hooks_.openCamera = openSystemCamera;
    if (!hooks_.startFolder) hooks_.startFolder = defaultStartFolder;
  }

  QCoro::Task<std::optional<QString>> pickPhoto(PhotoRequest request) override {
    // The hooks as they are now: the picker may be replaced while its dialog is open.
    const WidgetImagePickerHooks hooks = hooks_;
    ui::Navigator* nav = hooks.navigator();
    if (!nav) throw AppError(QStringLiteral("No window is open to take the photo in"));

    std::unique_ptr<CameraFeed> camera = hooks.openCamera(request.preferRearCamera);
    if (camera) {
      ui::DialogOptions options;
      options.maxWidth = 800;
      auto route = std::make_unique<ui::DialogRoute>(new CameraPage(std::move(camera)), options);
      route->setName(QStringLiteral("camera_page"));
      auto shown = nav->push(std::move(route));
      const QVariant answer = co_await shown;
      if (answer.metaType() == QMetaType::fromType<QImage>()) {
        const QImage image = answer.value<QImage>();
        auto saved = saveOnWorker([image, request] { return photo_files::saveAsJpeg(image, request); });
        const QString path = co_await saved;
        co_return path;
      }
      if (answer.toString() != kChooseFile) co_return std::nullopt;
      nav = hooks.navigator();
      if (!nav) co_return std::nullopt;
    }

    ui::DialogOptions options;
    options.maxWidth = 820;
    auto route = std::make_unique<ui::DialogRoute>(new FileChoicePage(hooks.startFolder()), options);
    route->setName(QStringLiteral("photo_file_choice"));
    auto shown = nav->push(std::move(route));
    const QVariant answer = co_await shown;
    const QString chosen = answer.toString();
    if (chosen.isEmpty()) co_return std::nullopt;
    auto copied = saveOnWorker([chosen, request] { return photo_files::copyAsJpeg(chosen, request); });
    const QString path = co_await copied;
    co_return path;
  }

private:
  WidgetImagePickerHooks hooks_;
};

}  // namespace

std::unique_ptr<CameraFeed> openSystemCamera(bool preferRear) {
  QString error;
  auto* open = reinterpret_cast<OpenModuleCameraFn>(
      modules::resolve(QString::fromLatin1(kCameraModuleName), kOpenCameraSymbol, &error));
  if (!open) {
    // Without the module the picker offers the file choice, as on a machine without a camera.
    qWarning("Camera module: %s", qUtf8Printable(error));
    return nullptr;
  }
  std::unique_ptr<ModuleCamera> camera(open(preferRear));
  if (!camera) return nullptr;
  return std::make_unique<ModuleCameraFeed>(std::move(camera));
}

std::unique_ptr<ImagePicker> createWidgetImagePicker(WidgetImagePickerHooks hooks) {
  return std::make_unique<WidgetImagePicker>(std::move(hooks));
}
