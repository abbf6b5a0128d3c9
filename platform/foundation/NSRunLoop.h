#pragma once
// The main run loop is the Qt event loop: "the next turn" and "on the main thread"
// are queued calls to the application object's thread.

#include "NSDate.h"

#include <QObject>

#include <functional>

// Runs block on the main thread at a later turn of the run loop (never inside this call).
// When context is given, the block is dropped if context is destroyed first.
void dispatch_async_main(std::function<void()> block, const QObject* context = nullptr);

// Runs block on the main thread after the given delay in seconds (0: the next turn).
void dispatch_after_main(NSTimeInterval seconds, std::function<void()> block, const QObject* context = nullptr);

// True on the thread that runs the main run loop.
bool isMainThread();
