// check: what is wrong in each category file, without writing; --fix-tags
// renumbers the tags through the store's atomic rewrite.
#include "Commands.h"
#include "Exchange.h"
#include "wording/Wording.h"

#include "store/Codepage.h"
#include "store/Record.h"

#include <QHash>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Cli {

namespace {

using Wording::counted;

constexpr int kShownAtMost = 10;  // record numbers listed per finding

// Numbers outside this range do not look like an issue, disc or vote: text
// or blanks landing in a number field read as 8224 and more.
constexpr int kPlausibleMax = 999;

// What examine() collects about one category, for report() to word and checkCatalogue() to count.
// Findings gathered before a read broke off are kept, so the lists and unreadable can both be
// filled.
struct Findings {
    bool missing = false;
    Status unreadable;  // the file could not be read
    long long records = 0;
    qint64 partialBytes = 0;
    std::vector<long long> tagsOut;   // record numbers, from 1
    std::vector<QString> duplicates;  // "3 e 7": the same TitleField, tag and all
    std::vector<QString> identical;   // "3 e 7": the same entry, every field but the tag
    std::vector<QString> undefined;   // "7 (Note)"
    std::vector<QString> oddNumbers;  // "5 (Numero -300)"

    bool overLimit() const { return records > kMaxRecords; }
    // missing plays no part here: a category without a file counts as empty, not as wrong.
    bool sound() const
    {
        return unreadable.isOk() && partialBytes == 0 && tagsOut.empty() && duplicates.empty() && identical.empty() &&
               undefined.empty() && oddNumbers.empty() && !overLimit();
    }
};

// Joins at most kShownAtMost items and counts the rest: of 12 record numbers, 10 are listed and
// the ending speaks of the other 2.
template <class T>
QString listed(const std::vector<T>& items)
{
    QStringList parts;
    for (size_t i = 0; i < items.size() && i < kShownAtMost; ++i) {
        if constexpr (std::is_same_v<T, QString>)
            parts << items[i];
        else
            parts << QString::number(items[i]);
    }
    QString text = parts.join(QStringLiteral(", "));
    if (items.size() > kShownAtMost)
        text += QStringLiteral(" e %1").arg(
            counted(static_cast<long long>(items.size() - kShownAtMost), "altro", "altri"));
    return text;
}

bool hasUndefined(const char* bytes, int n)
{
    for (int i = 0; i < n; ++i)
        if (Codepage::isUndefined(static_cast<unsigned char>(bytes[i])))
            return true;
    return false;
}

// Opens a category's file in the shown slot, goes through its records once and closes the slot
// again on each path, so the next category can use it. The steps run on one status: after a
// failure the later ones are skipped, and that status ends up in unreadable.
Findings examine(Catalogue& cat, int c)
{
    Findings f;
    const Category& k = category(c);
    const LayoutInfo& li = k.info();
    qint64 bytes = 0;
    Status s = cat.openAndCount(c, Catalogue::kShownSlot);
    // Opening can succeed although there is no file; that is an empty category and not a read
    // error.
    if (s.isOk() && cat.slotFileMissing(Catalogue::kShownSlot)) {
        cat.CloseFile(Catalogue::kShownSlot);
        f.missing = true;
        return f;
    }
    if (s.isOk())
        s = cat.fileSize(Catalogue::kShownSlot, &bytes);
    QHash<QByteArray, long long> seen;
    QHash<Exchange::EntryKey, long long> entries;
    auto label = [&](int column) { return Exchange::columnLabel(column, k.layout); };
    if (s.isOk()) {
        f.records = cat.fileRecords(c);
        // Bytes beyond the last whole record: with records of 100 bytes, a file of 350 bytes
        // holding 3 records leaves 50.
        f.partialBytes = bytes - f.records * k.recordLength;
        s = cat.scanRecords(Catalogue::kShownSlot, f.records, [&](long long i, const char* rec) {
            const long long number = i + 1;
            // Tags are built from the 0-based position, while the reports number records from 1:
            // record 1 must carry the tag of position 0.
            if (std::memcmp(rec + kTitleWidth, TagBuffer(i).constData(), kTagWidth) != 0)
                f.tagsOut.push_back(number);
            const QByteArray title(rec, kTitleFieldWidth);
            // The map keeps the first record with a title, so three alike at 3, 7 and 9 are
            // reported as "3 e 7" and "3 e 9".
            const auto it = seen.constFind(title);
            if (it != seen.constEnd())
                f.duplicates.push_back(QStringLiteral("%1 e %2").arg(*it).arg(number));
            else
                seen.insert(title, number);
            // The key leaves the tag out, so two copies of an entry with different tags are caught
            // here, though the comparison above tells them apart.
            const Exchange::EntryKey key = Exchange::entryKey(rec, k.recordLength);
            const auto first = entries.constFind(key);
            if (first != entries.constEnd())
                f.identical.push_back(QStringLiteral("%1 e %2").arg(*first).arg(number));
            else
                entries.insert(key, number);
            // One finding per record, however many of its fields are hit; publisher, vote and flag
            // are read only where the layout has them.
            QStringList fields;
            if (hasUndefined(rec, kTitleFieldWidth))
                fields << label(Exchange::kTitle);
            if (li.hasPublisher() && hasUndefined(rec + li.publisher, kPublisherWidth))
                fields << label(Exchange::kPublisher);
            if (hasUndefined(rec + li.note, kNoteWidth))
                fields << label(Exchange::kNote);
            if (!fields.isEmpty())
                f.undefined.push_back(QStringLiteral("%1 (%2)").arg(number).arg(fields.join(QStringLiteral(", "))));
            QStringList odd;
            const qint16 n = readInt16(rec + li.number);
            // 999 passes, 1000 and -300 do not; two blanks read as 0x2020, which is 8224, and so
            // stand out.
            if (n < 0 || n > kPlausibleMax)
                odd << QStringLiteral("%1 %2").arg(label(Exchange::kNumber)).arg(n);
            if (li.hasVote()) {
                const qint16 v = readInt16(rec + li.vote);
                if (v < 0 || v > kPlausibleMax)
                    odd << QStringLiteral("%1 %2").arg(label(Exchange::kVote)).arg(v);
            }
            if (li.hasFlag()) {
                const qint16 g = readInt16(rec + li.flag);
                // A ticked box is stored as -1, which the range test for numbers would reject, so
                // flags have their own test.
                if (!flagIsPlain(g))
                    odd << QStringLiteral("%1 %2").arg(label(Exchange::kFlag)).arg(g);
            }
            if (!odd.isEmpty())
                f.oddNumbers.push_back(QStringLiteral("%1 (%2)").arg(number).arg(odd.join(QStringLiteral(", "))));
        });
    }
    cat.CloseFile(Catalogue::kShownSlot);
    f.unreadable = s;
    return f;
}

QString report(int c, const Findings& f)
{
    const Category& k = category(c);
    QString text = QStringLiteral("%1 (%2): ").arg(k.name(), QLatin1String(k.fileName));
    if (f.missing)
        return text + QStringLiteral("nessun file, sezione vuota\n");
    // With nothing read there is only the error to tell. If some records were counted, the report
    // goes on and gives the error as an interruption among the findings.
    if (!f.unreadable.isOk() && f.records == 0)
        return text + QStringLiteral("non si può leggere: %1\n").arg(said(f.unreadable));
    text += counted(f.records, "elemento", "elementi");
    text += f.sound() ? QStringLiteral(", in ordine\n") : QStringLiteral("\n");
    auto line = [&](const QString& what) { text += QStringLiteral("  - ") + what + QLatin1Char('\n'); };
    if (!f.unreadable.isOk())
        line(QStringLiteral("lettura interrotta: %1").arg(said(f.unreadable)));
    if (f.partialBytes > 0)
        line(QStringLiteral("un elemento incompleto alla fine (%1 byte), che il programma ignora").arg(f.partialBytes));
    if (f.overLimit())
        line(QStringLiteral("più dei %1 elementi che il programma sa numerare: non se ne possono aggiungere altri")
                 .arg(kMaxRecords));
    if (!f.tagsOut.empty())
        line(QStringLiteral("etichette fuori posto in %1: %2 (--fix-tags le rinumera)")
                 .arg(counted(static_cast<long long>(f.tagsOut.size()), "elemento", "elementi"), listed(f.tagsOut)));
    if (!f.duplicates.empty())
        line(QStringLiteral("titolo ed etichetta identici in %1 di elementi: %2")
                 .arg(counted(static_cast<long long>(f.duplicates.size()), "coppia", "coppie"), listed(f.duplicates)));
    if (!f.identical.empty())
        line(QStringLiteral("elementi identici (titolo, numero e il resto; l'etichetta a parte) in %1: %2")
                 .arg(counted(static_cast<long long>(f.identical.size()), "coppia", "coppie"), listed(f.identical)));
    if (!f.undefined.empty())
        line(
            QStringLiteral("byte che Windows-1252 non definisce in %1: %2")
                .arg(counted(static_cast<long long>(f.undefined.size()), "elemento", "elementi"), listed(f.undefined)));
    if (!f.oddNumbers.empty())
        line(QStringLiteral("numeri che non sembrano veri (fuori da 0-%1, o caselle di spunta diverse da 0 e -1) "
                            "in %2: %3")
                 .arg(kPlausibleMax)
                 .arg(counted(static_cast<long long>(f.oddNumbers.size()), "elemento", "elementi"),
                      listed(f.oddNumbers)));
    return text;
}

}  // namespace

// Examines and reports every category, then renumbers tags if asked, then sums up. The exit code
// is kExitOk when all is in order, kExitProblems for findings or leftover files, and kExitFailure
// when the catalogue cannot be opened, a category cannot be read or the renumbering fails.
int checkCatalogue(const Context& ctx, const CheckOptions& options)
{
    Catalogue cat(ctx.env, options.folder);
    // Set ahead of openCatalogue, so that the opening already knows whether it may write; only
    // --fix-tags, where hasDataFolder agrees, lifts the restriction.
    cat.setReadOnly(!options.fixTags || !hasDataFolder(ctx, options.folder));
    Status s = openCatalogue(ctx, options.folder, &cat);
    if (!s.isOk()) {
        fail(ctx, said(s));
        return kExitFailure;
    }
    // What a killed write left behind that the opening could not clear (it
    // has been reported by the opening).
    const Catalogue::Recovery& recovery = cat.recovery();
    const bool leftBehind = recovery.unresolved() || (!recovery.leftovers.isEmpty() && !recovery.leftoversRemoved);
    std::vector<Findings> all;
    int wrong = 0, unreadable = 0;
    long long records = 0;
    for (const Category& c : CategoryTable()) {
        all.push_back(examine(cat, c.panelIndex));
        const Findings& f = all.back();
        print(ctx.out, report(c.panelIndex, f));
        wrong += f.sound() ? 0 : 1;
        unreadable += f.unreadable.isOk() ? 0 : 1;
        records += f.records;
    }

    if (options.fixTags) {
        QString plan;
        std::vector<int> retag;
        for (const Category& c : CategoryTable()) {
            // The vector was filled in table order, so this lookup relies on each category's
            // panelIndex being its place in the table.
            const Findings& f = all[static_cast<size_t>(c.panelIndex)];
            // A category whose reading broke off is left out, as its list of wrong tags may be
            // incomplete.
            if (f.unreadable.isOk() && !f.tagsOut.empty()) {
                retag.push_back(c.panelIndex);
                plan += QStringLiteral("  %1: %2 da rinumerare (%3 %4)\n")
                            .arg(c.name(), counted(static_cast<long long>(f.tagsOut.size()), "etichetta", "etichette"),
                                 Wording::agreeing(static_cast<long long>(f.tagsOut.size()), "elemento", "elementi"),
                                 listed(f.tagsOut));
            }
        }
        if (retag.empty()) {
            print(ctx.out, QStringLiteral("Nessuna etichetta da rinumerare.\n"));
        } else {
            print(ctx.out, QStringLiteral("Rinumerazione delle etichette, nient'altro cambia:\n") + plan);
            // The text above promises that nothing else changes, so an incomplete element at the
            // end of a file is kept too.
            const Catalogue::RewriteOptions tagsOnly{.renumberTags = true, .keepPartialTail = true};
            // All rewrites are prepared before the single commit. Once one fails to begin, the
            // rest are skipped and those begun are abandoned; the comma expression below then
            // passes the error on.
            for (const int c : retag)
                if (s.isOk())
                    s = cat.beginRewrite(c, tagsOnly);
            s = s.isOk() ? cat.commitRewrites({.code = Catalogue::Operation::Code::Renumber})
                         : (cat.abandonRewrites(), s);
            // Tested before the general failure: the tags have been renumbered, only the
            // confirmation is lacking, and the message must say so.
            if (s.code() == Status::Code::Unconfirmed) {
                fail(ctx, Wording::doneButUnconfirmed(QStringLiteral("Etichette rinumerate")) + QStringLiteral(": ") +
                              said(s));
                return kExitFailure;
            }
            if (!s.isOk()) {
                fail(ctx, QStringLiteral("Rinumerazione non riuscita: %1").arg(said(s)));
                return kExitFailure;
            }
            print(ctx.out, QStringLiteral("Etichette rinumerate in %1.\n")
                               .arg(counted(static_cast<long long>(retag.size()), "sezione", "sezioni")));
            // Counted afresh from the files, since renumbering cures the tags but other findings
            // may remain. The total of records keeps its value, as no element is added or removed.
            wrong = 0;
            unreadable = 0;
            for (const Category& c : CategoryTable()) {
                const Findings f = examine(cat, c.panelIndex);
                wrong += f.sound() ? 0 : 1;
                unreadable += f.unreadable.isOk() ? 0 : 1;
            }
        }
    }

    if (wrong == 0 && leftBehind) {
        print(ctx.out, QStringLiteral("Le sezioni sono in ordine, ma restano i file di un'operazione interrotta.\n"));
        return kExitProblems;
    }
    if (wrong == 0) {
        print(ctx.out,
              QStringLiteral("Il catalogo è in ordine: %1, %2.\n")
                  .arg(counted(kCategoryCount, "sezione", "sezioni"), counted(records, "elemento", "elementi")));
        return kExitOk;
    }
    print(
        ctx.out,
        QStringLiteral("Qualcosa non va in %1 su %2.\n").arg(counted(wrong, "sezione", "sezioni")).arg(kCategoryCount));
    // One unreadable category is enough for kExitFailure, even when the others merely have
    // findings.
    return unreadable > 0 ? kExitFailure : kExitProblems;
}

}  // namespace Cli
