#pragma once
// The top notification: a coloured banner that slides down at the top of the page area (below
// the title bar, above every page, dialog and sheet), stays for 5 seconds and slides back up, or
// goes at once when it or its cross is clicked. It lives in the navigator's overlay, so it stays
// when the page that showed it closes. Each call makes a new banner; banners shown in quick
// succession lie on top of each other at the same place, the newest on top, each with its own
// timer. The customer and item lists use it to say why the server refused a deletion.
//
//   showTopNotification(this, errorMessage, QStringLiteral("Cannot delete customer"));
//
// Parts, by objectName: "topNotification" (the banner), "topNotificationTitle",
// "topNotificationMessage" (hidden when the message is blank), "topNotificationClose".
#include <QColor>
#include <QString>

class QWidget;

enum class NotificationType { success, error, warning, info };

// The icon (a glyph of ui/icons.h) and the background colour of a kind.
QString notificationIcon(NotificationType type);
QColor notificationColor(NotificationType type);

struct TopNotificationTiming {
  int displayMs = 5000;  // from the moment the banner is first shown, the slide included
  int slideMs = 350;
};

// Shows a banner of the kind NotificationType::error with the bold `title` and, under it,
// `message`, over the navigator of `context` (the application-wide one when `context` lies in
// none). Returns at once. Does nothing when there is no navigator.
void showTopNotification(QWidget* context, const QString& message, const QString& title,
                         TopNotificationTiming timing = {});
