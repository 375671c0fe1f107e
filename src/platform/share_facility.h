#pragma once
// Handing one file to the user to send or keep (the share sheet where the system has one).
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/facility.h"

struct ShareRequest {
  QString path;      // the file, with the platform's separators
  QString mimeType;  // "application/pdf"
  QString subject;
  QString text;
};

class ShareFacility : public Facility<ShareFacility> {
public:
  virtual ~ShareFacility() = default;
  // Offers the file; completes once the request has been taken (what the user then does is not
  // looked at). Fails with AppError when the file cannot be offered.
  virtual QCoro::Task<> share(QString path, QString mimeType, QString subject, QString text) = 0;
};

// The desktop's stand-in for a share sheet (Linux has none): the user is offered to open the
// file with the desktop's viewer or to save a copy elsewhere. The choice and the place of the
// copy are asked through hooks that the user interface installs; without a choice hook the file
// is opened with the viewer.
struct DesktopShareHooks {
  enum class Choice { Open, SaveCopy, Cancel };
  // Asks the user what to do with the file.
  std::function<QCoro::Task<Choice>(ShareRequest)> choose;
  // Asks where to save the copy (a full file path), or nothing when the user cancels.
  std::function<QCoro::Task<std::optional<QString>>(ShareRequest)> saveLocation;
  // Opens a file with the desktop's viewer; answers false when that cannot be started.
  // Default: `xdg-open <path>` started detached (an argument list, never a shell).
  std::function<bool(QString path)> openWithViewer;
};
std::unique_ptr<ShareFacility> createDesktopShareFacility(DesktopShareHooks hooks = {});

// Records every request and answers at once, or fails with `failure` when it is set (tests).
class RecordingShareFacility final : public ShareFacility {
public:
  QCoro::Task<> share(QString path, QString mimeType, QString subject, QString text) override;
  QList<ShareRequest> requests;
  std::optional<QString> failure;
};
