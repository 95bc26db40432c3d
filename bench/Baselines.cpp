/*
 * Times two kinds of baseline: an outside command started with posix_spawnp, and a QListWidget
 * filled one record at a time. Both functions read a QElapsedTimer and answer in milliseconds, or
 * -1 on failure, so a caller has to test the sign before using the figure. They share no state.
 */
#include "Baselines.h"

#include "store/CategoryTable.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

extern char** environ;

namespace Baselines {

double runCommand(const QStringList& argv, const QString& output, const QStringList& env, long long* peakKb)
{
    std::vector<QByteArray> argBytes;
    for (const QString& a : argv)
        argBytes.push_back(QFile::encodeName(a));
    std::vector<char*> args;
    for (QByteArray& a : argBytes)
        args.push_back(a.data());
    // posix_spawnp finds the end of the array by this null pointer. The other pointers lead into
    // argBytes, which must stay alive and unchanged until the spawn.
    args.push_back(nullptr);

    std::vector<QByteArray> envBytes;
    for (char** e = environ; *e; ++e)
        envBytes.emplace_back(*e);
    for (const QString& e : env)
        envBytes.push_back(e.toLocal8Bit());
    std::vector<char*> envp;
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray outputName = QFile::encodeName(output);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputName.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);

    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    if (peakKb) {
        // The child's own high-water mark, read while it runs: what the
        // kernel reports at its end (ru_maxrss) counts this process's memory
        // too, which the spawned child shared until it started the command.
        *peakKb = -1;
        const QByteArray statusFile = "/proc/" + QByteArray::number(pid) + "/status";
        while (waitpid(pid, &status, WNOHANG) == 0) {
            QFile f(QString::fromLatin1(statusFile));
            if (f.open(QIODevice::ReadOnly)) {
                const QByteArray text = f.readAll();
                const qsizetype at = text.indexOf("VmHWM:");
                // Given "VmHWM: 5120 kB", skipping the six characters of the key and trimming
                // leaves text whose first part is 5120. A child that has ended but is not yet
                // reaped shows no such line, so the earlier figure stands.
                if (at >= 0)
                    *peakKb = std::max(*peakKb, text.mid(at + 6).trimmed().split(' ').value(0).toLongLong());
            }
            // The child's end can be noticed about 2 ms late, and the returned time then includes
            // that delay.
            usleep(2000);
        }
    } else {
        while (waitpid(pid, &status, 0) < 0) {
        }
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // grep -c answers 1 when nothing matched; anything else is a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    return ms;
}

double plainFill(const QString& path, int recordLength, int* items)
{
    auto* list = new QListWidget;
    list->setSortingEnabled(true);
    list->resize(345, 292);  // the size of a category list
    list->show();

    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        delete list;
        return -1;
    }
    QStringDecoder decoder("windows-1252");
    QByteArray record(recordLength, Qt::Uninitialized);
    // A short read ends the loop, so a partial record at the end is not listed. recordLength must
    // be at least kTitleFieldWidth, because the view takes that many bytes.
    while (file.read(record.data(), recordLength) == recordLength)
        list->addItem(decoder.decode(QByteArrayView(record.constData(), kTitleFieldWidth)));
    // Paints at once instead of queueing an update, so the clock covers the drawing.
    list->viewport()->repaint();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    *items = list->count();
    delete list;
    return ms;
}

}  // namespace Baselines
