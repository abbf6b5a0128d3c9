// The address book under the contact generator's two loads, each beside the same work done
// with SQLite directly on the same file in the same run:
//   - a 500-contact run through the generator's creatNewRecordWithPhone:Name: (a handle and a
//     save per contact), beside the same 500 contacts as single-row transactions;
//   - the generator's confirmed deletion over 100,000 (and 1,000,000) people of whom a tenth
//     match, beside one DELETE of the same rows: warm, in this process again and again, and
//     cold, as the first deletion of a fresh process (this program started again with --cold,
//     which times only the deletion itself, opening the book included, on either side).
// Each reports its ratio (address book time / direct time) as the counter "ratio".

#include "ABAuthorization.h"
#include "AddressBook.h"
#include "ProgressIndicator.h"
#include "QuickAddBookViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRunSize = 500;
// One person in ten matches the deletion's prefix.
constexpr int kMatchingEvery = 10;

QString bookFile() { return QDir(qEnvironmentVariable("QUORVEL_DATA_DIR")).filePath("AddressBook.sqlite3"); }

// A person's numbers as the address book stores them.
std::string phonesJson(const std::string& number) {
    return R"([{"identifier":0,"label":"_$!<Mobile>!$_","value":")" + number + R"("}])";
}

// A connection set up as the address book sets up its own: WAL, synchronous NORMAL.
class Direct {
public:
    explicit Direct(const QString& file = bookFile()) {
        sqlite3_open_v2(file.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    ~Direct() { sqlite3_close(db_); }
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        return stmt;
    }
    // People with one mobile number each, written in one transaction (setting up, not measured).
    void addPeople(int count, int matchingEvery, int salt) {
        exec("BEGIN");
        sqlite3_stmt* person = prepare("INSERT INTO person(uid, first, phones) VALUES(?1, ?2, ?3)");
        for (int n = 0; n < count; ++n) {
            const std::string name =
                (n % matchingEvery == 0 ? "Qox-01021530-" : "Friend-") + std::to_string(salt) + "-" + std::to_string(n);
            const std::string phones = phonesJson("138" + std::to_string(10000000 + n));
            sqlite3_bind_int64(person, 1, n + 1);
            sqlite3_bind_text(person, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(person, 3, phones.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(person);
            sqlite3_reset(person);
        }
        sqlite3_finalize(person);
        exec("COMMIT");
    }
    sqlite3* db_ = nullptr;
};

// The generator screen, whose own methods do the work: creatNewRecordWithPhone:Name: (a handle
// and a save per contact) and the confirmed deletion (one pass over everybody, one save).
Ref<QuickAddBookViewController> screen() {
    static const Ref<QuickAddBookViewController> instance = [] {
        auto made = std::make_shared<QuickAddBookViewController>();
        made->view();  // loads the interface file: the deletion reads the (empty) name field
        return made;
    }();
    return instance;
}

// The machine's load drifts; each iteration times both sides back to back so that the ratio
// compares like with like. The reported time is the address book's; "direct" is the other side.
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void report(benchmark::State& state, double ours, double direct) {
    state.counters["direct_ms"] = benchmark::Counter(direct * 1000.0 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(ours / direct);
}

void BM_Run500(benchmark::State& state) {
    Direct direct;
    sqlite3_stmt* begin = direct.prepare("BEGIN");
    // The same contact as one row: first name, its numbers, a uid.
    sqlite3_stmt* insert = direct.prepare("INSERT INTO person(uid, first, phones) VALUES(?1, ?2, ?3)");
    sqlite3_stmt* commit = direct.prepare("COMMIT");
    double ours = 0, theirs = 0;
    int run = 0;
    for (auto _ : state) {
        // The run's names and numbers are made before either side is timed (only the manual
        // times below count): making them is the generator's work before it calls
        // creatNewRecordWithPhone:Name:, and the direct side gets them as ready-made text too.
        std::vector<std::pair<Ref<NSString>, Ref<NSString>>> contacts;
        std::vector<std::pair<std::string, std::string>> rows;
        const QString base = QStringLiteral("Qox-0102%1").arg(run, 4, 10, QLatin1Char('0'));
        const std::string directBase = "Direct-" + std::to_string(run++) + "-";
        for (int n = 0; n < kRunSize; ++n) {
            const std::string number = "138" + std::to_string(10000000 + n);
            contacts.emplace_back(NSStr(QString::fromStdString(number)),
                                  NSStr(base + QLatin1Char('-') + QString::number(n)));
            rows.emplace_back(directBase + std::to_string(n), number);
        }

        // Each side starts writing at the beginning of the write-ahead log, so that both write the
        // same frames from the same point: SQLite copies the log into the file (with two syncs)
        // whenever a commit takes it past 1,000 pages, and which side's commit that falls to would
        // otherwise depend on where the previous iteration left off. RESTART rather than TRUNCATE:
        // the log keeps its size, as it does in use, so neither side pays for growing the file.
        direct.exec("PRAGMA wal_checkpoint(RESTART)");
        auto started = Clock::now();
        const auto generator = screen();
        for (const auto& [phone, name] : contacts) generator->creatNewRecordWithPhone(phone, name, nullptr);
        const double ourTime = seconds(started);
        ours += ourTime;
        state.SetIterationTime(ourTime);

        // The same durable work: one transaction per contact, committed before the next begins.
        // The numbers go into the row as the address book stores them (a JSON array with the
        // mobile label), which the address book builds for every save too.
        direct.exec("PRAGMA wal_checkpoint(RESTART)");
        started = Clock::now();
        for (int n = 0; n < kRunSize; ++n) {
            sqlite3_step(begin);
            sqlite3_reset(begin);
            const auto& [name, number] = rows[static_cast<std::size_t>(n)];
            const std::string phones = phonesJson(number);
            sqlite3_bind_int64(insert, 1, n + 1);
            sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, phones.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_step(commit);
            sqlite3_reset(commit);
        }
        theirs += seconds(started);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(insert);
    sqlite3_finalize(commit);
    report(state, ours, theirs);
}

// Each side starts from the same book: people with a number each, every tenth matching.
void prepareDeletion(Direct& direct, int people, int salt) {
    direct.exec("DELETE FROM person");
    direct.addPeople(people, kMatchingEvery, salt);
    direct.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

qint64 matchingLeft(Direct& direct) {
    sqlite3_stmt* left = direct.prepare("SELECT count(*) FROM person WHERE substr(first, 1, 3) = 'Qox'");
    sqlite3_step(left);
    const qint64 count = sqlite3_column_int64(left, 0);
    sqlite3_finalize(left);
    return count;
}

void BM_DeletePrefix(benchmark::State& state) {
    const int people = static_cast<int>(state.range(0));
    Direct direct;
    sqlite3_stmt* remove = direct.prepare("DELETE FROM person WHERE substr(first, 1, length(?1)) = ?1");
    double ours = 0, theirs = 0;
    int salt = 0;
    for (auto _ : state) {
        prepareDeletion(direct, people, salt++);
        auto started = Clock::now();
        screen()->alertViewDidDismissWithButtonIndex(nullptr, 1);  // "确定" with an empty field: prefix Qox
        const double ourTime = seconds(started);
        ours += ourTime;
        state.SetIterationTime(ourTime);
        if (matchingLeft(direct) != 0) state.SkipWithError("the deletion left matching people");

        prepareDeletion(direct, people, salt++);
        started = Clock::now();
        sqlite3_bind_text(remove, 1, "Qox", -1, SQLITE_STATIC);
        sqlite3_step(remove);
        sqlite3_reset(remove);
        theirs += seconds(started);
        if (matchingLeft(direct) != 0) state.SkipWithError("the direct DELETE left matching people");
    }
    sqlite3_finalize(remove);
    report(state, ours, theirs);
}

// ---- the first deletion in a fresh process

QString program;  // this benchmark, started again for each cold deletion

// A book of people written once per size into its own file; every cold run starts from a copy.
QString templateBook(int people) {
    static std::map<int, QString> made;
    static QTemporaryDir folder;
    if (auto found = made.find(people); found != made.end()) return found->second;
    const QString file = folder.filePath(QStringLiteral("book-%1.sqlite3").arg(people));
    Direct().exec("PRAGMA wal_checkpoint(TRUNCATE)");  // everything into the main file, which is copied
    QFile::copy(bookFile(), file);                     // the address book's own file: its tables and settings
    Direct(file).exec("DELETE FROM person");
    {
        Direct direct(file);
        direct.addPeople(people, kMatchingEvery, people);
        direct.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile::remove(file + "-wal");
    QFile::remove(file + "-shm");
    return made[people] = file;
}

// Runs one cold deletion (side "ours" or "direct") on a fresh copy of the template in a data
// folder of its own, with the permission granted; the child's own timing of the deletion.
double coldDeletion(const QString& side, const QString& book, benchmark::State& state) {
    QTemporaryDir folder;
    const QString data = folder.path();
    QFile::copy(QDir(qEnvironmentVariable("QUORVEL_DATA_DIR")).filePath("Privacy.sqlite3"),
                QDir(data).filePath("Privacy.sqlite3"));
    QFile::copy(book, QDir(data).filePath("AddressBook.sqlite3"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_DATA_DIR"), data);
    child.setProcessEnvironment(environment);
    child.start(program, {QStringLiteral("--cold"), side});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the cold %1 deletion failed: %2")
                                           .arg(side, QString::fromUtf8(child.readAllStandardError()))));
        return 0;
    }
    Direct check(QDir(data).filePath("AddressBook.sqlite3"));
    if (matchingLeft(check) != 0) state.SkipWithError("a cold deletion left matching people");
    return child.readAllStandardOutput().trimmed().toDouble();
}

void BM_DeletePrefixCold(benchmark::State& state) {
    const QString book = templateBook(static_cast<int>(state.range(0)));
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double ourTime = coldDeletion(QStringLiteral("ours"), book, state);
        ours += ourTime;
        state.SetIterationTime(ourTime);
        theirs += coldDeletion(QStringLiteral("direct"), book, state);
    }
    report(state, ours, theirs);
}

// The child of a cold run: the deletion alone, timed from before the book is opened to after
// its one save, printed in seconds. The application object, the screen and the progress
// indicator come first, as they would have when the user taps "确定": the indicator's first
// appearance (its widgets, picture and font) is no part of the address book's work.
int runColdDeletion(const QString& side) {
    if (side == QLatin1String("ours")) {
        const auto generator = screen();
        ProgressIndicator::showSuccessWithStatus(NSStr(QStringLiteral("删除成功")));
        ProgressIndicator::dismiss();
        const auto started = Clock::now();
        generator->alertViewDidDismissWithButtonIndex(nullptr, 1);
        std::printf("%.9f\n", seconds(started));
        return 0;
    }
    const auto started = Clock::now();
    {
        Direct direct;
        sqlite3_stmt* remove = direct.prepare("DELETE FROM person WHERE substr(first, 1, length(?1)) = ?1");
        sqlite3_bind_text(remove, 1, "Qox", -1, SQLITE_STATIC);
        if (sqlite3_step(remove) != SQLITE_DONE) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(direct.db_));
            return 1;
        }
        sqlite3_finalize(remove);
    }
    std::printf("%.9f\n", seconds(started));
    return 0;
}

BENCHMARK(BM_Run500)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_DeletePrefix)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(100000)->Iterations(10);
BENCHMARK(BM_DeletePrefix)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(1000000)->Iterations(3);
BENCHMARK(BM_DeletePrefixCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(100000)->Iterations(10);
BENCHMARK(BM_DeletePrefixCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(1000000)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--cold") return runColdDeletion(QString::fromLatin1(argv[2]));
    program = QCoreApplication::applicationFilePath();
    QTemporaryDir folder;
    qputenv("QUORVEL_DATA_DIR", folder.path().toUtf8());
    ABAuthorization::setStatusForApplication(ABAuthorization::currentApplicationIdentifier(),
                                             kABAuthorizationStatusAuthorized, nullptr);
    ABAddressBookCreate();  // creates the file and its tables before the direct connections open it

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Goals: ratio <= 1.2 for BM_Run500, <= 2 for BM_DeletePrefix and BM_DeletePrefixCold.\n");
    return 0;
}
