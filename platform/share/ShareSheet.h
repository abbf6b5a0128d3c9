#pragma once
// ShareSheet: the share service's sheet of share targets, an overlay inside the window of the
// screen it is presented over: a title, one button per target, and a cancel button. Choosing a
// target hands the share to WeChat (WechatHandOff); when WeChat is missing the user is told so.
// Cancelling, tapping outside the panel or presenting a newer sheet ends the share as cancelled.

#include "ShareService.h"

class UIImage;
class UIViewController;

class ShareSheet {
public:
    // Shows the sheet with the given targets in their order (names the service does not know are
    // left out) and a cancel button, over the window of controller's view, else over the key
    // window. A sheet still open is closed first, as cancelled. appKey must be the registered
    // key: otherwise, or before registration, no sheet appears, the user is told the share
    // failed and the delegate hears Failed.
    static void presentSnsIconSheetView(const Ref<UIViewController>& controller, const Ref<NSString>& appKey,
                                        const Ref<NSString>& shareText, const Ref<UIImage>& shareImage,
                                        const Ref<NSArray>& shareToSnsNames,
                                        const std::weak_ptr<ShareServiceDelegate>& delegate);

    // The sheet on screen: for diagnostics and tests.
    static bool isSheetVisible();
    // The key and targets the open sheet was presented with; nil when none is open.
    static Ref<NSString> sheetAppKey();
    static Ref<NSArray> sheetTargets();
};
