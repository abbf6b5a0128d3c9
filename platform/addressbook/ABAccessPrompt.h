#pragma once
// The permission prompt (internal to the address book): a modal overlay in the
// application's window naming the application, with a button to refuse and one to allow.

#include <QString>

#include <functional>

enum class ABPromptAnswer { Refused, Allowed, Dismissed };

// Shows the prompt on the main thread; answer runs once there with the user's choice, or
// with Dismissed when the window closed under it. False, and answer never called, when the
// application has no window to show it in.
bool ABPresentAccessPrompt(const QString& applicationName, std::function<void(ABPromptAnswer)> answer);
