#include "ABSQLite.h"

#include <QByteArray>

namespace absql {

Statement::Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        other.stmt_ = nullptr;
    }
    return *this;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void Statement::bindTextOrNull(int index, const QString* text) {
    if (text)
        bind(index, *text);
    else
        bindNull(index);
}

void Statement::bind(int index, qint64 value) { sqlite3_bind_int64(stmt_, index, value); }

void Statement::bindNull(int index) { sqlite3_bind_null(stmt_, index); }

int Statement::step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

qint64 Statement::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

std::unique_ptr<Database> Database::open(const QString& path, QString* error, Journal journal) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<Database> database(new Database(db));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL lets readers go on while a save writes. With synchronous=NORMAL a committed save
    // survives the process being killed at any point and the file never corrupts; a power cut
    // can take back the last commits, not more. A rollback journal needs FULL for the same.
    const bool wal = journal == Journal::WriteAhead;
    Statement mode(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    const int modeRc = mode.step();
    if (modeRc != SQLITE_ROW || mode.text(0).compare(QLatin1String(wal ? "wal" : "delete"), Qt::CaseInsensitive) != 0) {
        if (error) *error = QStringLiteral("cannot open %1: %2").arg(path, database->lastError());
        return nullptr;
    }
    mode = Statement();
    if (!database->exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", error)) return nullptr;
    return database;
}

Database::~Database() { sqlite3_close_v2(db_); }

bool Database::exec(const char* sql, QString* error) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = message ? QString::fromUtf8(message) : lastError();
    sqlite3_free(message);
    return false;
}

QString Database::lastError() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

qint64 Database::queryInt(const char* sql, qint64 fallback) {
    Statement statement(db_, sql);
    if (statement.step() != SQLITE_ROW) return fallback;
    return statement.int64(0);
}

}  // namespace absql
