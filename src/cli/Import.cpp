// import: rows of a CSV file appended to their categories, all or nothing.
//
// One reading of the file: every row is checked and its record composed with
// the entry dialog's rules; while all rows so far are good, each record is
// staged after its category's present records in the category's temporary
// file. A bad row stops the staging (the temporary files are removed) and
// the reading goes on to list every bad row; nothing is written. When all
// rows are good the store replaces the changed categories together. The
// catalogue is locked for the whole run.
#include "Commands.h"
#include "Csv.h"
#include "Exchange.h"

#include "store/EntryInput.h"

#include <algorithm>
#include <future>
#include <array>
#include <vector>

namespace Cli {

namespace {

struct Problem {
    long long line;
    QString what;
};

EntryLabels columnLabels()
{
    EntryLabels l;
    l.noun = QStringLiteral("colonna");
    l.title = QLatin1String(Exchange::columnName(Exchange::kTitle));
    l.number = QLatin1String(Exchange::columnName(Exchange::kNumber));
    l.vote = QLatin1String(Exchange::columnName(Exchange::kVote));
    l.publisher = QLatin1String(Exchange::columnName(Exchange::kPublisher));
    l.note = QLatin1String(Exchange::columnName(Exchange::kNote));
    return l;
}

QString column(int c)
{
    return QLatin1String(Exchange::columnName(c));
}

// One data row checked and, when it has no problem, composed.
struct RowResult {
    int cat = -1;
    Record record;
    QStringList problems;
    bool unknownCategory = false;
};

// The record gets `tag`; the caller puts the right one in once the row's place is known.
// Touches nothing but *r, so rows can be checked on several threads at once.
void checkRow(const Csv::Row& row, const QByteArray& tag, const EntryLabels& labels, RowResult* r)
{
    r->cat = -1;
    r->problems = row.errors;
    r->unknownCategory = false;
    if (row.count() != Exchange::kColumnCount) {
        r->problems << QStringLiteral("%1 colonne invece di %2").arg(row.count()).arg(Exchange::kColumnCount);
        return;
    }
    std::array<QString, Exchange::kColumnCount> cells;
    bool decoded = true;
    for (int i = 0; i < Exchange::kColumnCount; ++i) {
        const QByteArrayView field = row.field(i);
        const qsizetype bad = Csv::invalidUtf8At(field);
        if (bad >= 0) {
            r->problems << QStringLiteral("la colonna %1 non è testo UTF-8 (byte 0x%2 in posizione %3)")
                               .arg(column(i))
                               .arg(static_cast<unsigned char>(field[bad]), 2, 16, QLatin1Char('0'))
                               .arg(bad + 1);
            decoded = false;
            continue;
        }
        cells[static_cast<size_t>(i)] = QString::fromUtf8(field);
    }
    if (!decoded || !r->problems.isEmpty())
        return;
    auto cell = [&](int i) -> const QString& { return cells[static_cast<size_t>(i)]; };

    const int cat = Exchange::categoryByName(cell(Exchange::kCategory));
    if (cat < 0) {
        r->problems << QStringLiteral("sezione sconosciuta: \"%1\"").arg(cell(Exchange::kCategory));
        r->unknownCategory = true;
        return;
    }
    const Category& c = category(cat);
    for (int i : {Exchange::kVote, Exchange::kPublisher, Exchange::kFlag})
        if (!Exchange::hasColumn(c.layout, i) && !cell(i).isEmpty())
            r->problems << QStringLiteral("la sezione %1 non ha la colonna %2, che va lasciata vuota")
                               .arg(c.name(), column(i));

    EntryTexts t;
    for (int i : {Exchange::kNumber, Exchange::kVote}) {
        if (!Exchange::hasColumn(c.layout, i))
            continue;
        const bool number = Exchange::isNumberText(cell(i));
        if (!number)
            r->problems << QStringLiteral("la colonna %1 non contiene un numero: \"%2\"").arg(column(i), cell(i));
        (i == Exchange::kNumber ? t.number : t.vote) = number ? cell(i) : QString();
    }
    std::optional<qint16> flag;
    if (Exchange::hasColumn(c.layout, Exchange::kFlag)) {
        flag = Exchange::flagFromCell(cell(Exchange::kFlag));
        if (!flag)
            r->problems << QStringLiteral("la colonna flag vale \"%1\": sono ammessi sì, no, 1, 0, -1 o &H seguito "
                                          "da cifre esadecimali")
                               .arg(cell(Exchange::kFlag));
    }
    t.title = Exchange::storedFromCell(cell(Exchange::kTitle));
    if (Exchange::hasColumn(c.layout, Exchange::kPublisher))
        t.publisher = Exchange::storedFromCell(cell(Exchange::kPublisher));
    t.note = Exchange::storedFromCell(cell(Exchange::kNote));
    t.noteAsStored = true;

    Composition comp = composeEntry(c.layout, t, tag, labels);
    for (const QString& p : comp.problems + comp.overlong)
        r->problems << p.left(1).toLower() + p.mid(1, p.size() - 2 + (p.endsWith(QLatin1Char('.')) ? 0 : 1));
    if (flag)
        comp.record.flag = *flag;
    r->cat = cat;
    r->record = comp.record;
}

bool isHeader(const Csv::Row& row)
{
    if (row.count() != Exchange::kColumnCount)
        return false;
    for (int i = 0; i < Exchange::kColumnCount; ++i)
        if (QString::fromUtf8(row.field(i)).trimmed().compare(column(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

QString perCategory(const std::array<long long, kCategoryCount>& counts)
{
    QStringList parts;
    for (const Category& c : CategoryTable())
        if (counts[c.panelIndex] > 0)
            parts << QStringLiteral("%1 %2").arg(c.name()).arg(counts[c.panelIndex]);
    return parts.join(QStringLiteral(", "));
}

// One reading of the file. Each row is checked and its record composed;
// while staging, and while every row so far is good, the record is staged
// after its category's present records. A bad row stops the staging (the
// temporary files are removed); the reading goes on to list every bad row.
class Pass {
public:
    Pass(Catalogue& cat, bool staging, bool noData) : cat_(cat), staging_(staging), noData_(noData) {}

    Status read(Csv::Reader& reader)
    {
        // Rows are read in batches; checking and composing them is most of
        // the work and needs nothing but the row, so two threads share it.
        // What depends on the rows before (tags, room, staging) follows in
        // file order.
        constexpr size_t kBatch = 4096;
        constexpr size_t kShared = 512;  // below this one thread does it all
        const EntryLabels labels = columnLabels();
        const QByteArray anyTag = TagBuffer(0);
        std::vector<Csv::Row> batch(kBatch);
        std::vector<RowResult> results(kBatch);
        auto checkRange = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                checkRow(batch[i], anyTag, labels, &results[i]);
        };
        Status s;
        bool header = true;
        bool more = true;
        while (more) {
            size_t n = 0;
            while (n < kBatch && (more = reader.next(&batch[n], &s))) {
                const Csv::Row& row = batch[n];
                if (header) {
                    header = false;
                    if (isHeader(row))
                        continue;
                    problems.push_back({row.line, QStringLiteral("la prima riga deve essere l'intestazione %1")
                                                      .arg(QString::fromLatin1(Exchange::headerRow().trimmed()))});
                    stopStaging();
                    // Checked as data too when it looks like data.
                    if (row.count() != Exchange::kColumnCount ||
                        Exchange::categoryByName(QString::fromUtf8(row.field(Exchange::kCategory))) < 0)
                        continue;
                }
                ++n;
            }
            if (!s.isOk())
                break;
            if (n >= kShared) {
                auto half = std::async(std::launch::async, checkRange, size_t(0), n / 2);
                checkRange(n / 2, n);
                half.get();
            } else {
                checkRange(0, n);
            }
            for (size_t i = 0; i < n && s.isOk(); ++i)
                s = take(batch[i], results[i]);
        }
        if (!s.isOk()) {
            stopStaging();
            return s;
        }
        if (header)
            problems.push_back({1, QStringLiteral("il file è vuoto: manca anche l'intestazione")});
        for (const Category& c : CategoryTable()) {
            const size_t k = static_cast<size_t>(c.panelIndex);
            if (firstOver[k] == 0)
                continue;
            const long long extra = present[k] + adding[k] - kMaxRecords;
            problems.push_back(
                {firstOver[k], QStringLiteral("la sezione %1 ha già %2 elementi e ne può avere al massimo %3: %4")
                                   .arg(c.name())
                                   .arg(present[k])
                                   .arg(kMaxRecords)
                                   .arg(extra == 1 ? QStringLiteral("questa riga non ci sta")
                                                   : QStringLiteral("questa riga e le %1 seguenti della sezione "
                                                                    "non ci stanno")
                                                         .arg(extra - 1))});
        }
        if (!problems.empty())
            stopStaging();
        return Status::ok();
    }

    std::vector<Problem> problems;
    std::array<long long, kCategoryCount> adding{};
    long long rows = 0;
    bool unknownCategory = false;

private:
    // A checked row, in file order: its tag is its position, as the
    // program's add gives it; staged while every row so far is good.
    Status take(const Csv::Row& row, RowResult& r)
    {
        ++rows;
        for (const QString& what : r.problems)
            problems.push_back({row.line, what});
        unknownCategory = unknownCategory || r.unknownCategory;
        if (r.cat < 0) {
            stopStaging();
            return Status::ok();
        }
        const size_t c = static_cast<size_t>(r.cat);
        Status s = begin(r.cat);
        if (!s.isOk())
            return s;
        if (present[c] + adding[c] >= kMaxRecords && firstOver[c] == 0)
            firstOver[c] = row.line;
        const long long position = present[c] + adding[c]++;
        if (!r.problems.isEmpty() || firstOver[c] != 0)
            stopStaging();
        if (!staging_)
            return Status::ok();
        r.record.title.replace(kTitleWidth, kTagWidth, TagBuffer(position));
        return cat_.stageRecord(r.cat, r.record);
    }

    void stopStaging()
    {
        if (staging_)
            cat_.abandonRewrites();
        staging_ = false;
    }
    // The present records of a category, counted at its first row.
    Status begin(int c)
    {
        const size_t k = static_cast<size_t>(c);
        if (begun[k] || noData_)
            return Status::ok();
        begun[k] = true;
        if (!staging_)
            return cat_.measureCategory(c, &present[k]);
        Status s = cat_.beginRewrite(c, {});
        present[k] = cat_.stagedRecords(c);
        return s;
    }

    Catalogue& cat_;
    bool staging_;
    bool noData_;
    std::array<long long, kCategoryCount> present{};
    std::array<bool, kCategoryCount> begun{};
    std::array<long long, kCategoryCount> firstOver{};  // the line of the first row that does not fit
};

}  // namespace

int importRows(const Context& ctx, const ImportOptions& options)
{
    std::unique_ptr<ByteSource> source;
    const QString shownName = options.file == QLatin1String("-") ? QStringLiteral("standard input") : options.file;
    Status s;
    if (options.file == QLatin1String("-")) {
        QByteArray all;
        s = readAll(ctx.input, &all);
        source = std::make_unique<MemorySource>(std::move(all));
    } else {
        std::unique_ptr<FileSource> file;
        s = FileSource::open(ctx.env, options.file, &file);
        source = std::move(file);
    }
    if (!s.isOk()) {
        fail(ctx, s.message());
        return kExitFailure;
    }
    auto failed = [&](const Status& why) {
        fail(ctx, QStringLiteral("Impossibile importare %1: %2 Nessuna sezione è stata cambiata.")
                      .arg(shownName, why.message()));
        return kExitFailure;
    };

    // The catalogue, locked to the end. A dry run opens it read-only, and a
    // missing data folder is an empty catalogue. An import opens it as the
    // program does, which makes the data folder when it is missing, and
    // reads the file once; should it then write nothing, the folder it made
    // goes again.
    Catalogue cat(ctx.env, options.folder);
    Csv::Reader reader(source.get());
    std::unique_ptr<Pass> pass;
    if (options.dryRun) {
        cat.setReadOnly(true);
        s = openCatalogue(ctx, options.folder, &cat);
        const bool noData = s.code() == Status::Code::NotFound && ctx.env->kind(options.folder) == Env::Kind::Directory;
        if (!s.isOk() && !noData) {
            fail(ctx, s.message());
            return kExitFailure;
        }
        pass = std::make_unique<Pass>(cat, false, noData);
    } else {
        s = openCatalogue(ctx, options.folder, &cat);
        if (!s.isOk()) {
            fail(ctx, s.message());
            return kExitFailure;
        }
        pass = std::make_unique<Pass>(cat, true, false);
    }
    s = pass->read(reader);
    // Nothing to write: nothing is left behind, not even the data folder.
    if (!options.dryRun && (!s.isOk() || !pass->problems.empty() || pass->rows == 0)) {
        cat.abandonRewrites();
        if (cat.madeDataFolder())
            (void)ctx.env->removeDir(cat.dataDir());
    }
    if (!s.isOk())
        return failed(s);

    if (!pass->problems.empty()) {
        std::stable_sort(pass->problems.begin(), pass->problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        QString text;
        QList<long long> badLines;
        for (const Problem& p : pass->problems) {
            text += QStringLiteral("%1, riga %2: %3.\n").arg(shownName).arg(p.line).arg(p.what);
            if (badLines.isEmpty() || badLines.last() != p.line)
                badLines << p.line;
        }
        if (pass->unknownCategory)
            text += QStringLiteral("Le sezioni sono: %1.\n").arg(Exchange::categoryNames());
        text += badLines.size() == 1
                    ? QStringLiteral("Nulla è stato importato: una riga del file ha problemi.\n")
                    : QStringLiteral("Nulla è stato importato: %1 righe del file hanno problemi.\n").arg(badLines.size());
        print(ctx.err, text);
        return kExitProblems;
    }
    if (pass->rows == 0) {
        cat.abandonRewrites();
        print(ctx.out, QStringLiteral("Nessuna riga da importare. Nulla è stato scritto.\n"));
        return kExitOk;
    }
    if (options.dryRun) {
        print(ctx.out, QStringLiteral("Verifica riuscita: %1 righe si possono importare (%2). Nulla è stato scritto.\n")
                           .arg(pass->rows)
                           .arg(perCategory(pass->adding)));
        return kExitOk;
    }
    s = cat.commitRewrites(QStringLiteral("importazione di %1 righe da %2").arg(pass->rows).arg(shownName));
    if (s.code() == Status::Code::Unconfirmed) {
        fail(ctx, QStringLiteral("Importate %1 righe (%2), ma il disco non ha confermato il salvataggio: %3 "
                                 "Le righe sono nel catalogo: non vanno importate di nuovo.")
                      .arg(pass->rows)
                      .arg(perCategory(pass->adding), s.message()));
        return kExitFailure;
    }
    if (!s.isOk()) {
        fail(ctx, QStringLiteral("Importazione non riuscita: %1").arg(s.message()));
        return kExitFailure;
    }
    print(ctx.out, QStringLiteral("Importate %1 righe (%2).\n").arg(pass->rows).arg(perCategory(pass->adding)));
    return kExitOk;
}

}  // namespace Cli
