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
    if (command != QLatin1String("show")) {
        const auto* found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                         [&](const auto& entry) { return command == QLatin1String(entry.first); });
        if (found == std::end(kCommands)) return usage(err);
        QString failure;
        if (!ABAuthorization::setStatusForApplication(application, found->second, &failure)) {
            err << "cannot change the permission in " << ABAuthorization::settingsPath() << ": " << failure << "\n";
            return 1;
        }
    }
    const ABAuthorizationStatus status = ABAuthorization::statusForApplication(application);
    out << application << ": " << kStatusNames[status] << "\n";
    return 0;
}
