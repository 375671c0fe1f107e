#pragma once
// Taking one photo: from the camera (the rear camera preferred) or, where the machine has no
// camera, from an image file the user chooses. Either way the photo is handed over as a new
// JPEG file in the program's private temporary folder, never as the user's own file, so the
// caller deletes it when done.
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/facility.h"
#include "platform/camera_choice.h"

struct PhotoRequest {
  int maxWidth = 2000;          // a wider photo is scaled down to this width, proportions kept
  int quality = 90;             // JPEG quality, 0 to 100
  bool preferRearCamera = true;

  friend bool operator==(const PhotoRequest&, const PhotoRequest&) = default;
};

class ImagePicker : public Facility<ImagePicker> {
public:
  virtual ~ImagePicker() = default;
  // The path of the photo's file, or nothing when the user cancelled. Fails with AppError when
  // no photo can be taken.
  virtual QCoro::Task<std::optional<QString>> pickPhoto(PhotoRequest request) = 0;
};

// The work on a photo that shows nothing: shared by the camera and the file choice.
namespace photo_files {

// The image scaled down to at most maxWidth pixels wide (smoothly, proportions kept); a
// narrower image, or maxWidth 0 or below, leaves it as it is.
QImage scaledToMaxWidth(const QImage& image, int maxWidth);

// Writes the image, scaled as the request says and flattened onto white where it is
// transparent, as a JPEG of the request's quality to a new file in the private temporary
// folder; answers the file's path. Fails with AppError when it cannot be written.
QString saveAsJpeg(const QImage& image, const PhotoRequest& request);

// Reads an image file the user chose (turned upright as its orientation tag says) and saves it
// with saveAsJpeg. Fails with AppError when the file is not a readable image.
QString copyAsJpeg(const QString& sourcePath, const PhotoRequest& request);

}  // namespace photo_files

// A picker whose answer tests set by hand: a path, a cancelled photo, or a failure. It answers
// at once, or after delayMs milliseconds when that is set.
class ManualImagePicker final : public ImagePicker {
public:
  void answerPath(const QString& path) {
    path_ = path;
    failure_.reset();
  }
  void answerCancelled() {
    path_.reset();
    failure_.reset();
  }
  void answerFailure(const QString& message) { failure_ = message; }
  void setDelayMs(int ms) { delayMs_ = ms; }
  // Every request asked of the picker, in order.
  const QList<PhotoRequest>& requests() const { return requests_; }

  QCoro::Task<std::optional<QString>> pickPhoto(PhotoRequest request) override;

private:
  std::optional<QString> path_;
  std::optional<QString> failure_;
  int delayMs_ = 0;
  QList<PhotoRequest> requests_;
};
