#pragma once
// Internal: the boundary between UINib and the reader of interface files. The reader (Qt UI
// Tools, with the Qt OpenGL libraries it brings) lives in a module of its own,
// libquorvel_nibreader.so, which UINib loads when it is first needed: programs start without
// its libraries, and a start loads it while it waits for the font configuration. Only Qt types
// cross this boundary.

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace UINibReader {

// Makes the widget of one element of the file, a child of parent (nullptr for the top one);
// nullptr leaves the element to the reader, which makes a plain Qt widget of its class.
using WidgetMaker = std::function<QWidget*(const QString& className, QWidget* parent, const QString& name)>;

// What the module exports: the file's top widget, or nullptr with the reader's reason in *error.
using ReadFunction = QWidget* (*)(QIODevice* file, const WidgetMaker& make, QString* error);
inline constexpr const char* kReadSymbol = "quorvel_read_interface_file";

}  // namespace UINibReader
