#include "DataFolder.h"

#include <QtGlobal>

DataFolder::DataFolder() {
    // Without a folder of its own a test would fall back on the user's real one: stop instead.
    if (!dir_.isValid()) qFatal("no temporary data folder for the test: %s", qPrintable(dir_.errorString()));
    qputenv("QUORVEL_DATA_DIR", dir_.path().toUtf8());
}
