#include "platform/package_info.h"

#include "core/app_error.h"
#include "core/build_config.h"

namespace {
class BuildPackageInfo final : public PackageInfo {
public:
  QString version() const override { return QString::fromLatin1(build_config::kAppVersion); }
  QString buildNumber() const override { return QString::fromLatin1(build_config::kBuildNumber); }
};
}  // namespace

std::unique_ptr<PackageInfo> createSystemPackageInfo() {
  return std::make_unique<BuildPackageInfo>();
}

QString ManualPackageInfo::version() const {
  if (failure) throw AppError(*failure);
  return versionText;
}

QString ManualPackageInfo::buildNumber() const {
  if (failure) throw AppError(*failure);
  return buildText;
}
