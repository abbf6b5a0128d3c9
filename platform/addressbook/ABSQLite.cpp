#include "ABSQLite.h"

#include "NSBundle.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace absql {

void fail(Failure* failure, int code, const QString& path, const QString& message) {
    if (!failure) return;
    failure->code = code & 0xff;
    failure->path = path;
    failure->message = message;
}

int busyTimeoutMs() {
    bool ok = false;
    const int ms = NSBundle::mainBundle().stringForKey(QStringLiteral("AddressBookBusyTimeout")).toInt(&ok);
    return ok && ms >= 0 ? ms : kBusyTimeoutMs;
}

namespace {

quint32 bigEndian32(const unsigned char* bytes) {
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

}  // namespace

bool checkFile(const QString& path, Failure* failure) {
    const QFileInfo info(path);
    if (!info.exists() || info.size() == 0) return true;
    QFile file(path);
    // What cannot be read here SQLite cannot read either; it says so itself when it opens.
    if (!file.open(QIODevice::ReadOnly)) return true;
    const QByteArray header = file.read(100);
    static const QByteArray kMagic("SQLite format 3\0", 16);
    if (header.size() < 100 || !header.startsWith(kMagic)) {
        fail(failure, SQLITE_NOTADB, path, QStringLiteral("%1 is not an SQLite database").arg(path));
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(header.constData());
    const quint32 rawPageSize = quint32(bytes[16]) << 8 | bytes[17];
    const qint64 pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) {
        fail(failure, SQLITE_NOTADB, path, QStringLiteral("%1 has a damaged header").arg(path));
        return false;
    }
    // The page count in the header counts only when the header says it is current (the change
    // counter equals the "version valid for" number), as SQLite itself decides.
    const quint32 pages = bigEndian32(bytes + 28);
    const bool countValid = bigEndian32(bytes + 24) == bigEndian32(bytes + 92);
    const qint64 expected = qint64(pages) * pageSize;
    if (countValid && info.size() < expected) {
        // A write-ahead log that is still to be replayed may hold what the file lacks after a
        // crash in the middle of a checkpoint; SQLite recovers that itself.
        const QFileInfo log(path + QStringLiteral("-wal"));
        if (log.exists() && log.size() > 0) return true;
        fail(failure, SQLITE_CORRUPT, path,
             QStringLiteral("%1 has been cut short: %2 of %3 bytes").arg(path).arg(info.size()).arg(expected));
        return false;
    }
    return true;
}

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

void Statement::rewind() { sqlite3_reset(stmt_); }

void Statement::bind(int index, const QString& text) {
    // Names are short and nearly always ASCII, whose UTF-8 is the same bytes: those are narrowed
    // on the stack (SQLite copies them), with no buffer on the heap for every saved contact.
    constexpr qsizetype kShort = 128;
    const qsizetype size = text.size();
    if (size <= kShort) {
        char narrow[kShort];
        const auto* units = reinterpret_cast<const char16_t*>(text.constData());
        qsizetype i = 0;
        for (; i < size && units[i] < 0x80; ++i) narrow[i] = char(units[i]);
        if (i == size) {
            bindUtf8(index, narrow, size);
            return;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    bindUtf8(index, utf8.constData(), utf8.size());
}

void Statement::bindUtf8(int index, const char* utf8, qsizetype size) {
    sqlite3_bind_text64(stmt_, index, utf8, static_cast<sqlite3_uint64>(size), SQLITE_TRANSIENT, SQLITE_UTF8);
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

const char* Statement::utf8(int column, int* size) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    *size = sqlite3_column_bytes(stmt_, column);
    return data;
}

QString Statement::text(int column) const {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column));
}

std::unique_ptr<Database> Database::open(const QString& path, Failure* failure, Journal journal) {
    if (!checkFile(path, failure)) return nullptr;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        absql::fail(failure, db ? sqlite3_extended_errcode(db) : rc, path,
                    db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        return nullptr;
    }
    std::unique_ptr<Database> database(new Database(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs());
    // WAL lets readers go on while a save writes. With synchronous=NORMAL a committed save
    // survives the process being killed at any point and the file never corrupts; a power cut
    // can take back the last commits, not more. A rollback journal needs FULL for the same.
    const bool wal = journal == Journal::WriteAhead;
    Statement mode(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
    const int modeRc = mode.step();
    if (modeRc != SQLITE_ROW) {
        database->fail(failure, modeRc);
        return nullptr;
    }
    if (mode.text(0).compare(QLatin1String(wal ? "wal" : "delete"), Qt::CaseInsensitive) != 0) {
        // A read-only file keeps the journal it has: nothing can be saved into it.
        absql::fail(failure, SQLITE_READONLY, path, QStringLiteral("cannot switch %1 to its journal mode").arg(path));
        return nullptr;
    }
    mode = Statement();
    if (!database->exec(wal ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", failure)) return nullptr;
    return database;
}

Database::~Database() { sqlite3_close_v2(db_); }

bool Database::exec(const char* sql, Failure* failure) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return true;
    absql::fail(failure, sqlite3_extended_errcode(db_), path_, message ? QString::fromUtf8(message) : lastError());
    sqlite3_free(message);
    return false;
}

QString Database::lastError() const { return QString::fromUtf8(sqlite3_errmsg(db_)); }

void Database::fail(Failure* failure, int rc) const {
    // The connection's own code is the more precise one (an extended code, an I/O error's kind).
    const int code = sqlite3_errcode(db_) != SQLITE_OK ? sqlite3_extended_errcode(db_) : rc;
    absql::fail(failure, code, path_, lastError());
}

bool Database::queryInt(const char* sql, qint64& value, Failure* failure) {
    Statement statement(db_, sql);
    if (!statement.isValid()) {
        fail(failure, sqlite3_errcode(db_));
        return false;
    }
    const int rc = statement.step();
    if (rc != SQLITE_ROW) {
        fail(failure, rc);
        return false;
    }
    value = statement.int64(0);
    return true;
}

}  // namespace absql
