#include "AddressBookPermission.h"

#include <QApplication>
#include <QLatin1String>
#include <QWidget>
#include <QtTest>

void setOurStatus(ABAuthorizationStatus status) {
    QString error;
    QVERIFY2(ABAuthorization::setStatusForApplication(ABAuthorization::currentApplicationIdentifier(), status, &error),
             qPrintable(error));
}

QWidget* findPrompt() {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String("ABAccessPrompt") && w->isVisible()) return w;
    return nullptr;
}
