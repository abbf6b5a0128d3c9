#pragma once
// What both start-up probes do at the frame they wait for: print the monotonic clock
// ("frame <ns>") for startup_bench and end the program at the next turn. Header-only, so that the
// empty-window probe links nothing but Qt Widgets.

#include <QCoreApplication>

#include <cstdio>
#include <ctime>

inline void reportFirstFrameAndQuit() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("frame %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}
