#pragma once
// Runs discario-cli's commands in the test process and keeps what they print.
#include "cli/Commands.h"

#include <QString>
#include <QStringList>

struct CliResult {
    int code = -1;
    QString out;
    QString err;
};

inline CliResult runCli(const QStringList& args, Env* env = Env::standard(), const QByteArray& input = {})
{
    BufferSink out, err;
    MemorySource in(input);
    Cli::Context ctx;
    ctx.env = env;
    ctx.out = &out;
    ctx.err = &err;
    ctx.input = &in;
    CliResult r;
    r.code = Cli::run(ctx, args);
    r.out = QString::fromUtf8(out.bytes);
    r.err = QString::fromUtf8(err.bytes);
    return r;
}

// Every file under a folder with its bytes: what a command must not change.
#include <QDirIterator>
#include <QFile>
#include <map>

inline std::map<QString, QByteArray> folderBytes(const QString& folder)
{
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[path] = QFileInfo(path).isDir()       ? QByteArray("<dir>")
                    : f.open(QIODevice::ReadOnly) ? f.readAll()
                                                  : QByteArray();
    }
    return out;
}
