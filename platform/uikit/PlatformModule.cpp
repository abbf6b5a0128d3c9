#include "PlatformModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

QFunctionPointer PlatformModule::resolve(const QString& fileName, const char* environmentVariable,
                                         const QString& buildPath, const char* symbol, QString* problem) {
    QStringList places;
    const QString named = qEnvironmentVariable(environmentVariable);
    if (!named.isEmpty()) places << named;
    const QDir programDir(QCoreApplication::applicationDirPath());
    places << programDir.filePath(fileName) << programDir.filePath(QStringLiteral("../lib/quorvel/") + fileName)
           << buildPath;
    QStringList failures;
    for (const QString& place : places) {
        if (!QFileInfo::exists(place)) continue;
        QLibrary library(place);
        library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
        if (const QFunctionPointer function = library.resolve(symbol)) return function;
        failures << place + QStringLiteral(": ") + library.errorString();
    }
    if (problem)
        *problem = QStringLiteral("Tried: %1%2")
                       .arg(places.join(QStringLiteral(", ")),
                            failures.isEmpty() ? QString()
                                               : QStringLiteral(" (") + failures.join(QStringLiteral("; ")) + u')');
    return nullptr;
}
