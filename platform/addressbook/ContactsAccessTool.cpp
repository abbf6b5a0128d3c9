// quorvel-contacts-access: the phone's Settings > Privacy > Contacts for Quorvel.
//
//   quorvel-contacts-access [--app IDENTIFIER] show|grant|deny|restrict|reset
//
// Works on the data folder the application uses (QUORVEL_DATA_DIR, else
// $XDG_DATA_HOME/quorvel); IDENTIFIER defaults to the application's bundle identifier.

#include "ABAuthorization.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <algorithm>

#include <utility>

namespace {

const std::pair<const char*, ABAuthorizationStatus> kCommands[] = {
    {"reset", kABAuthorizationStatusNotDetermined},
    {"restrict", kABAuthorizationStatusRestricted},
    {"deny", kABAuthorizationStatusDenied},
    {"grant", kABAuthorizationStatusAuthorized},
};

const char* kStatusNames[] = {"not determined (0)", "restricted (1)", "denied (2)", "authorized (3)"};

int usage(QTextStream& err) {
    err << "usage: quorvel-contacts-access [--app IDENTIFIER] show|grant|deny|restrict|reset\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    QString application = ABAuthorization::currentApplicationIdentifier();
    if (args.size() == 3 && args[0] == QLatin1String("--app")) {
        application = args[1];
        args = args.mid(2);
    }
    if (args.size() != 1 || application.isEmpty()) return usage(err);

    const QString command = args[0];
    const QString path = ABAuthorization::settingsPath();
    if (command != QLatin1String("show")) {
        const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const auto& entry) { return command == QLatin1String(entry.first); });
        if (found == std::end(kCommands)) return usage(err);
        absql::Failure failure;
        bool changed = ABAuthorization::changeStatusForApplication(application, found->second, &failure);
        // Forgetting an answer is what a user does to start over, so reset also gets past a
        // damaged file: it is moved aside and a fresh one takes its place.
        if (!changed && failure.damaged() && found->second == kABAuthorizationStatusNotDetermined) {
            QString movedTo;
            if (ABAuthorization::moveDamagedSettingsAside(&movedTo, &failure)) {
                if (!movedTo.isEmpty()) out << "the damaged " << path << " was moved to " << movedTo << "\n";
                changed = ABAuthorization::changeStatusForApplication(application, found->second, &failure);
            }
        }
        if (!changed) {
            err << "cannot change the permission in " << path << ": " << failure.message << "\n";
            if (failure.damaged()) err << "the file is damaged; 'reset' moves it aside and starts afresh\n";
            return 1;
        }
    }
    absql::Failure failure;
    const ABAuthorizationStatus status = ABAuthorization::statusForApplication(application, path, true, &failure);
    if (failure.code != SQLITE_OK) {
        err << "cannot read the permission in " << path << ": " << failure.message << "\n";
        if (failure.damaged()) err << "the file is damaged; 'reset' moves it aside and starts afresh\n";
        return 1;
    }
    out << application << ": " << kStatusNames[status] << "\n";
    return 0;
}
