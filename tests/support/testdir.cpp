/*
 * Makes a temporary folder the current directory and reads and writes files in its zibaldon
 * folder. The destructor restores the previous directory before the temporary folder is removed.
 */
#include "testdir.h"

#include <QDir>
#include <QFile>

TestDir::TestDir() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

TestDir::~TestDir()
{
    QDir::setCurrent(previous_);
}

QString TestDir::dataPath(const QString& file) const
{
    return file.isEmpty() ? dir_.path() + "/zibaldon" : dir_.path() + "/zibaldon/" + file;
}

void TestDir::writeData(const QString& name, const QByteArray& bytes) const
{
    QDir().mkpath(dataPath());
    QFile f(dataPath(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray TestDir::readData(const QString& name) const
{
    QFile f(dataPath(name));
    // A file that cannot be opened reads as empty; dataExists() tells a missing one apart.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestDir::dataExists(const QString& name) const
{
    return QFile::exists(dataPath(name));
}
