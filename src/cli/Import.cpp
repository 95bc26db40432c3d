// import: rows of a CSV file appended to their categories, all or nothing.
//
// Two readings of the file. The first checks every row and composes its
// record with the entry dialog's rules, writing nothing; any bad row stops
// the import with every bad row listed. The second composes the records again
// and stages them after each category's present records in its temporary
// file; the store then replaces the changed categories together. The
// catalogue is locked from the count of its records to the last rename.
#include "Commands.h"
#include "Csv.h"
#include "Exchange.h"

#include "store/EntryInput.h"

#include <algorithm>
#include <functional>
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

// `tagFor` gives the tag of a record added to a category.
void checkRow(const Csv::Row& row, const std::function<QByteArray(int)>& tagFor, const EntryLabels& labels,
              RowResult* r)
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

    Composition comp = composeEntry(c.layout, t, tagFor(cat), labels);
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

// The first reading: every row checked; the lines of each category's rows kept
// for the capacity check.
struct FirstPass {
    std::vector<Problem> problems;
    std::array<std::vector<long long>, kCategoryCount> lines;
    long long rows = 0;
    bool unknownCategory = false;
};

Status firstPass(Csv::Reader& reader, FirstPass* p)
{
    const EntryLabels labels = columnLabels();
    Csv::Row row;
    Status s;
    RowResult r;
    bool header = true;
    while (reader.next(&row, &s)) {
        if (header) {
            header = false;
            if (isHeader(row))
                continue;
            p->problems.push_back({row.line, QStringLiteral("la prima riga deve essere l'intestazione %1")
                                                 .arg(QString::fromLatin1(Exchange::headerRow().trimmed()))});
            // Checked as data too when it looks like data.
            if (row.count() != Exchange::kColumnCount ||
                Exchange::categoryByName(QString::fromUtf8(row.field(Exchange::kCategory))) < 0)
                continue;
        }
        ++p->rows;
        checkRow(row, [](int) { return TagBuffer(0); }, labels, &r);
        for (const QString& what : r.problems)
            p->problems.push_back({row.line, what});
        p->unknownCategory = p->unknownCategory || r.unknownCategory;
        if (r.cat >= 0)
            p->lines[static_cast<size_t>(r.cat)].push_back(row.line);
    }
    if (s.isOk() && header)
        p->problems.push_back({1, QStringLiteral("il file è vuoto: manca anche l'intestazione")});
    return s;
}

}  // namespace

int importRows(const Context& ctx, const ImportOptions& options)
{
    // The input, read twice: a file through the Env, standard input from memory.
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
    Csv::Reader reader(source.get());
    FirstPass first;
    s = firstPass(reader, &first);
    if (!s.isOk()) {
        fail(ctx, QStringLiteral("Impossibile leggere %1: %2 Nulla è stato scritto.").arg(shownName, s.message()));
        return kExitFailure;
    }

    if (first.problems.empty() && first.rows == 0) {
        print(ctx.out, QStringLiteral("Nessuna riga da importare. Nulla è stato scritto.\n"));
        return kExitOk;
    }

    // The catalogue, locked from here to the end. Only a clean run that is to
    // write opens it for writing; the others never create or change a file.
    const bool writing = first.problems.empty() && !options.dryRun;
    Catalogue cat(ctx.env, options.folder);
    cat.setReadOnly(!writing);
    s = openCatalogue(ctx, options.folder, &cat);
    const bool noData = !writing && s.code() == Status::Code::NotFound && ctx.env->kind(options.folder) == Env::Kind::Directory;
    if (!s.isOk() && !noData) {
        fail(ctx, s.message());
        return kExitFailure;
    }
    std::array<long long, kCategoryCount> adding{};
    for (const Category& c : CategoryTable()) {
        const auto& lines = first.lines[static_cast<size_t>(c.panelIndex)];
        adding[c.panelIndex] = static_cast<long long>(lines.size());
        if (lines.empty())
            continue;
        long long present = 0;
        s = noData ? Status::ok() : cat.measureCategory(c.panelIndex, &present);
        if (!s.isOk()) {
            fail(ctx, QStringLiteral("Impossibile contare gli elementi della sezione %1: %2").arg(c.name(), s.message()));
            return kExitFailure;
        }
        const long long room = std::max<long long>(0, kMaxRecords - present);
        const long long extra = static_cast<long long>(lines.size()) - room;
        if (extra > 0)
            first.problems.push_back(
                {lines[static_cast<size_t>(room)],
                 QStringLiteral("la sezione %1 ha già %2 elementi e ne può avere al massimo %3: %4")
                     .arg(c.name())
                     .arg(present)
                     .arg(kMaxRecords)
                     .arg(extra == 1 ? QStringLiteral("questa riga non ci sta")
                                     : QStringLiteral("questa riga e le %1 seguenti della sezione non ci stanno")
                                           .arg(extra - 1))});
    }

    if (!first.problems.empty()) {
        std::stable_sort(first.problems.begin(), first.problems.end(),
                         [](const Problem& a, const Problem& b) { return a.line < b.line; });
        QString text;
        QList<long long> badLines;
        for (const Problem& p : first.problems) {
            text += QStringLiteral("%1, riga %2: %3.\n").arg(shownName).arg(p.line).arg(p.what);
            if (badLines.isEmpty() || badLines.last() != p.line)
                badLines << p.line;
        }
        if (first.unknownCategory)
            text += QStringLiteral("Le sezioni sono: %1.\n").arg(Exchange::categoryNames());
        text += QStringLiteral("Nulla è stato importato: %1 righe del file hanno problemi.\n").arg(badLines.size());
        print(ctx.err, text);
        return kExitProblems;
    }
    if (options.dryRun) {
        print(ctx.out, QStringLiteral("Verifica riuscita: %1 righe si possono importare (%2). Nulla è stato scritto.\n")
                           .arg(first.rows)
                           .arg(perCategory(adding)));
        return kExitOk;
    }

    // The second reading: the same records, with their tags, into the
    // temporary files; then every changed category replaced together.
    s = reader.rewind();
    for (const Category& c : CategoryTable())
        if (s.isOk() && adding[c.panelIndex] > 0)
            s = cat.beginRewrite(c.panelIndex, {});
    const EntryLabels labels = columnLabels();
    Csv::Row row;
    RowResult r;
    bool header = true;
    long long rows = 0;
    while (s.isOk() && reader.next(&row, &s)) {
        if (header) {
            header = false;
            continue;
        }
        ++rows;
        // Tagged with its position, as the program's add does.
        checkRow(row, [&](int c) { return TagBuffer(cat.stagedRecords(c)); }, labels, &r);
        if (r.cat < 0 || !r.problems.isEmpty()) {
            s = Status::error(Status::Code::Corrupt,
                              QStringLiteral("il file è cambiato dopo il controllo (riga %1).").arg(row.line));
            break;
        }
        s = cat.stageRecords(r.cat, r.record.encoded(category(r.cat).layout));
    }
    if (s.isOk() && rows != first.rows)
        s = Status::error(Status::Code::Corrupt, QStringLiteral("il file è cambiato dopo il controllo."));
    if (!s.isOk()) {
        cat.abandonRewrites();
        fail(ctx, QStringLiteral("Importazione non riuscita: %1 Nessuna sezione è stata cambiata.").arg(s.message()));
        return kExitFailure;
    }
    s = cat.commitRewrites();
    if (!s.isOk()) {
        fail(ctx, QStringLiteral("Importazione non riuscita: %1").arg(s.message()));
        return kExitFailure;
    }
    print(ctx.out, QStringLiteral("Importate %1 righe (%2).\n").arg(first.rows).arg(perCategory(adding)));
    return kExitOk;
}

}  // namespace Cli
