#include "ABStore.h"

#include "ABSQLite.h"
#include "ABStoredPeople.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <utility>

namespace {

constexpr qint64 kSchemaVersion = 1;

// A person is one row: a save of one contact writes one row, and a person is whole or absent.
// The phone numbers are the multi-value as a JSON array of {"identifier", "label", "value"}
// (json_each reads them in the sqlite3 tool). uid is drawn at random when a person is first
// saved: a handle still holding a person that was removed meanwhile cannot remove or
// rewrite a newcomer who was given the same id.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS person(
    id INTEGER PRIMARY KEY,
    uid INTEGER NOT NULL DEFAULT (random()),
    first TEXT,
    last TEXT,
    organization TEXT,
    phones TEXT
);
PRAGMA user_version = 1;
)sql";

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

bool identify(const char* path, FileIdentity& identity) {
    struct stat info {};
    if (::stat(path, &info) != 0) return false;
    identity = {info.st_dev, info.st_ino};
    return true;
}

struct Registered {
    std::shared_ptr<ABStore> store;
    FileIdentity identity;
    QByteArray encodedPath;  // what stat() is given on every handle, encoded once
};

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<QString, Registered>& registry() {
    static std::map<QString, Registered> stores;
    return stores;
}

// Resets a statement after its use, so that no finished statement keeps a read transaction open
// on the file. Every use of the store's statements goes through this, so each one starts out
// reset: a save runs three of them per contact. Their bindings are left as they are: every use
// binds every parameter of its statement anew.
class Use {
public:
    explicit Use(absql::Statement& statement) : statement_(statement) {}
    ~Use() { statement_.rewind(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

private:
    absql::Statement& statement_;
};

const QString* textOf(const CFStringRef& value) { return value ? &value->qString() : nullptr; }

CFStringRef stringOrNil(const absql::Statement& statement, int column) {
    if (statement.isNull(column)) return nullptr;
    return std::make_shared<NSString>(statement.text(column));
}

// A number and its label are a few dozen characters that need no escaping, and this runs for
// every saved contact: they are copied straight into the string, grown once; only text that holds
// a quote, a backslash or a control character goes character by character.
template <class Unit>
void appendEscaped(std::string& out, const Unit* units, qsizetype size) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(size));
    char* to = out.data() + start;
    qsizetype i = 0;
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned>(units[i]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        *to++ = char(c);
    }
    if (i == size) return;
    out.resize(static_cast<std::size_t>(to - out.data()));
    for (; i < size; ++i) {
        const auto c = static_cast<unsigned>(units[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
}

// Text that is all ASCII (numbers, the platform's labels) is copied as it is; anything else goes
// through its UTF-8 bytes, where a byte of a multi-byte character is never one that needs escaping.
void appendJsonString(std::string& out, const QString& text) {
    const auto* chars = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // A number or a label: short ASCII with nothing to escape, quoted on the stack and appended at once.
    constexpr qsizetype kShort = 62;
    if (size <= kShort) {
        char quoted[kShort + 2];
        qsizetype i = 0;
        for (; i < size; ++i) {
            const char16_t c = chars[i];
            if (c >= 0x80 || c < 0x20 || c == '"' || c == '\\') break;
            quoted[i + 1] = char(c);
        }
        if (i == size) {
            quoted[0] = quoted[size + 1] = '"';
            out.append(quoted, static_cast<std::size_t>(size + 2));
            return;
        }
    }
    out += '"';
    if (std::all_of(chars, chars + size, [](char16_t c) { return c < 0x80; })) {
        appendEscaped(out, chars, size);
    } else {
        const QByteArray utf8 = text.toUtf8();
        appendEscaped(out, reinterpret_cast<const unsigned char*>(utf8.constData()), utf8.size());
    }
    out += '"';
}

// The multi-value as stored: [{"identifier":0,"label":"_$!<Mobile>!$_","value":"138..."}].
// Written by hand: it is on the path of every saved contact, and the format is this small.
void bindPhones(absql::Statement& statement, int index, const ABMultiValueRef& phones) {
    if (!phones) {
        statement.bindNull(index);
        return;
    }
    // One buffer per thread, kept from save to save: SQLite copies what is bound.
    thread_local std::string json;
    json.clear();
    json += '[';
    for (const auto& entry : phones->entries()) {
        const auto* value = dynamic_cast<const NSString*>(entry.value.get());
        if (!value) continue;  // only strings get into a multi-value of strings
        if (json.size() > 1) json += ',';
        json += "{\"identifier\":";
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof digits, entry.identifier);
        json.append(digits, written.ptr);
        json += ",\"label\":";
        if (entry.label)
            appendJsonString(json, entry.label->qString());
        else
            json += "null";
        json += ",\"value\":";
        appendJsonString(json, value->qString());
        json += '}';
    }
    json += ']';
    statement.bindUtf8(index, json.data(), json.size());
}

// Entries that are not what this book writes (edited by hand) are left out, not guessed at.
ABMultiValueRef phonesFromJson(const QString& text) {
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isArray()) return nullptr;
    std::vector<ABMultiValue::Entry> entries;
    ABMultiValueIdentifier next = 0;
    for (const QJsonValue& item : document.array()) {
        const QJsonObject object = item.toObject();
        const QJsonValue value = object.value(QStringLiteral("value"));
        if (!value.isString()) continue;
        ABMultiValueIdentifier identifier = object.value(QStringLiteral("identifier")).toInt(next);
        if (identifier < 0) identifier = next;
        const QJsonValue label = object.value(QStringLiteral("label"));
        entries.push_back({identifier, label.isString() ? std::make_shared<NSString>(label.toString()) : nullptr,
                           std::make_shared<NSString>(value.toString())});
        next = std::max(next, identifier + 1);
    }
    if (entries.empty()) return nullptr;
    return std::make_shared<ABMultiValue>(kABMultiStringPropertyType, std::move(entries), next);
}

// A generator per thread, seeded from the shared one: drawing from that takes its lock every time.
qint64 newUid() {
    thread_local QRandomGenerator64 generator = [] {
        quint32 seed[8];
        QRandomGenerator::global()->fillRange(seed);
        return QRandomGenerator64(seed);
    }();
    return static_cast<qint64>(generator.generate64() >> 1);
}

}  // namespace

struct ABStore::Statements {
    explicit Statements(sqlite3* db)
        : begin(db, "BEGIN IMMEDIATE"),
          commit(db, "COMMIT"),
          rollback(db, "ROLLBACK"),
          selectPeople(db, "SELECT id, uid, first, last, organization FROM person ORDER BY id"),
          selectPhones(db, "SELECT phones FROM person WHERE id = ?1 AND uid = ?2"),
          insertPerson(db, "INSERT INTO person(uid, first, last, organization, phones) VALUES(?1, ?2, ?3, ?4, ?5)"),
          updateNames(db, "UPDATE person SET first = ?3, last = ?4, organization = ?5 WHERE id = ?1 AND uid = ?2"),
          updateAll(db,
                    "UPDATE person SET first = ?3, last = ?4, organization = ?5, phones = ?6 "
                    "WHERE id = ?1 AND uid = ?2"),
          deletePerson(db, "DELETE FROM person WHERE id = ?1 AND uid = ?2") {}

    bool valid() const {
        for (const absql::Statement* s : {&begin, &commit, &rollback, &selectPeople, &selectPhones, &insertPerson,
                                          &updateNames, &updateAll, &deletePerson})
            if (!s->isValid()) return false;
        return true;
    }

    absql::Statement begin, commit, rollback;
    absql::Statement selectPeople, selectPhones;
    absql::Statement insertPerson, updateNames, updateAll, deletePerson;
};

ABStore::ABStore(std::unique_ptr<absql::Database> db, std::unique_ptr<Statements> statements)
    : db_(std::move(db)), sql_(std::move(statements)) {}

ABStore::~ABStore() {
    sql_.reset();  // statements go before their connection
    db_.reset();
}

QString ABStore::pathIn(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("AddressBook.sqlite3"));
}

std::shared_ptr<ABStore> ABStore::open(const QString& path, absql::Failure* failure) {
    const QString key = path.startsWith(QLatin1Char('/')) ? path : QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(registryMutex());
    auto& stores = registry();
    FileIdentity identity;
    if (auto found = stores.find(key); found != stores.end()) {
        // A file removed or replaced behind our back (a user resetting the address book) is
        // opened afresh; writing on would go to a file nobody can see any more.
        if (identify(found->second.encodedPath.constData(), identity) && found->second.identity == identity)
            return found->second.store;
        stores.erase(found);
    }

    auto db = absql::Database::open(key, failure);
    if (!db) return nullptr;
    // SQLite opens a file it may not write read-only without a word; the address book is there
    // to be written, so that is told now rather than at the first save.
    if (sqlite3_db_readonly(db->handle(), "main") == 1) {
        absql::fail(failure, SQLITE_READONLY, key, QStringLiteral("%1 cannot be written").arg(key));
        return nullptr;
    }
    qint64 version = 0;
    if (!db->queryInt("PRAGMA user_version", version, failure)) return nullptr;
    if (version > kSchemaVersion) {
        absql::fail(failure, SQLITE_CANTOPEN, key,
                    QStringLiteral("%1 was written by a newer version (schema %2)").arg(key).arg(version));
        return nullptr;
    }
    if (version < kSchemaVersion) {
        if (!db->exec("BEGIN IMMEDIATE", failure)) return nullptr;
        if (!db->exec(kSchema, failure) || !db->exec("COMMIT", failure)) {
            db->exec("ROLLBACK", nullptr);
            return nullptr;
        }
    }
    auto statements = std::make_unique<Statements>(db->handle());
    if (!statements->valid()) {
        db->fail(failure, sqlite3_errcode(db->handle()));
        if (failure && !failure->damaged())
            absql::fail(failure, SQLITE_NOTADB, key,
                        QStringLiteral("%1 does not hold an address book: %2").arg(key, db->lastError()));
        return nullptr;
    }
    std::shared_ptr<ABStore> store(new ABStore(std::move(db), std::move(statements)));
    QByteArray encodedPath = QFile::encodeName(key);
    if (identify(encodedPath.constData(), identity)) stores[key] = {store, identity, std::move(encodedPath)};
    return store;
}

bool ABStore::usable(absql::Failure* failure) {
    std::lock_guard lock(mutex_);
    return usableLocked(failure);
}

bool ABStore::usableLocked(absql::Failure* failure) const {
    if (damage_.code == SQLITE_OK) return true;
    if (failure) *failure = damage_;
    return false;
}

void ABStore::noteFailure(int rc, absql::Failure* failure) {
    absql::Failure found;
    db_->fail(&found, rc);
    // Damage found once is remembered: nothing is written into that file again by this process.
    if (found.damaged()) damage_ = found;
    if (failure) *failure = found;
}

bool ABStore::loadPeople(const std::weak_ptr<ABAddressBook>& origin, std::vector<id>& people, absql::Failure* failure) {
    std::lock_guard lock(mutex_);
    if (!usableLocked(failure)) return false;
    auto stored = std::make_shared<ABStoredPeople>(shared_from_this(), origin);
    absql::Statement& select = sql_->selectPeople;
    Use use(select);
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        int size = 0;
        const char* first = select.utf8(2, &size);  // null for none
        ABRecord& person = stored->add(static_cast<ABRecordID>(select.int64(0)), select.int64(1), first, size);
        // Most people have neither: their records stay without values.
        if (!select.isNull(3)) person.values().lastName = stringOrNil(select, 3);
        if (!select.isNull(4)) person.values().organization = stringOrNil(select, 4);
    }
    if (rc == SQLITE_DONE) {
        ABStoredPeople::finish(stored, people);
        return true;
    }
    noteFailure(rc, failure);
    return false;
}

ABMultiValueRef ABStore::loadPhones(const ABRecord& person, absql::Failure* failure) {
    std::lock_guard lock(mutex_);
    if (!usableLocked(failure)) return nullptr;
    absql::Statement& select = sql_->selectPhones;
    Use use(select);
    select.bind(1, static_cast<qint64>(person.recordID_));
    select.bind(2, person.uid_);
    const int rc = select.step();
    if (rc == SQLITE_DONE) return nullptr;  // removed meanwhile
    if (rc != SQLITE_ROW) {
        noteFailure(rc, failure);
        return nullptr;
    }
    if (select.isNull(0)) return nullptr;
    return phonesFromJson(select.text(0));
}

bool ABStore::save(std::span<const ABRecordRef> additions, const std::vector<ABRecordRef>& changes,
                   const std::vector<ABRecordRef>& removals, absql::Failure* failure) {
    std::lock_guard lock(mutex_);
    if (!usableLocked(failure)) return false;
    {
        Use use(sql_->begin);
        if (const int rc = sql_->begin.step(); rc != SQLITE_DONE) {
            noteFailure(rc, failure);
            return false;
        }
    }
    int rc = SQLITE_OK;

    struct Added {
        ABRecord* record;
        ABRecordID id;
        qint64 uid;
    };
    QVarLengthArray<Added, 1> added;  // a save of one contact (a run) needs no list on the heap
    auto write = [&]() -> bool {
        absql::Statement& insert = sql_->insertPerson;
        for (const auto& record : additions) {
            if (record->recordID_ != kABRecordInvalidID) continue;  // saved meanwhile through another handle
            const qint64 uid = newUid();
            {
                Use use(insert);
                insert.bind(1, uid);
                insert.bindTextOrNull(2, textOf(record->firstName()));
                insert.bindTextOrNull(3, textOf(record->lastName()));
                insert.bindTextOrNull(4, textOf(record->organization()));
                bindPhones(insert, 5, record->phones());
                if ((rc = insert.step()) != SQLITE_DONE) return false;
            }
            const qint64 rowid = sqlite3_last_insert_rowid(db_->handle());
            if (rowid > std::numeric_limits<ABRecordID>::max()) {
                rc = SQLITE_FULL;
                return false;
            }
            added.push_back({record.get(), static_cast<ABRecordID>(rowid), uid});
        }
        for (const auto& record : changes) {
            if (record->recordID_ == kABRecordInvalidID) continue;
            // Numbers that were never read nor set stay as stored.
            absql::Statement& update = record->multiValuesLoaded_ ? sql_->updateAll : sql_->updateNames;
            Use use(update);
            update.bind(1, static_cast<qint64>(record->recordID_));
            update.bind(2, record->uid_);
            update.bindTextOrNull(3, textOf(record->firstName()));
            update.bindTextOrNull(4, textOf(record->lastName()));
            update.bindTextOrNull(5, textOf(record->organization()));
            if (record->multiValuesLoaded_) bindPhones(update, 6, record->phones());
            if ((rc = update.step()) != SQLITE_DONE) return false;
        }
        absql::Statement& remove = sql_->deletePerson;
        for (const auto& record : removals) {
            if (record->recordID_ == kABRecordInvalidID) continue;
            Use use(remove);
            remove.bind(1, static_cast<qint64>(record->recordID_));
            remove.bind(2, record->uid_);
            if ((rc = remove.step()) != SQLITE_DONE) return false;
        }
        Use use(sql_->commit);
        return (rc = sql_->commit.step()) == SQLITE_DONE;
    };

    if (!write()) {
        if (rc == SQLITE_FULL && sqlite3_errcode(db_->handle()) != SQLITE_FULL)
            absql::fail(failure, SQLITE_FULL, db_->path(),
                        QStringLiteral("the address book has run out of record ids"));
        else
            noteFailure(rc, failure);
        // A commit that failed may have left the transaction open; a rollback of none is harmless.
        if (!sqlite3_get_autocommit(db_->handle())) {
            Use use(sql_->rollback);
            sql_->rollback.step();
        }
        return false;
    }

    auto self = shared_from_this();
    for (const auto& [record, rowid, uid] : added) {
        record->recordID_ = rowid;
        record->uid_ = uid;
        record->values().store = self;
        record->multiValuesLoaded_ = true;
    }
    for (const auto& record : changes) record->changed_ = false;
    for (const auto& record : removals) {
        record->recordID_ = kABRecordInvalidID;
        record->changed_ = false;
        if (record->values_) record->values_->store.reset();
    }
    return true;
}
