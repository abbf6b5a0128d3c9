#pragma once
// The system's secret store, as the platform's keychain offers it to an application: generic
// passwords named by a service and an account. On Linux it is the Secret Service (GNOME
// Keyring, KWallet) over D-Bus, reached through QtKeychain. Nothing is ever written in the
// clear: where no secret store answers, the calls report KeychainStatus::Unavailable and
// store nothing.
//
// The calls are synchronous, like the platform's: they wait for the store's answer on a thread
// of their own, so the caller's run loop is not re-entered while they wait. A store that does
// not answer within a few seconds counts as unavailable for the rest of the process, so that no
// later call waits again.

#include "NSString.h"

enum class KeychainStatus {
    Success,
    ItemNotFound,  // the store answered: no such item
    Unavailable,   // no secret store answered, or it refused (locked, denied)
};

class Keychain {
public:
    static KeychainStatus setPassword(const Ref<NSString>& service, const Ref<NSString>& account,
                                      const Ref<NSString>& password);
    // On Success, *password holds the stored text.
    static KeychainStatus passwordForService(const Ref<NSString>& service, const Ref<NSString>& account,
                                             Ref<NSString>* password);
    // Success also when there was nothing to delete.
    static KeychainStatus deletePassword(const Ref<NSString>& service, const Ref<NSString>& account);

    // How long a call waits for the store (seconds); tests shorten it.
    static void setTimeoutForTesting(double seconds);
};
