/*
 * Works out the shop server's base address anew on each call: the first of the process-wide
 * override, the environment and the build setting that is not empty wins.
 */
#include "core/app_config.h"

#include "core/build_config.h"

namespace app_config {
namespace {
QString& overrideUrl() {
  static QString url;
  return url;
}
QString stripTrailingSlash(QString url) {
  while (url.endsWith(u'/')) url.chop(1);
  return url;
}
}  // namespace

QString apiBaseUrl() {
  if (!overrideUrl().isEmpty()) return overrideUrl();
  const QString env = qEnvironmentVariable("SHOP_API_BASE_URL");
  if (!env.isEmpty()) return stripTrailingSlash(env);
  return QString::fromLatin1(build_config::kApiBaseUrl);
}

// An empty text takes the override away again, so the environment and the build setting count once
// more.
void setApiBaseUrl(const QString& url) { overrideUrl() = stripTrailingSlash(url); }
}  // namespace app_config
