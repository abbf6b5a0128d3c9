#include "UIApplication.h"

#include "LaunchServices.h"
#include "NSBundle.h"
#include "UIClassRegistry.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UINib.h"
#include "UIWindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>

Ref<UIApplication> UIApplication::sharedApplication() {
    static const Ref<UIApplication> app = std::make_shared<UIApplication>();
    return app;
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) {
    statusBarStyle_ = style;
    statusBarChanged();
}

void UIApplication::setNetworkActivityIndicatorVisible(bool visible) {
    networkActivityIndicatorVisible_ = visible;
    statusBarChanged();
}

void UIApplication::statusBarChanged() {
    for (const auto& w : windows())
        if (w) w->statusBarDidChange();
}

Ref<UIWindow> UIApplication::keyWindow() const { return std::static_pointer_cast<UIWindow>(keyWindow_.lock()); }

std::vector<Ref<UIWindow>> UIApplication::windows() const {
    std::vector<Ref<UIWindow>> out;
    for (const auto& w : windows_)
        if (auto live = w.lock()) out.push_back(std::static_pointer_cast<UIWindow>(live));
    return out;
}

void UIApplication::registerWindow(const Ref<UIWindow>& window) {
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [](const auto& w) { return w.expired(); }),
                   windows_.end());
    for (const auto& w : windows_)
        if (w.lock() == window) return;
    windows_.push_back(window);
}

void UIApplication::setKeyWindow(const Ref<UIWindow>& window) { keyWindow_ = window; }

bool UIApplication::sendAction(const SEL& action, const id& target, const id& sender) {
    if (target) {
        auto responder = as<UIResponder>(target);
        if (!responder)
            qFatal("sendAction: %s cannot receive actions (it is no responder)", qPrintable(describe(target)));
        responder->performSelector(action, sender);
        return true;
    }
    for (Ref<UIResponder> r = UIResponder::currentFirstResponder(); r; r = r->nextResponder()) {
        if (r->respondsToSelector(action)) {
            r->performSelector(action, sender);
            return true;
        }
    }
    return false;
}

namespace {

// A user's terminal shows what the program itself says. The web engine's report of its graphics
// set-up and sandbox, Chromium's own log lines, and Qt's note on where it keeps run-time files
// are for whoever works on the program: QUORVEL_VERBOSE=1 shows them. Settings the user made
// stay as they are. Runs before the application object, which reads the logging rules.
void quietStartUpUnlessVerbose() {
    if (qEnvironmentVariableIntValue("QUORVEL_VERBOSE") != 0) return;
    // The engine says "Sandboxing disabled by user." with qInfo; the program itself writes none.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false;default.info=false");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level")) {
        flags += flags.isEmpty() ? "--log-level=3" : " --log-level=3";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
    // The folder Qt would fall back to, checked to be private; set, Qt has nothing to say.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = LaunchServices::runtimeDirectory();
        if (!folder.isEmpty()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(QFileInfo(folder).path()));
    }
}

}  // namespace

int UIApplicationMain(int argc, char* argv[], const Ref<NSString>& principalClassName,
                      const Ref<NSString>& delegateClassName) {
    if (principalClassName)
        qFatal("UIApplicationMain: only UIApplication itself can be the principal class, not %s",
               qPrintable(principalClassName->qString()));
    std::unique_ptr<QApplication> owned;
    if (!QCoreApplication::instance()) {
        quietStartUpUnlessVerbose();
        // From here on the start changes no environment variable, which the reading thread reads.
        UIFont::beginReadingFontConfiguration();
        // A start that only hands a URL to the running instance needs no window system.
        if (const auto handedOver = LaunchServices::handOverToRunningInstance(argc, argv)) return *handedOver;
        static int count = argc;
        owned = std::make_unique<QApplication>(count, argv);
    }
    const QString display = NSBundle::mainBundle().stringForKey(QStringLiteral("CFBundleDisplayName"));
    if (!display.isEmpty()) QGuiApplication::setApplicationDisplayName(display);
    // One instance per user: a start while one runs hands its URL over and ends. The claim, the
    // interface-file reader and the list of image formats need no font: they come while the
    // font configuration is still being read, before the first font is asked for.
    if (const auto handedOver = LaunchServices::claimOrHandOver()) return *handedOver;
    UINib::loadReader();
    UIImage::loadImageFormatList();
    QApplication::setFont(UIFont::systemFontOfSize(17)->qFont());

    auto app = UIApplication::sharedApplication();
    if (delegateClassName) {
        const id object = NSClassFromStringMake(delegateClassName);
        auto delegate = std::dynamic_pointer_cast<UIApplicationDelegate>(object);
        if (!delegate)
            qFatal("UIApplicationMain: no application delegate class named %s",
                   qPrintable(delegateClassName->qString()));
        app->setDelegate(delegate);
        delegate->applicationDidFinishLaunchingWithOptions(app, LaunchServices::launchOptions());
        LaunchServices::finishLaunching(app);
        delegate->applicationDidBecomeActive(app);
    }
    const int status = QApplication::exec();
    if (auto d = app->delegate()) d->applicationWillTerminate(app);
    // The delegate's window and screens go while the application object they draw with exists.
    if (owned) app->setDelegate(nullptr);
    return status;
}
