#include "QuickAddBookViewController.h"

#include "AddressBook.h"
#include "MyCustomString.h"
#include "MyDate.h"
#include "NSRunLoop.h"
#include "ProgressIndicator.h"
#include "arc4random.h"

namespace {

const QString kTitle = QStringLiteral("快速加粉");
const QString kCountFormat = QStringLiteral("生成数量:%.0f");
const QString kNoCount = QStringLiteral("请设置生成数目");
const QString kWritten = QStringLiteral("写入完成");
const QString kNeedsPermission = QStringLiteral("该功能需要获得通讯录授权");
const QString kUnderstood = QStringLiteral("知道了");
const QString kDefaultPrefix = QStringLiteral("Qox");
const QString kConfirmPrefix = QStringLiteral("清空前缀为");
const QString kConfirmSuffix = QStringLiteral("的通讯录记录?");
const QString kCancel = QStringLiteral("取消");
const QString kConfirm = QStringLiteral("确定");
const QString kDeleted = QStringLiteral("删除成功");

// Contacts a run writes when the slider is at 1.
constexpr float kMaximumCount = 500.0f;

// Four digits, leading zeros kept: k × 0.0001 printed with four decimals, without its "0.".
QString fourDigits(std::uint32_t random) {
    const std::uint32_t k = random % 10000;
    return QString::asprintf("%.4f", k * 0.0001).remove(QStringLiteral("0."));
}

}  // namespace

const std::array<const char*, 25> QuickAddBookViewController::MobileNumberHeads = {
    "134", "135", "136", "137", "138", "139", "150", "151", "152", "157", "158", "159", "187",
    "188", "130", "131", "132", "155", "156", "185", "186", "133", "153", "180", "189"};

void QuickAddBookViewController::viewDidLoad() {
    SSViewController::viewDidLoad();
    navigationItem()->setTitle(NSStr(kTitle));
    navigationItem()->setRightBarButtonItem(
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItemTrash, self(), SEL(QStringLiteral("removeAll"))));
}

void QuickAddBookViewController::changeCount(const id& sender) {
    const auto slider = as<UISlider>(sender);
    if (!slider) return;
    const float count = slider->value() * kMaximumCount;
    countLabel_->setText(NSString::stringWithFormat(kCountFormat.toUtf8().constData(), static_cast<double>(count)));
}

void QuickAddBookViewController::tap(const id& /*sender*/) { view()->endEditing(true); }

bool QuickAddBookViewController::textFieldShouldReturn(const Ref<UITextField>& textField) {
    textField->resignFirstResponder();
    return true;
}

// ---- generation

void QuickAddBookViewController::goMake(const id& /*sender*/) {
    if (slider_->value() == 0.0f) {
        ProgressIndicator::showErrorWithStatus(NSStr(kNoCount));
        return;
    }
    // The spinner goes up now; the run starts at the next turn of the run loop, so that the
    // spinner is on screen before the main thread gets busy.
    auto me = self<QuickAddBookViewController>();
    UIView::animateWithDuration(
        0, [] { ProgressIndicator::show(); }, [me](bool /*finished*/) { me->makeIT(); });
}

void QuickAddBookViewController::makeIT() {
    view()->setUserInteractionEnabled(false);
    ABAddressBookRef addressBook = ABAddressBookCreateWithOptions(nullptr, nullptr);
    const ABAuthorizationStatus status = ABAddressBookGetAuthorizationStatus();
    if (status == kABAuthorizationStatusAuthorized) {
        creatNewRecord();
    } else if (status == kABAuthorizationStatusNotDetermined) {
        auto me = self<QuickAddBookViewController>();
        ABAddressBookRequestAccessWithCompletion(addressBook, [me](bool granted, CFErrorRef /*error*/) {
            dispatch_async_main([me, granted] {
                if (granted)
                    me->creatNewRecord();
                else
                    me->showRefusal();
            });
        });
    } else {
        showRefusal();
    }
    CFRelease(addressBook);  // a pending request keeps its own reference until it has answered
}

void QuickAddBookViewController::showRefusal() {
    ProgressIndicator::dismiss();
    view()->setUserInteractionEnabled(true);
    std::make_shared<UIAlertView>(nullptr, NSStr(kNeedsPermission), nullptr, NSStr(kUnderstood))->show();
}

void QuickAddBookViewController::creatNewRecord() {
    const Ref<NSString> startTime = MyDate::formatTimeInyyyyMMddHHmmss(NSDate::date());
    const Ref<NSString> typedName = nameTF_->text();
    // Only the emptiness test trims: a typed prefix goes into the names exactly as typed.
    const QString nameBase = MyCustomString::absoluteString(typedName)->length() > 0
                                 ? typedName->qString() + QLatin1Char('-') + startTime->qString()
                                 : kDefaultPrefix + QLatin1Char('-') + startTime->qString();

    const float target = slider_->value() * kMaximumCount;
    if (target > 0) {
        int n = 0;
        do {
            ProgressIndicator::showWithStatus(navigationItem()->title());

            const Ref<NSString> typedHead = MyCustomString::onlyIntegerString(headerTF_->text());
            const QString head = typedHead->length() == 3 ? typedHead->qString()
                                                          : QString::fromLatin1(MobileNumberHeads[arc4random() % 25]);
            const QString middle = fourDigits(arc4random());
            const Ref<NSString> typedTail = MyCustomString::onlyIntegerString(tailTF_->text());
            const QString tail = typedTail->length() == 4 ? typedTail->qString() : fourDigits(arc4random());

            creatNewRecordWithPhone(NSStr(head + middle + tail),
                                    NSStr(nameBase + QLatin1Char('-') + QString::number(n)));
            ++n;
        } while (static_cast<float>(n) < slider_->value() * kMaximumCount);
    }

    ProgressIndicator::showSuccessWithStatus(NSStr(kWritten));
    view()->setUserInteractionEnabled(true);
}

void QuickAddBookViewController::creatNewRecordWithPhone(const Ref<NSString>& phone, const Ref<NSString>& name) {
    // A failed step leaves this contact out; the run goes on.
    CFErrorRef error;
    ABAddressBookRef addressBook = ABAddressBookCreateWithOptions(nullptr, &error);
    ABRecordRef person = ABPersonCreate();
    ABRecordSetValue(person, kABPersonFirstNameProperty, name, &error);
    ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
    ABMultiValueAddValueAndLabel(phones, phone, kABPersonPhoneMobileLabel, nullptr);
    ABRecordSetValue(person, kABPersonPhoneProperty, phones, &error);
    CFRelease(phones);
    ABAddressBookAddRecord(addressBook, person, &error);
    ABAddressBookSave(addressBook, &error);
    CFRelease(person);
    CFRelease(addressBook);
}

// ---- deletion by prefix

void QuickAddBookViewController::removeAll() {
    const Ref<NSString> prefix = MyCustomString::absoluteString(nameTF_->text());
    const Ref<NSString> confirmText =
        NSStr(kConfirmPrefix + (prefix->length() > 0 ? prefix->qString() : kDefaultPrefix) + kConfirmSuffix);

    ABAddressBookRef addressBook = ABAddressBookCreateWithOptions(nullptr, nullptr);
    const ABAuthorizationStatus status = ABAddressBookGetAuthorizationStatus();
    if (status == kABAuthorizationStatusAuthorized) {
        showConfirmation(confirmText);
    } else if (status == kABAuthorizationStatusNotDetermined) {
        auto me = self<QuickAddBookViewController>();
        ABAddressBookRequestAccessWithCompletion(addressBook, [me, confirmText](bool granted, CFErrorRef /*error*/) {
            dispatch_async_main([me, confirmText, granted] {
                if (granted)
                    me->showConfirmation(confirmText);
                else
                    std::make_shared<UIAlertView>(nullptr, NSStr(kNeedsPermission), nullptr, NSStr(kUnderstood))
                        ->show();
            });
        });
    } else {
        std::make_shared<UIAlertView>(nullptr, NSStr(kNeedsPermission), nullptr, NSStr(kUnderstood))->show();
    }
    CFRelease(addressBook);
}

void QuickAddBookViewController::showConfirmation(const Ref<NSString>& text) {
    std::make_shared<UIAlertView>(text, nullptr, self<QuickAddBookViewController>(), NSStr(kCancel),
                                  std::vector<Ref<NSString>>{NSStr(kConfirm)})
        ->show();
}

void QuickAddBookViewController::alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& /*alertView*/,
                                                                    NSInteger buttonIndex) {
    if (buttonIndex != 1) return;
    ABAddressBookRef addressBook = ABAddressBookCreate();
    CFArrayRef people = ABAddressBookCopyArrayOfAllPeople(addressBook);
    // Worked out again now: the field may have changed while the alert was up.
    Ref<NSString> prefix = MyCustomString::absoluteString(nameTF_->text());
    if (prefix->length() == 0) prefix = NSStr(kDefaultPrefix);

    if (people) {
        for (const auto& item : *people) {
            const auto person = std::static_pointer_cast<ABRecord>(item);
            CFTypeRef firstName = ABRecordCopyValue(person, kABPersonFirstNameProperty);
            const auto name = as<NSString>(firstName);
            if (name && name->hasPrefix(prefix->qString())) ABAddressBookRemoveRecord(addressBook, person, nullptr);
            CFRelease(firstName);
        }
    }
    ABAddressBookSave(addressBook, nullptr);  // every removal in this one save
    ProgressIndicator::showSuccessWithStatus(NSStr(kDeleted));
    CFRelease(people);
    CFRelease(addressBook);
}

void QuickAddBookViewController::outletsAndActions(UIOutletActionTable& table) {
    SSViewController::outletsAndActions(table);
    table.outlet("nameTF", nameTF_);
    table.outlet("headerTF", headerTF_);
    table.outlet("tailTF", tailTF_);
    table.outlet("slider", slider_);
    table.outlet("countLabel", countLabel_);
    table.action("changeCount:", [this](const id& sender) { changeCount(sender); });
    table.action("tap:", [this](const id& sender) { tap(sender); });
    table.action("goMake:", [this](const id& sender) { goMake(sender); });
    table.action("removeAll", [this] { removeAll(); });
}
