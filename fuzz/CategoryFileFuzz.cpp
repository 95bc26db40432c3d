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
    // The category startUp opens in the shown slot (Review, whose layout has
    // every optional field).
    constexpr CategoryIndex kFuzzed = kFirstShown;
    const Category& c = category(kFuzzed);
    static QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/zibaldon");
    const QString file = folder + QLatin1Char('/') + QLatin1String(c.fileName);
    QDir().mkpath(folder);
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    Catalogue cat(Env::standard(), base.path());
    if (!cat.startUp().isOk())
        return 0;
    const long long n = cat.fileRecords(kFuzzed);
    QByteArray first;
    (void)cat.scanTitles(Catalogue::kShownSlot, n, [&](long long i, const char* title) {
        if (i == 0)
            first = QByteArray(title, kTitleFieldWidth);
    });
    Record r;
    for (long long i = 1; i <= n; ++i)
        if (!cat.ReadRecord(Catalogue::kShownSlot, i, &r).isOk())
            std::abort();
    if (n > 0) {
        if (!cat.CompactCategory(kFuzzed, first, 1).isOk())
            std::abort();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = f.readAll();
        if (bytes.size() != (n - 1) * c.recordLength)
            std::abort();
        for (qsizetype at = 0; at < bytes.size(); at += c.recordLength)
            if (bytes.mid(at + kTitleWidth, kTagWidth) != TagBuffer(at / c.recordLength))
                std::abort();
    }
    Record fresh;
    fresh.title = TitleField("fuzz", cat.RecordCount(kFuzzed));
    if (!cat.overLimit(kFuzzed) && !cat.AppendRecord(kFuzzed, fresh).isOk())
        std::abort();
    return 0;
}
