#pragma once
// The address-book permission as the tests arrange and observe it: this application's answer
// set directly (as the phone's Settings would), and the permission prompt while it shows.

#include "ABAuthorization.h"

class QWidget;

// Sets this application's permission; fails the current test when it cannot be stored.
void setOurStatus(ABAuthorizationStatus status);

// The permission prompt on screen, or null when none shows.
QWidget* findPrompt();
