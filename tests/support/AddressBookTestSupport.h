#pragma once
// Shared by the address-book tests: a private data folder per test and a direct look at the
// database file through the SQLite C API, independent of the address book's own code.

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <memory>
#include <vector>

// The files the README names: the address book and the permission settings in the data folder.
inline QString addressBookFile() {
    return QDir(qEnvironmentVariable("QUORVEL_DATA_DIR")).filePath("AddressBook.sqlite3");
}

// A fresh, empty data folder for the current test, set before anything opens the address book.
class DataFolder {
public:
    DataFolder() {
        QVERIFY(dir_.isValid());
        qputenv("QUORVEL_DATA_DIR", dir_.path().toUtf8());
    }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// One raw connection to a database file, for reading back what the address book wrote and
// for arranging failures (triggers) that the address book cannot arrange itself.
class RawDatabase {
public:
    explicit RawDatabase(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        } else {
            sqlite3_busy_timeout(db_, 5000);
        }
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    bool exec(const QString& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
        if (message) qWarning("%s", message);
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }

    // Every row of a query, each column as text (a null column as a null QString).
    std::vector<QStringList> rows(const QString& sql, const QStringList& parameters = {}) {
        std::vector<QStringList> result;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            qWarning("%s", sqlite3_errmsg(db_));
            return result;
        }
        for (int i = 0; i < parameters.size(); ++i) {
            const QByteArray bytes = parameters[i].toUtf8();
            sqlite3_bind_text(stmt, i + 1, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    row << QString();
                else
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                             sqlite3_column_bytes(stmt, c));
            }
            result.push_back(row);
        }
        sqlite3_finalize(stmt);
        return result;
    }

    qint64 count(const QString& sql, const QStringList& parameters = {}) {
        const auto result = rows(sql, parameters);
        return result.empty() ? -1 : result.front().value(0).toLongLong();
    }

private:
    sqlite3* db_ = nullptr;
};
