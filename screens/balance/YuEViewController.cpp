#include "YuEViewController.h"

#include "UINibLoadingAdditions.h"

namespace {
const char* const kAmountFormat = "￥%.2f";
}  // namespace

void YuEViewController::outletsAndActions(UIOutletActionTable& table) {
    SSViewController::outletsAndActions(table);
    table.outlet("iv", iv_);
    table.outlet("lb", lb_);
    table.action("goTap", [this] { goTap(); });
    table.action("goback", [this] { goback(); });
}

void YuEViewController::viewDidLoad() {
    SSViewController::viewDidLoad();
    const auto me = self<YuEViewController>();
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        NSStr(QStringLiteral("零钱明细")), UIBarButtonItemStyleBordered, me, SEL(QStringLiteral("goback"))));
    const auto objects =
        UINibLoadingAdditions::loadNibNamed(NSBundle::mainBundle(), NSStr(QStringLiteral("YuETitleView")), me, nullptr);
    navigationItem()->setTitleView(objects ? as<UIView>(objects->firstObject()) : nullptr);
    view()->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(me, SEL(QStringLiteral("goTap"))));
}

void YuEViewController::viewDidAppear(bool animated) {
    SSViewController::viewDidAppear(animated);
    goTap();
}

void YuEViewController::viewWillDisappear(bool animated) { SSViewController::viewWillDisappear(animated); }

void YuEViewController::goTap() {
    const auto me = self<YuEViewController>();
    auto alert =
        std::make_shared<UIAlertView>(NSStr(QStringLiteral("输入余额")), nullptr, me, NSStr(QStringLiteral("取消")),
                                      std::vector<Ref<NSString>>{NSStr(QStringLiteral("确定"))});
    alert->setAlertViewStyle(UIAlertViewStylePlainTextInput);
    alert->textFieldAtIndex(0)->setKeyboardType(UIKeyboardTypeDecimalPad);
    alert->setDelegate(me);
    alert->show();
}

void YuEViewController::goback() {}

void YuEViewController::alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& alertView, NSInteger buttonIndex) {
    if (buttonIndex != 1) return;
    const Ref<NSString> text = alertView->textFieldAtIndex(0)->text();
    const float amount = text ? text->floatValue() : 0.0f;
    lb_->setText(NSString::stringWithFormat(kAmountFormat, static_cast<double>(amount)));
}
