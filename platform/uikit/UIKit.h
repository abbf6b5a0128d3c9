#pragma once
// UIKit, Core Graphics and Quartz Core for Quorvel, on Qt Widgets.
//
// Objects are Ref<T> (std::shared_ptr) like the Foundation layer: make a view or screen with
// std::make_shared<UILabel>(frame), a screen with std::make_shared<MyViewController>().
// Inside a class, self<T>() gives this object as a Ref (UIResponder::self).
//
// Interface files
// ---------------
// An interface file is a Qt Designer .ui file in resources/, named after the class that owns
// it: resources/QuickAddBookViewController.ui is compiled in as ":/QuickAddBookViewController.ui".
// - A screen (UIViewController) made without a nib name loads the file named after its class
//   the first time its view is asked for, then runs viewDidLoad. Other files are loaded with
//   UINibLoadingAdditions::loadNibNamed(NSBundle::mainBundle(), NSStr("YuETitleView"), owner, nullptr)
//   or UINib::nibWithNibName(name)->instantiateWithOwner(owner, nullptr); both give the file's
//   top-level objects (one: the top widget).
// - Widget classes: QWidget/QFrame become UIView, QLabel UILabel, QPushButton/QToolButton
//   UIButton, QLineEdit UITextField, QSlider UISlider. Any other view class, our own
//   (UIImageView) or the application's ("MenuCollectionViewCell"), is named by promoting a
//   widget in Designer (Promote to..., header file irrelevant); the class must be registered by
//   name (UIKit's own are; see UIClassRegistry.h for QUORVEL_REGISTER_CLASS).
// - Geometry comes from the file (absolute positions in points; layouts work too). Qt properties
//   that carry over: text, font, alignment, placeholderText, pixmap (for UIImageView), the
//   QSlider's integer range and value (read as a fraction between minimumValue and
//   maximumValue, by default 0 and 1).
// - Dynamic properties (Designer: the "+" in the property editor) give the rest:
//     backgroundColor, textColor, titleColor (Color); image, backgroundImage (String: an image
//     name for UIImage::imageNamed); tag, keyboardType, borderStyle, contentMode, buttonType,
//     numberOfLines, lineBreakMode (Int, the platform's enum values); hidden,
//     userInteractionEnabled, clipsToBounds, continuous (Bool); cornerRadius, minimumValue,
//     maximumValue (Double).
// - Outlets are connected by object name: a widget named "nameTF" goes to the owner's outlet
//   "nameTF", else to the top-level object's own outlet of that name (a cell's "lb"). Name the
//   top widget of a screen's file "view" to make it the screen's view.
// - Actions: a dynamic String property named after the control event, whose value is the
//   owner's selector: touchUpInside = "goMake:", valueChanged = "changeCount:" (also touchDown,
//   editingDidBegin, editingChanged, editingDidEnd, editingDidEndOnExit). tapAction = "tap:" on
//   any view adds a UITapGestureRecognizer with the owner as target.
// - Delegates: delegate = "owner" makes the owner the view's delegate (a text field's
//   UITextFieldDelegate, a web view's delegate).
// - The owner lists its outlets and actions by name in outletsAndActions (UIOutletActionTable.h);
//   the same table answers target-action (addTarget(self(), "share", ...)). A connection the
//   owner cannot take is reported on the console; an action sent to an object that does not
//   list it stops the program, like the platform's unrecognized selector.
//
// Overlays: other platform layers draw sheets and prompts inside the window with
// UIWindow::keyWindow()->presentOverlay(widget) / removeOverlay(widget), or
// UIWindow::presentOverlayInKeyWindow / dismissOverlay when there may be no window yet.

#include "CAAnimation.h"
#include "CAKeyframeAnimation.h"
#include "CALayer.h"
#include "CAMediaTimingFunction.h"
#include "CGColor.h"
#include "CGContext.h"
#include "CGGeometry.h"
#include "CGImage.h"
#include "NSAttributedString.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "UIBarButtonItem.h"
#include "UIButton.h"
#include "UIClassRegistry.h"
#include "UIColor.h"
#include "UIControl.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINavigationBar.h"
#include "UINavigationController.h"
#include "UINavigationItem.h"
#include "UINib.h"
#include "UINibLoadingAdditions.h"
#include "UIOutletActionTable.h"
#include "UIResponder.h"
#include "UIScreen.h"
#include "UISlider.h"
#include "UITapGestureRecognizer.h"
#include "UITextField.h"
#include "UIView.h"
#include "UIViewController.h"
#include "UIWindow.h"
