#pragma once
// Key-value preferences holding texts and whole numbers; an absent key reads as absent.
//
// The operations belong to the window's thread, but for write(), which any thread may call: a
// worker writes large values with it (the dashboard's snapshot), so that the store's file is
// written off the window's thread. Two threads never write the store at once. Every other
// operation asserts the window's thread (core/thread_check.h): a worker that reads the store
// stops a debug build at once.
#include <QList>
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

  // One change of write(): the value to keep under `key` (a text or a whole number), or without
  // one, the key removed.
  struct Change {
    QString key;
    std::optional<QVariant> value;
  };
  // Makes the changes in their order and writes them to the store; safe on any thread.
  virtual void write(const QList<Change>& changes) = 0;
};

// The real store: QSettings under the program's name in the user's configuration folder.
std::unique_ptr<Preferences> createSystemPreferences();
// An in-memory store (tests, benchmarks).
std::unique_ptr<Preferences> createMemoryPreferences();
