#include "ProgressIndicator.h"

#include "ProgressIndicatorView.h"
#include "UIWindow.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace {
struct State {
    QPointer<ProgressIndicatorView> view;
    std::unique_ptr<QTimer> hideTimer;
    bool showing = false;
};

State& state() {
    static State s;
    return s;
}

void present(ProgressIndicatorView::Kind kind, const Ref<NSString>& status) {
    State& s = state();
    // A view that was shown as a window of its own (before any window existed) is not moved
    // into a window later: a fresh one is made there.
    if (s.view && s.view->isWindow() && UIWindow::keyWindow()) {
        s.view->hide();
        s.view->deleteLater();
        s.view = nullptr;
    }
    if (!s.view) s.view = new ProgressIndicatorView();
    if (!s.hideTimer) {
        s.hideTimer = std::make_unique<QTimer>();
        s.hideTimer->setSingleShot(true);
        s.hideTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(s.hideTimer.get(), &QTimer::timeout, s.hideTimer.get(), [] { ProgressIndicator::dismiss(); });
    }
    s.hideTimer->stop();
    s.view->showForm(kind, status ? status->qString() : QString());
    // Presented afresh each time so that it lies above whatever came up since.
    UIWindow::presentOverlayInKeyWindow(s.view);
    s.showing = true;
    if (kind != ProgressIndicatorView::Kind::Spinner) {
        const NSTimeInterval delay = ProgressIndicator::displayDurationForStatus(status);
        s.hideTimer->start(static_cast<int>(std::lround(delay * 1000)));
    }
}
}  // namespace

void ProgressIndicator::show() { present(ProgressIndicatorView::Kind::Spinner, nullptr); }

void ProgressIndicator::showWithStatus(const Ref<NSString>& status) {
    present(ProgressIndicatorView::Kind::Spinner, status);
}

void ProgressIndicator::showSuccessWithStatus(const Ref<NSString>& status) {
    present(ProgressIndicatorView::Kind::Success, status);
}

void ProgressIndicator::showErrorWithStatus(const Ref<NSString>& status) {
    present(ProgressIndicatorView::Kind::Error, status);
}

void ProgressIndicator::dismiss() {
    State& s = state();
    if (s.hideTimer) s.hideTimer->stop();
    if (!s.showing) return;
    s.showing = false;
    if (s.view) UIWindow::dismissOverlay(s.view);
}

ProgressIndicator::Form ProgressIndicator::currentForm() {
    const State& s = state();
    if (!s.showing || !s.view) return Form::Hidden;
    switch (s.view->kind()) {
        case ProgressIndicatorView::Kind::Spinner:
            return Form::Spinner;
        case ProgressIndicatorView::Kind::Success:
            return Form::Success;
        case ProgressIndicatorView::Kind::Error:
            return Form::Error;
    }
    return Form::Hidden;
}

Ref<NSString> ProgressIndicator::currentStatus() {
    const State& s = state();
    if (!s.showing || !s.view || s.view->status().isEmpty()) return nullptr;
    return NSStr(s.view->status());
}

NSTimeInterval ProgressIndicator::displayDurationForStatus(const Ref<NSString>& status) {
    return 1.0 + 0.04 * static_cast<double>(status ? status->length() : 0);
}

NSTimeInterval ProgressIndicator::remainingDisplayTime() {
    const State& s = state();
    if (!s.showing || !s.hideTimer || !s.hideTimer->isActive()) return -1;
    return s.hideTimer->remainingTime() / 1000.0;
}
