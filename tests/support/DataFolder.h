#pragma once
// A fresh, empty data folder that the code under test uses from the moment it is made
// (QUORVEL_DATA_DIR), removed with the object. A test that wants a clean folder per test
// function makes one there; one made as a member lasts the whole test program.

#include <QString>
#include <QTemporaryDir>

class DataFolder {
public:
    DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
