/*
 * Diverts Qt's process-wide message handler into one static list, which outlives the capturing
 * object and is emptied when the next is constructed.
 */
#pragma once
// Collects every message written to the debug log while it lives.
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LogCapture {
public:
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  static bool contains(const QString& text) {
    for (const QString& line : lines()) {
      if (line.contains(text)) return true;
    }
    return false;
  }

private:
  // Nothing is forwarded to previous_, so captured messages never reach the handler installed
  // before.
  static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { lines().append(message); }
  QtMessageHandler previous_;
};
