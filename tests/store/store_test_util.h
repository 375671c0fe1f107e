#pragma once
// Helpers shared by the local store, sync and repository tests.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

#include "api/api_test_util.h"
#include "core/json.h"
#include "services/local_database_service.h"

namespace store_test {

using api_test::failureOf;
using api_test::run;

// A read-only look at a store file through a connection of the test's own.
class FileView {
public:
  explicit FileView(const QString& path) : name_(QStringLiteral("store-test-view-%1").arg(++counter())) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    db.open();
  }
  ~FileView() {
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
  }
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;

  QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

  // The first column of every row of a query.
  QStringList column(const QString& sql, const QVariantList& values = {}) const {
    QSqlQuery q(db());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    q.exec();
    QStringList out;
    while (q.next()) out << (q.value(0).isNull() ? QStringLiteral("<null>") : q.value(0).toString());
    return out;
  }
  QVariant scalar(const QString& sql, const QVariantList& values = {}) const {
    QSqlQuery q(db());
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    q.exec();
    return q.next() ? q.value(0) : QVariant();
  }
  bool exec(const QString& sql) const {
    QSqlQuery q(db());
    return q.exec(sql);
  }

private:
  static std::atomic<int>& counter() {
    static std::atomic<int> c{0};
    return c;
  }
  QString name_;
};

// A fresh, opened process-wide store in its own folder.
inline LocalDatabaseService& freshStore(const QString& folder) {
  LocalDatabaseService::replaceInstance(std::make_unique<LocalDatabaseService>(folder));
  run(LocalDatabaseService::instance().init());
  return LocalDatabaseService::instance();
}

inline Json parse(const char* text) { return Json::parse(text); }

}  // namespace store_test
