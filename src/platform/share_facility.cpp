#include "platform/share_facility.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

#include "core/app_error.h"

namespace {

bool openWithDesktopViewer(const QString& path) {
  // Absolute, so the viewer can never read the name as an option.
  const QString file = QFileInfo(path).absoluteFilePath();
#if defined(Q_OS_LINUX)
  return QProcess::startDetached(QStringLiteral("xdg-open"), {file});
#else
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
#endif
}

void saveCopy(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly)) {
    throw AppError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
  }
  const QByteArray bytes = source.readAll();
  QSaveFile target(to);
  if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit()) {
    throw AppError(QStringLiteral("Cannot save %1: %2").arg(to, target.errorString()));
  }
}

class DesktopShareFacility final : public ShareFacility {
public:
  explicit DesktopShareFacility(DesktopShareHooks hooks) : hooks_(std::move(hooks)) {
    if (!hooks_.openWithViewer) hooks_.openWithViewer = openWithDesktopViewer;
  }

  QCoro::Task<> share(QString path, QString mimeType, QString subject, QString text) override {
    ShareRequest request{std::move(path), std::move(mimeType), std::move(subject), std::move(text)};
    if (!QFileInfo::exists(request.path)) {
      throw AppError(QStringLiteral("Cannot share %1: the file does not exist").arg(request.path));
    }
    const DesktopShareHooks hooks = hooks_;  // the facility may be replaced while the user chooses
    Choice choice = Choice::Open;
    if (hooks.choose) {
      auto choosing = hooks.choose(request);
      choice = co_await choosing;
    }
    switch (choice) {
      case Choice::Cancel:
        co_return;
      case Choice::Open:
        if (!hooks.openWithViewer(request.path)) {
          throw AppError(QStringLiteral("Cannot open %1 with the desktop's viewer").arg(request.path));
        }
        co_return;
      case Choice::SaveCopy: {
        if (!hooks.saveLocation) throw AppError(QStringLiteral("Saving a copy is not available"));
        auto saving = hooks.saveLocation(request);
        const std::optional<QString> target = co_await saving;
        if (!target || target->isEmpty()) co_return;
        saveCopy(request.path, *target);
        co_return;
      }
    }
  }

private:
  using Choice = DesktopShareHooks::Choice;
  DesktopShareHooks hooks_;
};

}  // namespace

std::unique_ptr<ShareFacility> createDesktopShareFacility(DesktopShareHooks hooks) {
  return std::make_unique<DesktopShareFacility>(std::move(hooks));
}

QCoro::Task<> RecordingShareFacility::share(QString path, QString mimeType, QString subject,
                                            QString text) {
  if (failure) throw AppError(*failure);
  requests.append({std::move(path), std::move(mimeType), std::move(subject), std::move(text)});
  co_return;
}
