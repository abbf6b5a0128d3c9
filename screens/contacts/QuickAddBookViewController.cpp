#include "QuickAddBookViewController.h"

#include "AddressBook.h"
#include "MyCustomString.h"
#include "MyDate.h"
#include "NSRunLoop.h"
#include "ProgressIndicator.h"
#include "arc4random.h"

#include <algorithm>
#include <cmath>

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
// What a run that stopped, or a deletion that did not happen, says: how far it got and why.
const QString kWriteFailed = QStringLiteral("写入失败:已写入%1/%2个,%3");
const QString kDeleteFailed = QStringLiteral("删除失败:%1");
const QString kDamaged = QStringLiteral("通讯录数据文件已损坏:%1");
const QString kDiskFull = QStringLiteral("磁盘已满");
const QString kBusy = QStringLiteral("通讯录正被其他程序占用");
const QString kReadOnly = QStringLiteral("通讯录文件不可写:%1");
const QString kCannotOpen = QStringLiteral("无法打开通讯录文件:%1");
const QString kStoreFailed = QStringLiteral("通讯录读写出错");

// Contacts a run writes when the slider is at 1.
constexpr float kMaximumCount = 500.0f;

// Four digits, leading zeros kept: k × 0.0001 printed with four decimals, without its "0.".
QString fourDigits(std::uint32_t random) {
    const std::uint32_t k = random % 10000;
    return QString::asprintf("%.4f", k * 0.0001).remove(QStringLiteral("0."));
}

// What the address book met, in the user's words.
QString failureReason(const CFErrorRef& error) {
    const auto info = error ? error->userInfo() : nullptr;
    const auto underlying = info ? as<NSError>(info->objectForKey(NSUnderlyingErrorKey)) : nullptr;
    if (!underlying || underlying->domain() != NSSQLiteErrorDomain) return kStoreFailed;
    const QString file = describe(info->objectForKey(NSFilePathErrorKey));
    switch (underlying->code()) {
        case kABSQLiteCorruptError:
        case kABSQLiteNotADatabaseError:
            return kDamaged.arg(file);
        case kABSQLiteFullError:
            return kDiskFull;
        case kABSQLiteBusyError:
        case kABSQLiteLockedError:
            return kBusy;
        case kABSQLiteReadOnlyError:
        case kABSQLitePermissionError:
            return kReadOnly.arg(file);
        case kABSQLiteCannotOpenError:
            return kCannotOpen.arg(file);
        default:
            return kStoreFailed;
    }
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
    auto me = self<QuickAddBookViewController>();
    withAddressBookAccess([me] { me->creatNewRecord(); }, [me] { me->showRefusal(); },
                          [me](const CFErrorRef& error) { me->showWriteFailure(0, error); });
}

void QuickAddBookViewController::withAddressBookAccess(std::function<void()> work, std::function<void()> refused,
                                                       std::function<void(const CFErrorRef&)> failed) {
    const ABAuthorizationStatus status = ABAddressBookGetAuthorizationStatus();
    CFErrorRef error;
    ABAddressBookRef addressBook = ABAddressBookCreateWithOptions(nullptr, &error);
    // A book that cannot be opened is no refusal by the user: saying "needs permission" would
    // send the user to a setting that is already right.
    if (!addressBook && error && error->code() != kABOperationNotPermittedByUserError) {
        failed(error);
        return;
    }
    if (status == kABAuthorizationStatusAuthorized) {
        work();
    } else if (status == kABAuthorizationStatusNotDetermined) {
        ABAddressBookRequestAccessWithCompletion(addressBook, [work, refused, failed](bool granted, CFErrorRef error) {
            dispatch_async_main([work, refused, failed, granted, error] {
                if (granted)
                    work();
                else if (error && error->code() == kABOperationNotPermittedByStoreError)
                    failed(error);  // allowed, but the answer could not be kept
                else
                    refused();
            });
        });
    } else {
        refused();
    }
    CFRelease(addressBook);  // a pending request keeps its own reference until it has answered
}

void QuickAddBookViewController::showRefusal() {
    ProgressIndicator::dismiss();
    view()->setUserInteractionEnabled(true);
    showRefusalAlert();
}

void QuickAddBookViewController::showRefusalAlert() {
    std::make_shared<UIAlertView>(nullptr, NSStr(kNeedsPermission), nullptr, NSStr(kUnderstood))->show();
}

void QuickAddBookViewController::showWriteFailure(int written, const CFErrorRef& error) {
    const int target = static_cast<int>(std::ceil(slider_->value() * kMaximumCount));
    ProgressIndicator::showErrorWithStatus(
        NSStr(kWriteFailed.arg(written).arg(std::max(target, written)).arg(failureReason(error))));
    view()->setUserInteractionEnabled(true);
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

            // A contact that cannot be saved stops the run: what follows would fail alike, and
            // the user must learn how far it got.
            CFErrorRef error;
            if (!creatNewRecordWithPhone(NSStr(head + middle + tail),
                                         NSStr(nameBase + QLatin1Char('-') + QString::number(n)), &error)) {
                showWriteFailure(n, error);
                return;
            }
            ++n;
        } while (static_cast<float>(n) < slider_->value() * kMaximumCount);
    }

    ProgressIndicator::showSuccessWithStatus(NSStr(kWritten));
    view()->setUserInteractionEnabled(true);
}

bool QuickAddBookViewController::creatNewRecordWithPhone(const Ref<NSString>& phone, const Ref<NSString>& name,
                                                         CFErrorRef* error) {
    ABAddressBookRef addressBook = ABAddressBookCreateWithOptions(nullptr, error);
    if (!addressBook) return false;
    ABRecordRef person = ABPersonCreate();
    bool saved = ABRecordSetValue(person, kABPersonFirstNameProperty, name, error);
    if (saved) {
        ABMutableMultiValueRef phones = ABMultiValueCreateMutable(kABMultiStringPropertyType);
        saved = ABMultiValueAddValueAndLabel(phones, phone, kABPersonPhoneMobileLabel, nullptr) &&
                ABRecordSetValue(person, kABPersonPhoneProperty, phones, error);
        CFRelease(phones);
    }
    saved = saved && ABAddressBookAddRecord(addressBook, person, error) && ABAddressBookSave(addressBook, error);
    CFRelease(person);
    CFRelease(addressBook);
    return saved;
}

// ---- deletion by prefix

void QuickAddBookViewController::removeAll() {
    const Ref<NSString> prefix = MyCustomString::absoluteString(nameTF_->text());
    const Ref<NSString> confirmText =
        NSStr(kConfirmPrefix + (prefix->length() > 0 ? prefix->qString() : kDefaultPrefix) + kConfirmSuffix);
    auto me = self<QuickAddBookViewController>();
    withAddressBookAccess([me, confirmText] { me->showConfirmation(confirmText); }, [] { showRefusalAlert(); },
                          [](const CFErrorRef& error) { showDeleteFailure(error); });
}

void QuickAddBookViewController::showConfirmation(const Ref<NSString>& text) {
    std::make_shared<UIAlertView>(text, nullptr, self<QuickAddBookViewController>(), NSStr(kCancel),
                                  std::vector<Ref<NSString>>{NSStr(kConfirm)})
        ->show();
}

void QuickAddBookViewController::showDeleteFailure(const CFErrorRef& error) {
    ProgressIndicator::showErrorWithStatus(NSStr(kDeleteFailed.arg(failureReason(error))));
}

void QuickAddBookViewController::alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& /*alertView*/,
                                                                    NSInteger buttonIndex) {
    if (buttonIndex != 1) return;
    CFErrorRef error;
    ABAddressBookRef addressBook = ABAddressBookCreateWithOptions(nullptr, &error);
    if (!addressBook) {
        showDeleteFailure(error);
        return;
    }
    CFArrayRef people = ABAddressBookCopyArrayOfAllPeople(addressBook);
    // Worked out again now: the field may have changed while the alert was up.
    Ref<NSString> prefix = MyCustomString::absoluteString(nameTF_->text());
    if (prefix->length() == 0) prefix = NSStr(kDefaultPrefix);

    bool marked = true;
    if (people) {
        for (const auto& item : *people) {
            const auto person = std::static_pointer_cast<ABRecord>(item);
            CFTypeRef firstName = ABRecordCopyValue(person, kABPersonFirstNameProperty);
            const auto name = as<NSString>(firstName);
            if (name && name->hasPrefix(prefix->qString()))
                marked = ABAddressBookRemoveRecord(addressBook, person, &error);
            CFRelease(firstName);
            if (!marked) break;
        }
    }
    // Every removal in this one save; a handle that could not read everybody refuses it.
    const bool saved = marked && ABAddressBookSave(addressBook, &error);
    if (saved && people)
        ProgressIndicator::showSuccessWithStatus(NSStr(kDeleted));
    else
        showDeleteFailure(error);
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
