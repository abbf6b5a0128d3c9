#pragma once
// WechatHandOff: hands a share to WeChat as a URL opened with the system
// (weixin://app/<WeChat id>/sendreq/?scene=…&text=…&title=…&url=…&image=…), and finishes it when
// WeChat comes back with its answer. Chats carry the link and title of the shared share data;
// Moments only the text and the image. The image travels as a PNG file in the data folder's
// caches; the registered keys and the WeChat secret never travel.

#include "ShareService.h"

#include <QByteArray>
#include <QString>

// What the user is told, and the delegate hears, when WeChat is missing.
inline const QString WechatNotInstalledMessage = QStringLiteral("您的设备未安装微信");

class WechatHandOff {
public:
    // Opens the share's URL with the system and keeps the share pending until WeChat answers; a
    // share still pending from before is over (its delegate hears Cancel). When nothing on the
    // system takes WeChat's URLs, nothing is opened, the delegate hears NotInstalled, and the
    // result is false.
    static bool send(const QString& target, const QString& shareText, const QByteArray& imagePNG,
                     const std::weak_ptr<ShareServiceDelegate>& delegate);

    // WeChat's answer, the query of the URL it opened into the application ("errCode=0",
    // "errCode=-2", "errCode=-1&errStr=…"), finishes the pending share; without one it does
    // nothing.
    static void finish(const QString& answer);
};
