#pragma once
// The contact generator: writes a chosen number of made-up contacts into the address book
// in one run, and deletes contacts by first-name prefix.
//
// The interface file "QuickAddBookViewController" gives the three text fields, the slider,
// the count label and the generate button, and connects them; the screen itself makes only
// the trash button.

#include "AddressBook.h"
#include "SSViewController.h"
#include "UIKit.h"

#include <array>
#include <functional>

class QuickAddBookViewController : public SSViewController, public UIAlertViewDelegate, public UITextFieldDelegate {
public:
    QuickAddBookViewController() = default;

    // The 25 three-digit number heads a phone number starts with when none is typed.
    static const std::array<const char*, 25> MobileNumberHeads;

    Ref<UITextField> nameTF() const { return nameTF_; }
    void setNameTF(const Ref<UITextField>& field) { nameTF_ = field; }
    Ref<UITextField> headerTF() const { return headerTF_; }
    void setHeaderTF(const Ref<UITextField>& field) { headerTF_ = field; }
    Ref<UITextField> tailTF() const { return tailTF_; }
    void setTailTF(const Ref<UITextField>& field) { tailTF_ = field; }
    Ref<UISlider> slider() const { return slider_; }
    void setSlider(const Ref<UISlider>& slider) { slider_ = slider; }
    Ref<UILabel> countLabel() const { return countLabel_; }
    void setCountLabel(const Ref<UILabel>& label) { countLabel_ = label; }

    void viewDidLoad() override;

    // Actions of the interface file.
    void changeCount(const id& sender);
    void tap(const id& sender);
    void goMake(const id& sender);

    // Generation.
    void makeIT();
    void creatNewRecord();
    // Writes one contact with a handle and a save of its own; false, with the address book's
    // error, when it could not be saved.
    bool creatNewRecordWithPhone(const Ref<NSString>& phone, const Ref<NSString>& name, CFErrorRef* error);

    // Deletion by prefix: the trash button's action, then the confirmation.
    void removeAll();
    void alertViewDidDismissWithButtonIndex(const Ref<UIAlertView>& alertView, NSInteger buttonIndex) override;

    bool textFieldShouldReturn(const Ref<UITextField>& textField) override;

    void outletsAndActions(UIOutletActionTable& table) override;

private:
    // Generation and deletion settle the permission alike: work once it is granted (at once,
    // or after the prompt), refused when it is withheld, failed when the book cannot be used.
    void withAddressBookAccess(std::function<void()> work, std::function<void()> refused,
                               std::function<void(const CFErrorRef&)> failed);
    void showRefusal();
    static void showRefusalAlert();
    void showWriteFailure(int written, const CFErrorRef& error);
    static void showDeleteFailure(const CFErrorRef& error);
    void showConfirmation(const Ref<NSString>& text);

    Ref<UITextField> nameTF_;
    Ref<UITextField> headerTF_;
    Ref<UITextField> tailTF_;
    Ref<UISlider> slider_;
    Ref<UILabel> countLabel_;
};
