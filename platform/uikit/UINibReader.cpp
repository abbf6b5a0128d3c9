// The interface-file reader module (libquorvel_nibreader.so): Qt's QUiLoader behind
// UINibReader::ReadFunction.

#include "UINibReader.h"

#include <QCoreApplication>
#include <QUiLoader>
#include <QWidget>

namespace {

// QUiLoader's constructor loads every Designer widget plugin under the library paths, the web
// engine's among them; with the paths empty for that moment it loads none.
struct WithoutDesignerPlugins {
    WithoutDesignerPlugins() : saved(QCoreApplication::libraryPaths()) { QCoreApplication::setLibraryPaths({}); }
    void restore() { QCoreApplication::setLibraryPaths(saved); }
    QStringList saved;
};

class InterfaceLoader : private WithoutDesignerPlugins, public QUiLoader {
public:
    explicit InterfaceLoader(const UINibReader::WidgetMaker& make) : make_(make) { restore(); }

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
        if (QWidget* made = make_(className, parent, name)) return made;
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    const UINibReader::WidgetMaker& make_;
};

}  // namespace

extern "C" Q_DECL_EXPORT QWidget* quorvel_read_interface_file(QIODevice* file, const UINibReader::WidgetMaker& make,
                                                              QString* error) {
    InterfaceLoader loader(make);
    QWidget* top = loader.load(file, nullptr);
    if (!top && error) *error = loader.errorString();
    return top;
}
