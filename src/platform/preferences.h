#pragma once
// Key-value preferences holding texts and whole numbers; an absent key reads as absent.
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/facility.h"

class Preferences : public Facility<Preferences> {
public:
  virtual ~Preferences() = default;
  virtual std::optional<QString> getString(const QString& key) const = 0;
  virtual std::optional<qint64> getInt(const QString& key) const = 0;
  virtual void setString(const QString& key, const QString& value) = 0;
  virtual void setInt(const QString& key, qint64 value) = 0;
  virtual void remove(const QString& key) = 0;
  virtual bool contains(const QString& key) const = 0;
};

// The real store: QSettings under the program's name in the user's configuration folder.
std::unique_ptr<Preferences> createSystemPreferences();
// An in-memory store (tests, benchmarks).
std::unique_ptr<Preferences> createMemoryPreferences();
