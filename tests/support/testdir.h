#pragma once
// A fresh temporary folder that becomes the current directory for the life of
// the object, so the program's relative "zibaldon" lands inside it.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TestDir {
public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    QString path() const { return dir_.path(); }
    QString dataPath(const QString& file = {}) const;  // <tmp>/zibaldon[/file]

    // Writes bytes to zibaldon/<name>, making the folder when needed.
    void writeData(const QString& name, const QByteArray& bytes) const;
    QByteArray readData(const QString& name) const;
    bool dataExists(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};
