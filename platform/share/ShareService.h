#pragma once
// ShareService: the social-share service. An application registers its service key and its
// WeChat identity once and sets the link and title of WeChat chat shares on the shared share
// data; ShareSheet (a library of its own, the only part with widgets) presents the sheet of
// share targets, and WechatHandOff hands the chosen share to WeChat through a URL opened with
// the system. WeChat comes back by opening a URL of the scheme of the registered WeChat id,
// which handleOpenURL recognises; it finishes the pending share and tells the share's delegate,
// when one was given, how it ended.
//
// The WeChat secret is kept for the registration only: it is never sent, shown or logged.

#include "Foundation.h"

#include <memory>

// The service's names of its targets, as listed in a sheet's target list.
inline const QString ShareTargetWechatSession = QStringLiteral("wxsession");
inline const QString ShareTargetWechatTimeline = QStringLiteral("wxtimeline");

enum class ShareResponseCode {
    Success,       // WeChat reported the share sent
    Cancel,        // the user closed the sheet, or cancelled in WeChat
    Failed,        // WeChat reported an error, or the share could not be started
    NotInstalled,  // nothing on the system takes WeChat's URL
};

class ShareResponse : public NSObject {
public:
    ShareResponse(ShareResponseCode code, QString target, QString message)
        : code_(code), target_(std::move(target)), message_(std::move(message)) {}
    ShareResponseCode responseCode() const { return code_; }
    // The chosen target's name; empty when none was chosen.
    const QString& target() const { return target_; }
    const QString& message() const { return message_; }
    QString className() const override { return QStringLiteral("ShareResponse"); }

private:
    ShareResponseCode code_;
    QString target_;
    QString message_;
};

// Hears how a share ended. The service holds it without owning it: a delegate that is gone by
// then hears nothing.
class ShareServiceDelegate {
public:
    virtual ~ShareServiceDelegate() = default;
    virtual void shareServiceDidFinishWithResponse(const Ref<ShareResponse>& /*response*/) {}
};

// The link and title of the next share to WeChat chats.
class WechatSessionData : public NSObject {
public:
    Ref<NSString> url() const { return url_; }
    void setUrl(const Ref<NSString>& url) { url_ = url; }
    Ref<NSString> title() const { return title_; }
    void setTitle(const Ref<NSString>& title) { title_ = title; }
    QString className() const override { return QStringLiteral("WechatSessionData"); }

private:
    Ref<NSString> url_;
    Ref<NSString> title_;
};

// The per-target extra settings of the shared share data.
class ShareExtConfig : public NSObject {
public:
    const Ref<WechatSessionData>& wechatSessionData() const { return wechatSessionData_; }
    QString className() const override { return QStringLiteral("ShareExtConfig"); }

private:
    Ref<WechatSessionData> wechatSessionData_ = std::make_shared<WechatSessionData>();
};

class ShareData : public NSObject {
public:
    const Ref<ShareExtConfig>& extConfig() const { return extConfig_; }
    QString className() const override { return QStringLiteral("ShareData"); }

private:
    Ref<ShareExtConfig> extConfig_ = std::make_shared<ShareExtConfig>();
};

class ShareService {
public:
    // Registrations last for the life of the process; a later call replaces an earlier one.
    static void setAppKey(const Ref<NSString>& appKey);
    static void setWXAppId(const Ref<NSString>& appId, const Ref<NSString>& appSecret, const Ref<NSString>& url);

    // One object for the whole process, the same at every call.
    static Ref<ShareData> shareData();

    // Yes for a URL of the registered WeChat id's scheme (WeChat coming back), which finishes the
    // pending share; no for any other URL.
    static bool handleOpenURL(const Ref<NSString>& url);

    // What was registered (the secret apart).
    static Ref<NSString> registeredAppKey();
    static Ref<NSString> registeredWXAppId();
    static Ref<NSString> registeredWXDefaultURL();

    // How a share ended, to its delegate when it is still there.
    static void tellDelegate(const std::weak_ptr<ShareServiceDelegate>& delegate, ShareResponseCode code,
                             const QString& target, const QString& message);
};
