#pragma once
#include <QString>

namespace app_config {
// The shop server's base address (path ending in /api, no trailing slash): the build setting,
// or SHOP_API_BASE_URL from the environment when that is set (development and tests).
QString apiBaseUrl();
// Overrides the base address for the rest of the process (tests).
void setApiBaseUrl(const QString& url);
}  // namespace app_config
