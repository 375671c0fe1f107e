#pragma once
// The PIN dialog of the PIN guard: the user types the shop's security PIN and the server checks
// it (ApiService::verifyPin). A click outside it and Escape do not close it; "Cancel" does.
//
// Parts, by objectName: "pinDialog", "pinTitle", "pinMessage", "pinField", "pinVisibility"
// (the eye button), "pinError" (hidden while there is no error), "pinCancel", "pinUnlock".
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class PinDialog {
public:
  PinDialog() = delete;

  // Opens the dialog over the page `context` (on its navigator, else the application-wide one)
  // and answers true only when the server accepted the PIN; false on "Cancel", when the dialog
  // is closed in any other way, or when there is no navigator to show it on.
  static QCoro::Task<bool> show(QWidget* context, QString message, QString title);
};
