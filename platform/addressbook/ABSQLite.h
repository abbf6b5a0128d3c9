#pragma once
// A thin RAII layer over the SQLite C API for the address book's own stores.
// Values only ever reach SQL as bound parameters.

#include <QString>

#include <sqlite3.h>

#include <memory>

namespace absql {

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
    void bind(int index, const QString& text);
    void bindTextOrNull(int index, const QString* text);
    void bind(int index, qint64 value);
    void bindNull(int index);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    bool isNull(int column) const;
    qint64 int64(int column) const;
    QString text(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
};

class Database {
public:
    enum class Journal { WriteAhead, Rollback };
    // Opens (creating when missing) the database at path with a busy timeout, in WAL mode or
    // with a rollback journal. Nil, with the reason in error, when that fails.
    static std::unique_ptr<Database> open(const QString& path, QString* error, Journal journal = Journal::WriteAhead);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    bool exec(const char* sql, QString* error);
    QString lastError() const;
    // Runs sql, which must give one integer row; fallback when it gives none.
    qint64 queryInt(const char* sql, qint64 fallback);

private:
    explicit Database(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

// How long a writer waits for another connection's transaction before it gives up.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace absql
