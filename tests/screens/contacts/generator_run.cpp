// Runs the contact generator once, as a user would with the slider at the far right: the
// screen on a navigation stack in a window, then the generate button. Prints the progress
// indicator's last form and text ("success 写入完成", "error 写入失败:…") and exits 0 on
// success, 1 on an error form.
//   generator_run PREFIX [PAUSE_AFTER]
// With PAUSE_AFTER the run stops right after its PAUSE_AFTER-th committed save, prints
// "saved PAUSE_AFTER" and waits for its standard input to close: a test kills it there, at a
// point it chose, instead of racing a run that takes milliseconds.

#include "ProgressIndicator.h"
#include "QuickAddBookViewController.h"
#include "UIKit.h"

#include <QApplication>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>

namespace {

int pauseAfter = -1;
int commits = 0;

// Told by SQLite when a statement has finished: a COMMIT of the address book has then been
// written, so the save is done and survives the process being killed.
int statementFinished(unsigned, void*, void* statement, void*) {
    auto* stmt = static_cast<sqlite3_stmt*>(statement);
    const char* file = sqlite3_db_filename(sqlite3_db_handle(stmt), "main");
    if (!file || !QByteArray(file).endsWith("AddressBook.sqlite3")) return 0;
    if (QByteArray(sqlite3_sql(stmt)).trimmed().compare("COMMIT", Qt::CaseInsensitive) != 0) return 0;
    if (!sqlite3_get_autocommit(sqlite3_db_handle(stmt))) return 0;  // the commit failed
    if (++commits == pauseAfter) {
        std::printf("saved %d\n", commits);
        std::fflush(stdout);
        char byte;
        while (::read(STDIN_FILENO, &byte, 1) > 0) {
        }
    }
    return 0;
}

int watchCommits(sqlite3* db, char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_PROFILE, statementFinished, nullptr);
    return SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) return 2;
    if (argc == 3) {
        pauseAfter = QByteArray(argv[2]).toInt();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchCommits));
    }
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto screen = std::make_shared<QuickAddBookViewController>();
    navigation->pushViewController(screen, false);
    screen->view();
    screen->nameTF()->setText(NSStr(QString::fromLocal8Bit(argv[1])));
    screen->slider()->setValue(1.0f);
    screen->goMake(nullptr);

    // The run is synchronous on the main thread: this timer fires only before it starts and
    // after it has ended, when the indicator shows how it ended.
    int result = 1;
    QTimer ended;
    QObject::connect(&ended, &QTimer::timeout, &app, [&] {
        const auto form = ProgressIndicator::currentForm();
        if (form != ProgressIndicator::Form::Success && form != ProgressIndicator::Form::Error) return;
        std::printf("%s %s\n", form == ProgressIndicator::Form::Success ? "success" : "error",
                    describe(ProgressIndicator::currentStatus()).toUtf8().constData());
        std::fflush(stdout);
        result = form == ProgressIndicator::Form::Success ? 0 : 1;
        app.quit();
    });
    ended.start(5);
    app.exec();
    return result;
}
