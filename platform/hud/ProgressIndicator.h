#pragma once
// ProgressIndicator: the progress HUD, a dark rounded box in the middle of the window with a
// spinner, or a success or error picture, and an optional text under it. It is an overlay of
// the key window (so screenshots show it) that lets touches through to the screen beneath.
//
// The spinner stays until dismiss or until another form replaces it. The success and error
// forms hide themselves 1 s + 0.04 s per character (UTF-16 unit) of their text after they are
// shown. Each show replaces what is showing; dismiss hides whatever is showing and does
// nothing when nothing is.

#include "NSDate.h"
#include "NSString.h"

class ProgressIndicator {
public:
    // The spinner alone.
    static void show();
    // The spinner with status under it; nil or empty status: the spinner alone.
    static void showWithStatus(const Ref<NSString>& status);
    static void showSuccessWithStatus(const Ref<NSString>& status);
    static void showErrorWithStatus(const Ref<NSString>& status);
    static void dismiss();

    enum class Form { Hidden, Spinner, Success, Error };
    static Form currentForm();
    static bool isVisible() { return currentForm() != Form::Hidden; }
    // The text showing now; nil when none.
    static Ref<NSString> currentStatus();
    // How long a success or error form with status stays up.
    static NSTimeInterval displayDurationForStatus(const Ref<NSString>& status);
    // Seconds until the success or error form showing now hides itself; -1 for none.
    static NSTimeInterval remainingDisplayTime();
};
