#include "platform/image_picker.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "core/app_error.h"
#include "platform/private_temp_dir.h"

namespace photo_files {

QImage scaledToMaxWidth(const QImage& image, int maxWidth) {
  if (maxWidth <= 0 || image.width() <= maxWidth) return image;
  return image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
}

QString saveAsJpeg(const QImage& image, const PhotoRequest& request) {
  if (image.isNull()) throw AppError(QStringLiteral("The photo is empty"));
  QImage photo = scaledToMaxWidth(image, request.maxWidth);
  if (photo.hasAlphaChannel()) {
    QImage flat(photo.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, photo);
    painter.end();
    photo = flat;
  }

  // A new file of a name nobody else can take, readable by the current user alone; removed
  // again unless the photo was written whole.
  QTemporaryFile file(privateTempDir() + QStringLiteral("/photo-XXXXXX.jpg"));
  if (!file.open()) {
    throw AppError(QStringLiteral("Could not save the photo: ") + file.errorString());
  }
  QImageWriter writer(&file, "jpeg");
  writer.setQuality(qBound(0, request.quality, 100));
  if (!writer.write(photo) || !file.flush()) {
    throw AppError(QStringLiteral("Could not save the photo: ") + writer.errorString());
  }
  file.setAutoRemove(false);
  return file.fileName();
}

QString copyAsJpeg(const QString& sourcePath, const PhotoRequest& request) {
  QImageReader reader(sourcePath);
  reader.setAutoTransform(true);
  const QImage image = reader.read();
  if (image.isNull()) {
    throw AppError(QStringLiteral("The chosen file is not a readable image"));
  }
  return saveAsJpeg(image, request);
}

}  // namespace photo_files

QCoro::Task<std::optional<QString>> ManualImagePicker::pickPhoto(PhotoRequest request) {
  requests_.append(request);
  const std::optional<QString> path = path_;
  const std::optional<QString> failure = failure_;
  if (delayMs_ > 0) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(delayMs_));
    co_await pause;
  }
  if (failure) throw AppError(*failure);
  co_return path;
}
