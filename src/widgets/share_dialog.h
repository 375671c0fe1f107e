#pragma once
// The desktop's stand-in for a share sheet, inside the window: a dialog offering to open the
// file with the desktop's viewer or to save a copy, and a small dialog asking for the folder and
// file name of the copy. Installed at start-up as the choice of the desktop share facility:
//
//   ShareFacility::install(createDesktopShareFacility(inWindowShareHooks()));
//
// Parts, by objectName: "shareDialog" with "shareFileName", "shareOpen", "shareSave",
// "shareCancel"; "saveCopyDialog" with "saveCopyFolder", "saveCopyName", "saveCopyError",
// "saveCopyCancel", "saveCopySave".
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/share_facility.h"

namespace ui {
class Navigator;
}

// Asks what to do with the file; a dismissed dialog is Cancel.
QCoro::Task<DesktopShareHooks::Choice> chooseShareAction(ui::Navigator& navigator,
                                                         ShareRequest request);

// Asks where to save the copy: a folder (the documents folder at first) and a file name (the
// file's own at first). Answers the full path, or nothing when cancelled. The folder must exist
// and the name must be a plain file name that is not taken in that folder; otherwise the dialog
// says why and stays open.
QCoro::Task<std::optional<QString>> chooseSaveLocation(ui::Navigator& navigator,
                                                       ShareRequest request);

// The hooks above, shown on the application-wide navigator (the viewer is the facility's own).
// Without a navigator the file is opened with the viewer, as without hooks.
DesktopShareHooks inWindowShareHooks();
