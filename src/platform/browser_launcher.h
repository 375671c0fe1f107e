#pragma once
// Opening an address in the user's default web browser.
#include <QList>
#include <QUrl>
#include <functional>

#include "platform/facility.h"

class BrowserLauncher : public Facility<BrowserLauncher> {
public:
  virtual ~BrowserLauncher() = default;
  // Hands the address to the default browser and returns at once. Throws AppError when no
  // browser could be started.
  virtual void open(const QUrl& url) = 0;
};

// The desktop's default browser (QDesktopServices).
std::unique_ptr<BrowserLauncher> createDesktopBrowserLauncher();

// Opens nothing: records every address and, when set, calls `onOpen` with it (tests).
class ManualBrowserLauncher final : public BrowserLauncher {
public:
  void open(const QUrl& url) override {
    opened.append(url);
    if (onOpen) onOpen(url);
  }
  QList<QUrl> opened;
  std::function<void(const QUrl&)> onOpen;
};
