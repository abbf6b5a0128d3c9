#pragma once
// How URLs from outside reach the application, in place of the phone system's URL dispatch:
// one instance of the application runs per user (per data folder); starting the program with a
// URL while it runs hands the URL to the running instance, which passes it to its application
// delegate, and the starting process ends with that instance's answer. The hand-over goes
// through a local socket that only the same user can open.
//
// UIApplicationMain calls claimOrHandOver before launching, passes launchOptions to the
// delegate, and calls finishLaunching after it; nothing in the application calls this directly.

#include "NSDictionary.h"
#include "NSString.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class UIApplication;

// The launch option that carries the URL the application was started with.
inline const Ref<NSString> UIApplicationLaunchOptionsURLKey = NSStr(QStringLiteral("UIApplicationLaunchOptionsURLKey"));

class LaunchServices {
public:
    enum class Claim {
        Primary,  // this process is now the user's instance: launch
        Handed,   // the URL went to the running instance: end with its answer
        Failed,   // an instance runs but did not take the URL (error text in *message)
    };

    // ---- what UIApplicationMain calls
    // Before the application object exists (so a hand-over needs no display): when an instance
    // runs, hands it the URL among the arguments and gives the exit status to end with.
    static std::optional<int> handOverToRunningInstance(int argc, char* argv[]);
    // Reads the program's arguments: when an instance already runs, hands it the URL (or asks
    // it to come to the front) and gives the exit status this process ends with; otherwise
    // this process becomes the instance and nothing is returned.
    static std::optional<int> claimOrHandOver();
    // The delegate's launch options: the start URL under UIApplicationLaunchOptionsURLKey, or nil.
    static Ref<NSDictionary> launchOptions();
    // After the delegate has finished launching: hands it the start URL, then every URL that a
    // later start of the program brings (application:openURL:sourceApplication:annotation:).
    static void finishLaunching(const Ref<UIApplication>& application);

    // ---- the parts
    // The URL among the program's arguments (the first that has a scheme), or empty.
    static QString urlFromArguments(const QStringList& arguments);

    // Becomes the user's single instance, or hands `url` to the instance that already runs.
    // With Handed, *accepted is the running delegate's answer. Primary with a *message: this
    // process launches but is not guarded as the single instance or cannot take URLs from later
    // starts (no runtime folder, a lock or socket that could not be made). Failed: another start
    // held the lock past kLockWaitMs, or the running instance did not answer. Without a URL, a
    // second start while an instance runs hands over nothing and answers Handed with *accepted
    // true (the running instance is told to come to the front).
    static Claim claimSingleInstance(const QString& url, bool* accepted, QString* message = nullptr);

    // Receives, on the main thread, each URL handed over by a later start and answers whether it
    // was handled. URLs that arrive before a handler is set wait for it. The second receives a
    // request to show the window (a start without a URL); may be empty.
    static void setURLHandler(std::function<bool(const QString& url)> handler, std::function<void()> activate = {});

    // Stops being the single instance (the end of a test run; a normal run keeps it to the end).
    static void releaseSingleInstance();

    // The user's private folder for the instance's lock and socket: $XDG_RUNTIME_DIR/quorvel, or
    // when that variable is unset or names no folder of this user, <temp>/runtime-<user>/quorvel.
    // Made with mode 0700; a folder that is a link, belongs to another user or cannot be made
    // private is refused. Empty when there is none, with the reason in *problem.
    static QString runtimeDirectory(QString* problem = nullptr);
    // Where the instance for this data folder listens, and the lock that two starts at the same
    // moment take in turn: in runtimeDirectory, named after the data folder so that each data
    // folder has one instance. Empty when there is no runtime folder.
    static QString instanceSocketPath();
    static QString instanceLockPath();

    // How long a start waits for another start that is becoming the instance.
    static constexpr int kLockWaitMs = 5000;

    // Longest URL accepted over the socket.
    static constexpr qsizetype kMaxURLBytes = 64 * 1024;
};
