#pragma once
// Alerts a test left on screen or queued (a failing test, or a page that kept asking): the next
// test must start without them, or their dismissal callbacks reach it.

namespace PendingAlerts {

// Dismisses the visible alert with its cancel button, lets the next queued one come up at the
// following turn, and so on until none is left (or 1,000 turns have passed).
void dismissAll();

}  // namespace PendingAlerts
