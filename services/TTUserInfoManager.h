#pragma once
// The user-info store: an account, a password and whatever else a caller keeps in one
// user-info dictionary, and two flags, in the application's user defaults.
//
// The password is a secret and is never written in the clear: it lives in the system's secret
// store, and the dictionary kept in user defaults ("UserInfo_userinfo") holds every other key.
// To its callers the store behaves as if the whole dictionary were kept together: the password
// comes back after a relaunch and takes part in the merges of setAccount and setPassword. Where
// no secret store answers, the password is kept for this run only and is gone after a relaunch.
// A password that is not text is kept as its "%@" text. Where user defaults cannot be saved, the
// secret store is left as it was too, and the change lasts for this run (the console says so).
//
// Class operations and instance operations share their names in the platform's API; here the
// instance's are prefixed "instance" (instanceSetUserInfo is the instance's setUserInfo).

#include "Foundation.h"

class TTUserInfoManager : public NSObject {
public:
    // The single instance, made at the first call: its userInfo starts as the stored dictionary,
    // which is written back at once.
    static Ref<TTUserInfoManager> defaultManager();

    // Forwarded to the single instance.
    static void setUserInfo(const Ref<NSDictionary>& userInfo);
    static Ref<NSDictionary> userInfo();
    static void setAccount(const Ref<NSString>& account);
    static void setPassword(const Ref<NSString>& password);
    // The "account" / "password" text of the instance's userInfo; the empty string when the key
    // is missing or null; nil when there is no user info at all.
    static Ref<NSString> account();
    static Ref<NSString> password();

    // Flags kept as the texts "1" and "0"; they never touch the single instance.
    static void setAppHasLaunched(bool appHasLaunched);
    static bool appHasLaunched();
    static void setLogined(bool logined);
    static bool logined();

    // The property: after setUserInfo the caller's own dictionary (not a copy).
    Ref<NSDictionary> instanceUserInfo() const { return userInfo_; }
    // Stores a null-free copy (password apart) and synchronizes; nil does nothing.
    void instanceSetUserInfo(const Ref<NSDictionary>& userInfo);
    // Start from the stored copy, set the one key, store it through the class operation.
    void instanceSetAccount(const Ref<NSString>& account);
    void instanceSetPassword(const Ref<NSString>& password);

    QString className() const override { return QStringLiteral("TTUserInfoManager"); }

private:
    enum class SecretState { Unknown, Absent, Present };

    void loadSecret();
    // Keeps the password of the stored copy: in the secret store when toStore, else (the rest
    // could not be saved) for this run only.
    void keepSecret(const id& password, bool toStore);
    Ref<NSMutableDictionary> storedCopy() const;
    void storeKey(const QString& key, const Ref<NSString>& value);

    Ref<NSDictionary> userInfo_;
    // The password of the stored copy: what the secret store holds, or what this run keeps
    // when there is no store (persisted_ false).
    SecretState secretState_ = SecretState::Unknown;
    Ref<NSString> secret_;
    bool persisted_ = false;
    // The secret store still holds what went with the last dictionary that was saved.
    bool storeBehind_ = false;
    bool writingBack_ = false;
};
