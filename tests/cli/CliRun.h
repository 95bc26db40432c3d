#pragma once
// Runs discario-cli's commands in the test process and keeps what they print.
#include "cli/Commands.h"
#include "wording/Wording.h"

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

// What the companion says, on standard error, of a failure of `kind` about
// `path`: a test names the kind and its subject, the wording its words.
inline QString companionSays(Status::Code code, Status::Kind kind, const QString& path)
{
    return QStringLiteral("discario-cli: ") +
           Wording::failure(Status::failure(code, kind, {.path = path}), Wording::Program::Companion) +
           QLatin1Char('\n');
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
