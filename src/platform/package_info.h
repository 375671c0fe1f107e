#pragma once
// The program's own version and build number.
#include <QString>
#include <optional>

#include "platform/facility.h"

class PackageInfo : public Facility<PackageInfo> {
public:
  virtual ~PackageInfo() = default;
  // The version without its build number ("1.0.0"). Throws AppError when it cannot be read.
  virtual QString version() const = 0;
  // The build number ("1"). Throws AppError when it cannot be read.
  virtual QString buildNumber() const = 0;
};

// The version and build number of this build (the settings of the build).
std::unique_ptr<PackageInfo> createSystemPackageInfo();

// Answers the values it was given, or fails with `failure` when that is set (tests).
class ManualPackageInfo final : public PackageInfo {
public:
  explicit ManualPackageInfo(QString version = QStringLiteral("1.0.0"),
                             QString build = QStringLiteral("1"))
      : versionText(std::move(version)), buildText(std::move(build)) {}
  QString version() const override;
  QString buildNumber() const override;

  QString versionText;
  QString buildText;
  std::optional<QString> failure;
};
