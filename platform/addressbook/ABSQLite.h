#pragma once
// A thin RAII layer over the SQLite C API for the address book's own stores.
// Values only ever reach SQL as bound parameters.

#include <QString>

#include <sqlite3.h>

#include <memory>

namespace absql {

// What went wrong with a database file: SQLite's primary result code (SQLITE_CORRUPT or
// SQLITE_NOTADB for a damaged file, SQLITE_FULL, SQLITE_BUSY, SQLITE_READONLY, ...), the file
// concerned and SQLite's own words. The code tells a caller what to say to the user.
struct Failure {
    int code = SQLITE_OK;
    QString path;
    QString message;

    bool damaged() const { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }
};

// Fills failure, when given, with code (extended codes are reduced to their primary code).
void fail(Failure* failure, int code, const QString& path, const QString& message);

// Looks at a database file before SQLite opens it, so that a damaged file is found before
// anything is written into it: a missing or empty file is fine (a new database); anything
// else must carry SQLite's header, and a file shorter than the size its header gives has
// been cut short. Reads the first 100 bytes and costs a stat, once per opened file.
bool checkFile(const QString& path, Failure* failure);

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept : stmt_(other.stmt_) { other.stmt_ = nullptr; }
    Statement& operator=(Statement&& other) noexcept;

    bool isValid() const { return stmt_ != nullptr; }
    // Clears the previous run and its bindings, ready to bind and step again.
    void reset();
    // Clears the previous run only; the bindings stay for the next.
    void rewind();
    void bind(int index, const QString& text);
    void bindUtf8(int index, const char* utf8, qsizetype size);
    void bindTextOrNull(int index, const QString* text);
    void bind(int index, qint64 value);
    void bindNull(int index);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes, valid until the next step or reset; null when it holds NULL.
    const char* utf8(int column, int* size) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    enum class Journal { WriteAhead, Rollback };
    // Opens (creating when missing) the database at path with the busy timeout of the
    // setting AddressBookBusyTimeout (milliseconds), in WAL mode or with a rollback journal.
    // A damaged file is refused before SQLite touches it. Nil, with failure, when that fails.
    static std::unique_ptr<Database> open(const QString& path, Failure* failure, Journal journal = Journal::WriteAhead);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }
    bool exec(const char* sql, Failure* failure);
    QString lastError() const;
    // Fills failure with rc and the connection's last message.
    void fail(Failure* failure, int rc) const;
    // Runs sql, which must give one integer row; false with failure when it gives none.
    bool queryInt(const char* sql, qint64& value, Failure* failure);

private:
    Database(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_;
    QString path_;
};

// How long a writer waits for another connection's transaction before it gives up, unless
// the setting AddressBookBusyTimeout says otherwise.
constexpr int kBusyTimeoutMs = 5000;
int busyTimeoutMs();

}  // namespace absql
