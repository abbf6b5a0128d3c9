#include "RawDatabase.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

QString addressBookFile() {
    return QDir(qEnvironmentVariable("QUORVEL_DATA_DIR")).filePath(QStringLiteral("AddressBook.sqlite3"));
}

RawDatabase::RawDatabase(const QString& path) {
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
    } else {
        sqlite3_busy_timeout(db_, 5000);
    }
}

RawDatabase::~RawDatabase() { sqlite3_close(db_); }

bool RawDatabase::exec(const QString& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (message) qWarning("%s", message);
    sqlite3_free(message);
    return rc == SQLITE_OK;
}

std::vector<QStringList> RawDatabase::rows(const QString& sql, const QStringList& parameters) {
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

qint64 RawDatabase::count(const QString& sql, const QStringList& parameters) {
    const auto result = rows(sql, parameters);
    return result.empty() ? -1 : result.front().value(0).toLongLong();
}
