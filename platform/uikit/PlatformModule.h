#pragma once
// Internal: the modules that parts of the platform load when they are first needed, so that
// programs start without their libraries: the web engine (UIWebView) and the interface-file
// reader (UINib).

#include <QFunctionPointer>
#include <QString>

class PlatformModule {
public:
    // The symbol of the module fileName ("libquorvel_x.so"), looked for in the file that the
    // environment variable names, next to the program, where "cmake --install" puts it, then
    // where the build made it. nullptr when none of them loads, with the places tried and why
    // in *problem.
    static QFunctionPointer resolve(const QString& fileName, const char* environmentVariable, const QString& buildPath,
                                    const char* symbol, QString* problem);
};
