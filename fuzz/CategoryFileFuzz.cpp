// libFuzzer target: opening, reading, appending to and compacting a category
// file of arbitrary bytes. Every record read must decode, and a compaction
// must leave whole records with tags equal to their positions.
#include "store/Catalogue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/zibaldon");
    QDir().mkpath(folder);
    {
        QFile f(folder + QStringLiteral("/Review.dat"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Catalogue cat(Env::standard(), base.path());
    if (!cat.startUp().isOk())
        return 0;
    const long long n = cat.fileRecords(0);
    QByteArray first;
    (void)cat.scanTitles(1, n, [&](long long i, const char* title) {
        if (i == 0)
            first = QByteArray(title, kTitleFieldWidth);
    });
    Record r;
    for (long long i = 1; i <= n; ++i)
        if (!cat.ReadRecord(1, i, &r).isOk())
            std::abort();
    if (n > 0) {
        if (!cat.CompactCategory(0, first, 1).isOk())
            std::abort();
        QFile f(folder + QStringLiteral("/Review.dat"));
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = f.readAll();
        if (bytes.size() != (n - 1) * 1256)
            std::abort();
        for (qsizetype at = 0; at < bytes.size(); at += 1256)
            if (bytes.mid(at + kTitleWidth, kTagWidth) != TagBuffer(at / 1256))
                std::abort();
    }
    Record fresh;
    fresh.title = TitleField("fuzz", cat.RecordCount(0));
    if (!cat.overLimit(0) && !cat.AppendRecord(0, fresh).isOk())
        std::abort();
    return 0;
}
