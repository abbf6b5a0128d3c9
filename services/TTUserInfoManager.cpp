#include "TTUserInfoManager.h"

#include "Keychain.h"
#include "MyCustomDictionary.h"
#include "MyCustomObject.h"

namespace {

const QString kUserInfoKey = QStringLiteral("UserInfo_userinfo");
const QString kAccountKey = QStringLiteral("account");
const QString kPasswordKey = QStringLiteral("password");
const QString kAppHasLaunchedKey = QStringLiteral("AppHasLaunched");
const QString kLoginedKey = QStringLiteral("Logined");

Ref<TTUserInfoManager> sharedManager;

// The secret store's item: the application's identity, and the data folder whose user defaults
// the password belongs with.
Ref<NSString> secretService() {
    QString bundle = NSBundle::mainBundle().stringForKey(QStringLiteral("CFBundleIdentifier"));
    if (bundle.isEmpty()) bundle = QStringLiteral("Quorvel");
    return NSStr(bundle);
}
Ref<NSString> secretAccount() { return NSStr(kUserInfoKey + u'.' + kPasswordKey + u'@' + dataDirectory()); }

void storeFlag(const QString& key, bool flag) {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setObject(NSStr(QString::number(flag ? 1 : 0)), key);
    if (!defaults.synchronize())
        qWarning("TTUserInfoManager: \"%s\" could not be saved; it lasts for this run only", qPrintable(key));
}

bool readFlag(const QString& key) {
    const Ref<NSString> text = NSUserDefaults::standardUserDefaults().stringForKey(key);
    return text && text->boolValue();
}

}  // namespace

Ref<TTUserInfoManager> TTUserInfoManager::defaultManager() {
    if (sharedManager) return sharedManager;
    sharedManager = std::make_shared<TTUserInfoManager>();
    sharedManager->loadSecret();
    const Ref<NSDictionary> stored = NSUserDefaults::standardUserDefaults().dictionaryForKey(kUserInfoKey);
    if (stored) {
        auto merged = NSMutableDictionary::dictionaryWithDictionary(*stored);
        // A dictionary written by an older version may still hold the password itself: it wins,
        // and the write-back below moves it into the secret store.
        if (!merged->objectForKey(kPasswordKey) && sharedManager->secretState_ == SecretState::Present)
            merged->setObject(sharedManager->secret_, kPasswordKey);
        // The write-back must not delete a password that the store failed to give us.
        sharedManager->writingBack_ = true;
        sharedManager->instanceSetUserInfo(merged);
        sharedManager->writingBack_ = false;
    }
    return sharedManager;
}

void TTUserInfoManager::setUserInfo(const Ref<NSDictionary>& userInfo) {
    defaultManager()->instanceSetUserInfo(userInfo);
}
Ref<NSDictionary> TTUserInfoManager::userInfo() { return defaultManager()->instanceUserInfo(); }
void TTUserInfoManager::setAccount(const Ref<NSString>& account) { defaultManager()->instanceSetAccount(account); }
void TTUserInfoManager::setPassword(const Ref<NSString>& password) { defaultManager()->instanceSetPassword(password); }

Ref<NSString> TTUserInfoManager::account() {
    const Ref<NSDictionary> info = defaultManager()->instanceUserInfo();
    return info ? MyCustomDictionary::stringForKey(info, kAccountKey) : nullptr;
}

Ref<NSString> TTUserInfoManager::password() {
    const Ref<NSDictionary> info = defaultManager()->instanceUserInfo();
    return info ? MyCustomDictionary::stringForKey(info, kPasswordKey) : nullptr;
}

void TTUserInfoManager::setAppHasLaunched(bool appHasLaunched) { storeFlag(kAppHasLaunchedKey, appHasLaunched); }
bool TTUserInfoManager::appHasLaunched() { return readFlag(kAppHasLaunchedKey); }
void TTUserInfoManager::setLogined(bool logined) { storeFlag(kLoginedKey, logined); }
bool TTUserInfoManager::logined() { return readFlag(kLoginedKey); }

void TTUserInfoManager::instanceSetUserInfo(const Ref<NSDictionary>& userInfo) {
    if (!userInfo) return;
    auto clean = as<NSMutableDictionary>(MyCustomObject::noNullObject(userInfo));
    if (!clean) return;
    const id password = clean->objectForKey(kPasswordKey);
    clean->removeObjectForKey(kPasswordKey);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setObject(clean, kUserInfoKey);
    const bool saved = defaults.synchronize();
    // The password belongs with the rest: where that could not be saved, the secret store keeps
    // what went with the stored dictionary, and the new one lasts for this run.
    keepSecret(password, saved);
    if (!saved) qWarning("TTUserInfoManager: the user info could not be saved; it lasts for this run only");
    userInfo_ = userInfo;
}

void TTUserInfoManager::instanceSetAccount(const Ref<NSString>& account) { storeKey(kAccountKey, account); }
void TTUserInfoManager::instanceSetPassword(const Ref<NSString>& password) { storeKey(kPasswordKey, password); }

void TTUserInfoManager::storeKey(const QString& key, const Ref<NSString>& value) {
    if (!value) return;
    Ref<NSMutableDictionary> info = storedCopy();
    if (!info) info = NSMutableDictionary::dictionary();
    info->setObject(value, key);
    TTUserInfoManager::setUserInfo(info);
}

// The stored dictionary as a caller would see it: the user-defaults copy with the password put
// back in; nil when nothing is stored.
Ref<NSMutableDictionary> TTUserInfoManager::storedCopy() const {
    const Ref<NSDictionary> stored = NSUserDefaults::standardUserDefaults().dictionaryForKey(kUserInfoKey);
    if (!stored) return nullptr;
    auto copy = NSMutableDictionary::dictionaryWithDictionary(*stored);
    if (secretState_ == SecretState::Present) copy->setObject(secret_, kPasswordKey);
    return copy;
}

void TTUserInfoManager::loadSecret() {
    Ref<NSString> found;
    switch (Keychain::passwordForService(secretService(), secretAccount(), &found)) {
        case KeychainStatus::Success:
            secretState_ = SecretState::Present;
            secret_ = found;
            persisted_ = true;
            break;
        case KeychainStatus::ItemNotFound:
            secretState_ = SecretState::Absent;
            break;
        case KeychainStatus::Unavailable:
            secretState_ = SecretState::Unknown;
            break;
    }
}

void TTUserInfoManager::keepSecret(const id& password, bool toStore) {
    if (!toStore) {
        secretState_ = password ? SecretState::Present : SecretState::Absent;
        secret_ = password ? NSStr(describe(password)) : nullptr;
        persisted_ = false;
        storeBehind_ = true;
        return;
    }
    if (!password) {
        if (secretState_ == SecretState::Absent && !storeBehind_) return;
        if (secretState_ == SecretState::Unknown && writingBack_) return;
        Keychain::deletePassword(secretService(), secretAccount());
        secretState_ = SecretState::Absent;
        secret_ = nullptr;
        persisted_ = false;
        storeBehind_ = false;
        return;
    }
    storeBehind_ = false;
    const Ref<NSString> text = NSStr(describe(password));
    if (secretState_ == SecretState::Present && persisted_ && secret_->isEqualToString(text)) return;
    persisted_ = Keychain::setPassword(secretService(), secretAccount(), text) == KeychainStatus::Success;
    secretState_ = SecretState::Present;
    secret_ = text;
}
