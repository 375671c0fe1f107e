#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QThread>
#include <memory>

#include "core/thread_check.h"

namespace {

// The settings file holds who is signed in: it and its folder are readable by this user alone.
void keepPrivate(const QSettings& settings) {
  const QString file = settings.fileName();
  const QFileInfo info(file);
  const QString folder = info.absolutePath();
  if (QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink()) {
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  if (info.exists() && !info.isSymLink()) {
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
}

QSettings* openSettings() {
  return new QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrelle"),
                       QStringLiteral("Kestrelle"));
}

void apply(QSettings& settings, const QList<Preferences::Change>& changes) {
  for (const Preferences::Change& change : changes) {
    if (change.value) {
      settings.setValue(change.key, *change.value);
    } else {
      settings.remove(change.key);
    }
  }
  settings.sync();
  keepPrivate(settings);
}

class SettingsPreferences final : public Preferences {
public:
  SettingsPreferences() : settings_(QSettings::IniFormat, QSettings::UserScope,
                                    QStringLiteral("Kestrelle"), QStringLiteral("Kestrelle")) {
    keepPrivate(settings_);
  }

  std::optional<QString> getString(const QString& key) const override {
    ASSERT_WINDOW_THREAD();
    const QVariant v = settings_.value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
  }
  std::optional<qint64> getInt(const QString& key) const override {
    ASSERT_WINDOW_THREAD();
    const QVariant v = settings_.value(key);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
  }
  void setString(const QString& key, const QString& value) override {
    ASSERT_WINDOW_THREAD();
    settings_.setValue(key, value);
    settings_.sync();
    keepPrivate(settings_);
  }
  void setInt(const QString& key, qint64 value) override {
    ASSERT_WINDOW_THREAD();
    settings_.setValue(key, value);
    settings_.sync();
    keepPrivate(settings_);
  }
  void remove(const QString& key) override {
    ASSERT_WINDOW_THREAD();
    settings_.remove(key);
    settings_.sync();
    keepPrivate(settings_);
  }
  bool contains(const QString& key) const override {
    ASSERT_WINDOW_THREAD();
    return settings_.contains(key);
  }

  void write(const QList<Change>& changes) override {
    if (QThread::currentThread() == settings_.thread()) {
      apply(settings_, changes);
      return;
    }
    // A QSettings object is for one thread. Another object of the same file on this thread shares
    // the file's contents with the window's (in this process, at once), and Qt writes the file
    // under one lock, so the two threads never write it at once.
    const std::unique_ptr<QSettings> own(openSettings());
    apply(*own, changes);
  }

private:
  mutable QSettings settings_;
};

// (Its values are guarded by a lock, as write() may come from a worker.)
class MemoryPreferences final : public Preferences {
public:
  std::optional<QString> getString(const QString& key) const override {
    ASSERT_WINDOW_THREAD();
    const QMutexLocker locked(&lock_);
    auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    return it->toString();
  }
  std::optional<qint64> getInt(const QString& key) const override {
    ASSERT_WINDOW_THREAD();
    const QMutexLocker locked(&lock_);
    auto it = values_.constFind(key);
    if (it == values_.cend()) return std::nullopt;
    bool ok = false;
    const qint64 n = it->toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
  }
  void setString(const QString& key, const QString& value) override {
    ASSERT_WINDOW_THREAD();
    const QMutexLocker locked(&lock_);
    values_.insert(key, value);
  }
  void setInt(const QString& key, qint64 value) override {
    ASSERT_WINDOW_THREAD();
    const QMutexLocker locked(&lock_);
    values_.insert(key, value);
  }
  void remove(const QString& key) override {
    ASSERT_WINDOW_THREAD();
    const QMutexLocker locked(&lock_);
    values_.remove(key);
  }
  bool contains(const QString& key) const override {
    ASSERT_WINDOW_THREAD();
    const QMutexLocker locked(&lock_);
    return values_.contains(key);
  }
  void write(const QList<Change>& changes) override {
    const QMutexLocker locked(&lock_);
    for (const Change& change : changes) {
      if (change.value) {
        values_.insert(change.key, *change.value);
      } else {
        values_.remove(change.key);
      }
    }
  }

private:
  mutable QMutex lock_;
  QHash<QString, QVariant> values_;
};

}  // namespace

std::unique_ptr<Preferences> createSystemPreferences() { return std::make_unique<SettingsPreferences>(); }
std::unique_ptr<Preferences> createMemoryPreferences() { return std::make_unique<MemoryPreferences>(); }
