#pragma once
// One raw connection to a database file, through the SQLite C API and independent of the
// address book's own code: for reading back what the address book wrote and for arranging
// failures (triggers) that the address book cannot arrange itself.

#include <QString>
#include <QStringList>

#include <vector>

struct sqlite3;

// The address book's file in the current data folder (QUORVEL_DATA_DIR), as the README names it.
QString addressBookFile();

class RawDatabase {
public:
    explicit RawDatabase(const QString& path);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    bool exec(const QString& sql);
    // Every row of a query, each column as text (a null column as a null QString).
    std::vector<QStringList> rows(const QString& sql, const QStringList& parameters = {});
    // The first column of the first row as a number; -1 when there is no row.
    qint64 count(const QString& sql, const QStringList& parameters = {});

private:
    sqlite3* db_ = nullptr;
};
