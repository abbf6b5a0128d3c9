/*
 * Turns a Qt Designer interface file into views and wires them to an owner. instantiateWithOwner
 * opens the resource and hands it to a reader function loaded once from a separate module.
 * ViewMaker builds each element, trying a registered view class, then a mapped Qt class, and
 * otherwise leaving a plain widget to the reader. The views it made then take their file
 * properties and get outlets, actions, tap recognizers and delegates from their dynamic
 * properties. Last, each receives awakeFromNib.
 */
#include "UINib.h"

#include "PlatformModule.h"
#include "UIButton.h"
#include "UIClassRegistry.h"
#include "UIControl.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINibReader.h"
#include "UISlider.h"
#include "UITapGestureRecognizer.h"
#include "UITextField.h"
#include "UIView.h"

#include <QFile>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

// The static initializer runs the registrations on the first call only, so every instantiation can
// call this without registering twice.
void registerBuiltins() {
    static const bool done = [] {
        UIClassRegistry::registerType<UIView>();
        UIClassRegistry::registerType<UILabel>();
        UIClassRegistry::registerType<UIImageView>();
        UIClassRegistry::registerType<UIButton>();
        UIClassRegistry::registerType<UITextField>();
        UIClassRegistry::registerType<UISlider>();
        return true;
    }();
    (void)done;
}

// The Qt Designer classes an interface file may use directly, and the views they become.
Ref<UIView> viewForQtClass(const QString& name) {
    // Consulted only after the class registry gives no view for the name; any other Qt class gives
    // nullptr.
    if (name == QLatin1String("QWidget") || name == QLatin1String("QFrame")) return std::make_shared<UIView>();
    if (name == QLatin1String("QLabel")) return std::make_shared<UILabel>();
    if (name == QLatin1String("QPushButton") || name == QLatin1String("QToolButton"))
        return std::make_shared<UIButton>();
    if (name == QLatin1String("QLineEdit")) return std::make_shared<UITextField>();
    if (name == QLatin1String("QSlider")) return std::make_shared<UISlider>();
    return nullptr;
}

// Makes the views of one interface file and keeps them, in the order the file gives them.
class ViewMaker {
public:
    explicit ViewMaker(QString file) : file_(std::move(file)) {}
    std::vector<Ref<UIView>> made;

    // nullptr for a class that is neither a view class nor a Qt class that maps to one: the
    // reader then makes a plain widget of it.
    QWidget* operator()(const QString& className, QWidget* parent, const QString& name) {
        // The registry is tried first. A registered class that is not a view is warned about and
        // then falls through to the Qt-class mapping.
        Ref<UIView> view;
        if (const auto factory = UIClassRegistry::factoryForName(className)) {
            view = as<UIView>(factory());
            if (!view) qWarning("%s: class %s is no view", qPrintable(file_), qPrintable(className));
        }
        if (!view) view = viewForQtClass(className);
        if (!view) {
            qWarning("%s: %s is neither a view class nor a Qt class that maps to one; it is shown as a plain widget",
                     qPrintable(file_), qPrintable(className));
            return nullptr;
        }
        // The element's name becomes the widget's object name, which instantiateWithOwner later
        // reads back as the outlet name.
        view->widget()->setObjectName(name);
        // A parent that belongs to a view gets the new view as a subview. A parent with no view (a
        // plain widget the reader made) just becomes the Qt parent. The top element has no parent.
        if (parent) {
            if (auto superview = UIView::viewForWidget(parent))
                superview->addSubview(view);
            else
                view->widget()->setParent(parent);
        }
        // Only elements made here are recorded, so plain widgets take part in no outlet, action or
        // awakeFromNib step.
        made.push_back(view);
        return view->widget();
    }

private:
    QString file_;
};

// The reader module, loaded once.
UINibReader::ReadFunction reader() {
    // Resolved once per process. A failed load is kept as nullptr and not retried, so later
    // instantiations return nil without a further message.
    static const UINibReader::ReadFunction read = [] {
        QString problem;
        const auto function = reinterpret_cast<UINibReader::ReadFunction>(
            PlatformModule::resolve(QStringLiteral("libquorvel_nibreader.so"), "QUORVEL_NIBREADER_MODULE",
                                    QStringLiteral(QUORVEL_NIBREADER_BUILD_PATH), UINibReader::kReadSymbol, &problem));
        if (!function)
            qCritical("UINib: the interface-file reader module could not be loaded; no interface file can be read. %s",
                      qPrintable(problem));
        return function;
    }();
    return read;
}

struct EventProperty {
    const char* name;
    UIControlEvents event;
};
// Maps each dynamic property a file may set on a control to the control event its selector is
// attached for.
constexpr EventProperty kEventProperties[] = {
    {"touchUpInside", UIControlEventTouchUpInside},
    {"touchDown", UIControlEventTouchDown},
    {"valueChanged", UIControlEventValueChanged},
    {"editingDidBegin", UIControlEventEditingDidBegin},
    {"editingChanged", UIControlEventEditingChanged},
    {"editingDidEnd", UIControlEventEditingDidEnd},
    {"editingDidEndOnExit", UIControlEventEditingDidEndOnExit},
};

}  // namespace

// Calling reader() here triggers the one-time module load ahead of the first file.
void UINib::loadReader() { reader(); }

// For example, the name Login gives ":/Login.ui".
QString UINib::pathForNibNamed(const QString& name) { return QStringLiteral(":/") + name + QStringLiteral(".ui"); }

bool UINib::existsNibNamed(const Ref<NSString>& name) {
    // A nil or empty name, or any name containing "..", counts as missing before the file system
    // is asked.
    if (!name || name->qString().isEmpty() || name->qString().contains(QLatin1String(".."))) return false;
    return QFile::exists(pathForNibNamed(name->qString()));
}

Ref<UINib> UINib::nibWithNibName(const Ref<NSString>& name) {
    // A nil name gives a nib with an empty name, which instantiateWithOwner refuses.
    return std::make_shared<UINib>(name ? name->qString() : QString());
}

Ref<NSArray> UINib::instantiateWithOwner(const id& owner, const Ref<NSDictionary>&) const {
    // Registration must come before reading, because ViewMaker looks classes up in the registry.
    registerBuiltins();
    const QString path = pathForNibNamed(name_);
    QFile file(path);
    if (name_.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        qWarning("UINib: cannot open interface file %s", qPrintable(path));
        return nullptr;
    }
    const auto read = reader();
    if (!read) return nullptr;
    ViewMaker views(path);
    QString error;
    // ViewMaker is passed by reference, so views.made fills in this object while the reader runs.
    QWidget* top = read(&file, std::ref(views), &error);
    if (!top) {
        qWarning("UINib: %s: %s", qPrintable(path), qPrintable(error));
        return nullptr;
    }
    Ref<UIView> root = UIView::viewForWidget(top);
    // The top widget must belong to a view; otherwise it is deleted and nil is returned.
    if (!root) {
        qWarning("UINib: %s: the top widget is no view", qPrintable(path));
        delete top;
        return nullptr;
    }
    // File properties are applied to every made view before any outlet or action is connected.
    for (const auto& view : views.made) view->takeInterfaceFileProperties();

    // Both tables are built once per instantiation. The top view's table is skipped when the top
    // view is the owner itself, since the owner table already covers it.
    UIOutletActionTable ownerTable, rootTable;
    auto ownerResponder = as<UIResponder>(owner);
    if (ownerResponder) ownerResponder->outletsAndActions(ownerTable);
    if (root != owner) root->outletsAndActions(rootTable);

    for (const auto& view : views.made) {
        QWidget* w = view->widget();
        const QString outlet = w->objectName();
        if (!outlet.isEmpty()) {
            const auto* setter = ownerTable.findOutlet(outlet);
            // The owner's outlet wins. The top view's own outlets are the fallback, and the top
            // view is never offered to its own outlets.
            if (!setter && view != root) setter = rootTable.findOutlet(outlet);
            // A setter that refuses the value only causes a warning.
            if (setter && !(*setter)(view))
                qWarning("UINib: %s: outlet %s does not take a %s", qPrintable(path), qPrintable(outlet),
                         qPrintable(view->className()));
        }
        // Each event property present on the widget holds a selector. For example,
        // touchUpInside="goMake:" attaches goMake: on the owner for UIControlEventTouchUpInside.
        for (const auto& [property, event] : kEventProperties) {
            const QVariant selector = w->property(property);
            if (!selector.isValid()) continue;
            auto control = as<UIControl>(view);
            if (!control) {
                qWarning("UINib: %s: %s is no control and sends no %s", qPrintable(path), qPrintable(outlet), property);
                continue;
            }
            // A missing action is only warned about; the target is added anyway.
            if (!ownerResponder || !ownerResponder->respondsToSelector(selector.toString()))
                qWarning("UINib: %s: the owner has no action %s", qPrintable(path), qPrintable(selector.toString()));
            control->addTarget(owner, selector.toString(), event);
        }
        const QVariant tap = w->property("tapAction");
        // tapAction names a selector on the owner, sent by a tap recognizer added to the view.
        if (tap.isValid()) view->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(owner, tap.toString()));
        const QVariant delegate = w->property("delegate");
        if (delegate.isValid()) {
            // Only the value "owner" is accepted; connectDelegate decides whether the owner can
            // serve the view.
            if (delegate.toString() != QLatin1String("owner"))
                qWarning("UINib: %s: %s: only \"owner\" can be a delegate", qPrintable(path), qPrintable(outlet));
            else if (!view->connectDelegate(owner))
                qWarning("UINib: %s: the owner cannot be the delegate of %s", qPrintable(path), qPrintable(outlet));
        }
    }
    // awakeFromNib goes out only after every view is built and connected, in the order the file
    // gives them.
    for (const auto& view : views.made) view->awakeFromNib();
    // The result holds just the top view, as a .ui file has one top widget.
    return NSArray::arrayWithObjects({root});
}
