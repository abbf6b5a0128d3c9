#include "PendingAlerts.h"

#include <QCoreApplication>

#include "UIAlertView.h"

void PendingAlerts::dismissAll() {
    for (int turns = 0; UIAlertView::isAnyAlertPending() && turns < 1000; ++turns) {
        if (const auto alert = UIAlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        QCoreApplication::processEvents();
    }
}
