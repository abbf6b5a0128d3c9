// Runs the contact generator once, as a user would with the slider at the far right: the
// screen on a navigation stack in a window, then the generate button. Exits 0 once
// "写入完成" shows, 1 if it never does.
//   generator_run PREFIX

#include "ProgressIndicator.h"
#include "QuickAddBookViewController.h"
#include "UIKit.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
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

    int result = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (describe(ProgressIndicator::currentStatus()) == QStringLiteral("写入完成")) {
            result = 0;
            app.quit();
        }
    });
    poll.start(5);
    QTimer::singleShot(120000, &app, &QApplication::quit);
    app.exec();
    return result;
}
