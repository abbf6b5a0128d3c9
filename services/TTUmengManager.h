#pragma once
// The share wrapper: registers the application with the share service and its WeChat identity
// (the settings ShareServiceAppKey, WeChatAppId and WeChatAppSecret), and shares a titled link,
// a text and an image to WeChat chats and WeChat Moments through the service's sheet.

#include "Foundation.h"
#include "ShareSheet.h"

#include <memory>

class UIImage;
class UIViewController;

class TTUmengManager : public NSObject {
public:
    // Once per launch, before any share. The WeChat registration gets no default link.
    static void setUp();

    // The chats target carries url and title; both targets carry shareText and shareImage. The
    // delegate (may be empty) hears how the share ended.
    static void shareContentWithTitle(const Ref<NSString>& title, const Ref<NSString>& Url,
                                      const Ref<NSString>& shareText, const Ref<UIImage>& shareImage,
                                      const std::weak_ptr<ShareServiceDelegate>& delegate,
                                      const Ref<UIViewController>& inSheetView);

    QString className() const override { return QStringLiteral("TTUmengManager"); }
};
