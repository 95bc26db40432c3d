// import: rows of a CSV file appended to their categories, all or nothing.
//
// One reading of the file: every row is checked and its record composed with
// the entry dialog's rules; while all rows so far are good, each record is
// staged after its category's present records in the category's temporary
// file. A bad row stops the staging (the temporary files are removed) and
// the reading goes on to list every bad row; nothing is written. When all
// rows are good the store replaces the changed categories together. The
// catalogue is locked for the whole run.
//
// A row goes from its CSV bytes to its record's bytes in one step
// (Exchange::recordFromRow) on a few worker threads, batch after batch,
// while this thread reads the next batch and stages the one before in file
// order. Only a row that step does not take is read the long way, through
// QString cells and the entry rules, which word what is wrong with it.
//
// Files come as spreadsheets write them: the header row names the columns in
// any order, its most frequent separator separates them (unless the user
// says), and nothing that could be read two ways is guessed: a number an
// Italian reader would take otherwise is refused with the reason.
#include "Commands.h"
#include "Csv.h"
#include "Exchange.h"
#include "Workers.h"
#include "wording/Wording.h"

#include "store/Codepage.h"
#include "store/DataFolder.h"
#include "store/EntryInput.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace Cli {

namespace {

using Wording::counted;
using Wording::quoted;

struct Problem {
    long long line;
    QString what;
};

// How the file is read: what separates its columns, how its bytes are text.
struct Reading {
    char separator = ',';
    bool windows1252 = false;
};

using Exchange::Columns;

// The column as messages name it: the program's label, in quotes; in a
// row of a known category, as that category's layout names it.
QString column(int c)
{
    return QLatin1Char('"') + Exchange::columnLabel(c) + QLatin1Char('"');
}
QString column(int c, Layout layout)
{
    return QLatin1Char('"') + Exchange::columnLabel(c, layout) + QLatin1Char('"');
}

// The first few of n parts of a list, then how many more ("e 3 altre", in
// the words `one` / `many`): a message names at most ten of them.
constexpr size_t kFewShown = 10;
template <typename Part>
QString fewOf(size_t n, Part part, const char* one, const char* many)
{
    QStringList parts;
    for (size_t i = 0; i < n && i < kFewShown; ++i)
        parts << part(i);
    QString text = parts.join(QStringLiteral(", "));
    if (n > kFewShown)
        text += QStringLiteral(" e %1").arg(counted(static_cast<long long>(n - kFewShown), one, many));
    return text;
}

int columnOf(Field field)
{
    switch (field) {
    case Field::Title: return Exchange::kTitle;
    case Field::Number: return Exchange::kNumber;
    case Field::Vote: return Exchange::kVote;
    case Field::Publisher: return Exchange::kPublisher;
    case Field::Note: return Exchange::kNote;
    }
    return Exchange::kTitle;
}

// What the entry rules refuse in a row, for the column that holds the field.
QString entryProblem(const EntryProblem& p)
{
    const QString name = column(columnOf(p.field));
    switch (p.kind) {
    case EntryProblem::Kind::Unencodable:
        return QStringLiteral("la colonna %1 contiene caratteri che non si possono salvare: %2")
            .arg(name, shownCharacters(p.characters));
    case EntryProblem::Kind::OutOfRange:
        return QStringLiteral(
                   "il valore %1 della colonna %2 non si può salvare: "
                   "deve essere compreso fra -32768 e 32767")
            .arg(quoted(p.text), name);
    case EntryProblem::Kind::TooLong:
        return QStringLiteral("il testo della colonna %1 è troppo lungo: %2, al massimo %3")
            .arg(name, counted(p.length, "carattere", "caratteri"))
            .arg(p.width);
    }
    return {};
}

QString decoded(QByteArrayView field, const Reading& reading)
{
    return reading.windows1252 ? Codepage::decode(field.data(), field.size()) : QString::fromUtf8(field);
}

// Digits grouped by thousands with `mark`: 1.000 and 12.345 the Italian
// way, 1,000 the English way (the first group of one to three digits, not
// starting with 0, then groups of three).
bool groupedBy(QStringView digits, QChar mark)
{
    const qsizetype first = digits.indexOf(mark);
    if (first < 1 || first > 3 || digits.front() == u'0')
        return false;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const bool markHere = i >= first && (i - first) % 4 == 0;
        if (markHere ? digits[i] != mark : !digits[i].isDigit())
            return false;
    }
    return (digits.size() - first) % 4 == 0;
}

bool allDigits(QStringView t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (!c.isDigit())
            return false;
    return true;
}

// The number a cell holds, in the text the entry dialog reads, or a problem.
// With the semicolon as separator numbers are read the Italian way (1.000 a
// thousand, 12,5 twelve and a half); otherwise the dot is the decimal sign,
// and a cell that an Italian reader would take for thousands (1.000) or a
// decimal comma (12,5) is refused with the reason: neither is guessed.
std::optional<QString> numberCell(const QString& cell, char separator, const QString& name, QString* problem)
{
    const bool dots = cell.contains(QLatin1Char('.'));
    const bool commas = cell.contains(QLatin1Char(','));
    QString text = cell;
    if (dots || commas) {
        QStringView body = QStringView(cell).trimmed();
        // The sign, kept in the number a message shows instead.
        const QString minus = body.startsWith(u'-') ? QStringLiteral("-") : QString();
        if (!body.isEmpty() && (body.front() == u'+' || body.front() == u'-'))
            body = body.sliced(1);
        const qsizetype comma = body.indexOf(QLatin1Char(','));
        const QStringView whole = comma < 0 ? body : body.first(comma);
        const bool wholeOk = groupedBy(whole, u'.') || allDigits(whole);
        const bool fractionOk = comma < 0 || allDigits(body.sliced(comma + 1));
        // Thousands the English way, with a decimal point or without.
        const qsizetype point = body.indexOf(QLatin1Char('.'));
        const bool englishThousands = comma >= 0 && groupedBy(point < 0 ? body : body.first(point), u',') &&
                                      (point < 0 || allDigits(body.sliced(point + 1)));
        if (separator == ';') {
            if (!wholeOk || !fractionOk) {
                *problem = QStringLiteral(
                               "la colonna %1 vale %2: con il separatore ; i numeri si leggono "
                               "all'italiana (1.000 è mille, 12,5 è dodici e mezzo)")
                               .arg(name, quoted(cell));
                return std::nullopt;
            }
            text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        } else if (comma < 0 && groupedBy(whole, u'.')) {
            *problem = QStringLiteral(
                           "la colonna %1 vale %2, che all'italiana è %3 ma qui si leggerebbe con il "
                           "punto decimale: scrivere il numero senza punti, o usare il separatore ; "
                           "per leggere i numeri all'italiana")
                           .arg(name, quoted(cell), minus + whole.toString().remove(QLatin1Char('.')));
            return std::nullopt;
        } else if (englishThousands) {
            *problem = QStringLiteral(
                           "la colonna %1 vale %2, con la virgola che separa le migliaia: qui i numeri si "
                           "scrivono senza (%3)")
                           .arg(name, quoted(cell), minus + body.toString().remove(QLatin1Char(',')));
            return std::nullopt;
        } else if (comma >= 0 && allDigits(whole) && fractionOk) {
            *problem = QStringLiteral(
                           "la colonna %1 vale %2, con la virgola decimale: qui il separatore dei "
                           "decimali è il punto (o si usa il separatore ; per leggere i numeri "
                           "all'italiana)")
                           .arg(name, quoted(cell));
            return std::nullopt;
        }
    }
    if (!Exchange::isNumberText(text)) {
        *problem = QStringLiteral("la colonna %1 non contiene un numero: %2").arg(name, quoted(cell));
        return std::nullopt;
    }
    if (!toInt16(NumericValue(text))) {
        *problem = QStringLiteral(
                       "la colonna %1 vale %2, che non si può salvare: deve essere compreso fra "
                       "-32768 e 32767")
                       .arg(name, quoted(cell));
        return std::nullopt;
    }
    return text;
}

// One data row checked: its category and what it gives the entry's fields,
// when both can be read.
struct RowResult {
    int cat = -1;
    EntryTexts texts;
    QStringList problems;
    bool unknownCategory = false;
    // A field that is not UTF-8, and what it reads as in Windows-1252 when
    // every such field of the row does (the five bytes it leaves undefined aside).
    bool notUtf8 = false;
    QString asWindows1252;
    // Text cells that hold a spreadsheet's error value: 'colonna "Titolo",
    // "#NOME?"'. A warning, not a problem.
    QStringList errorValues;
};

// Touches nothing but *r, so rows can be checked on several threads at once.
void checkRow(const Csv::Row& row, const Columns& cols, const Reading& reading, RowResult* r)
{
    r->cat = -1;
    r->problems = row.errors;
    r->unknownCategory = false;
    r->notUtf8 = false;
    r->asWindows1252.clear();
    r->errorValues.clear();
    if (row.count() < cols.named) {
        r->problems
            << QStringLiteral("%1 invece di %2").arg(counted(row.count(), "colonna", "colonne")).arg(cols.named);
        return;
    }
    // The category the row names, when its cell reads as one, so that a
    // column is named as the category's layout names it (the flag by its
    // own caption) even before the other cells are read.
    const QByteArrayView categoryField = row.field(cols.at[Exchange::kCategory]);
    const int named = reading.windows1252 || Csv::invalidUtf8At(categoryField) < 0
                          ? Exchange::categoryByName(decoded(categoryField, reading))
                          : -1;
    auto label = [&](int c) { return named < 0 ? column(c) : column(c, category(named).layout); };
    std::array<QString, Exchange::kColumnCount> cells;
    bool decodedAll = true;
    bool readsAs1252 = true;
    for (int i = 0; i < row.count(); ++i) {
        const QByteArrayView field = row.field(i);
        const int c = cols.columnAt(i);
        if (c < 0) {
            // A column without a name in the header: spreadsheets add empty ones.
            if (!decoded(field, reading).trimmed().isEmpty())
                r->problems << QStringLiteral("la colonna %1 non ha nome nell'intestazione, ma contiene %2")
                                   .arg(i + 1)
                                   .arg(quoted(decoded(field, reading)));
            continue;
        }
        if (!reading.windows1252) {
            const qsizetype bad = Csv::invalidUtf8At(field);
            if (bad >= 0) {
                r->problems << QStringLiteral("la colonna %1 non è testo UTF-8 (byte 0x%2 in posizione %3)")
                                   .arg(label(c))
                                   .arg(static_cast<unsigned char>(field[bad]), 2, 16, QLatin1Char('0'))
                                   .arg(bad + 1);
                r->notUtf8 = true;
                for (const char b : field)
                    readsAs1252 = readsAs1252 && !Codepage::isUndefined(static_cast<unsigned char>(b));
                if (r->asWindows1252.isEmpty())
                    r->asWindows1252 = Codepage::decode(field.data(), field.size());
                decodedAll = false;
                continue;
            }
        }
        cells[static_cast<size_t>(c)] = decoded(field, reading);
    }
    if (!readsAs1252)
        r->asWindows1252.clear();
    if (!decodedAll || !r->problems.isEmpty())
        return;
    auto cell = [&](int i) -> const QString& { return cells[static_cast<size_t>(i)]; };

    const int cat = named;
    if (cat < 0) {
        r->problems << QStringLiteral("sezione sconosciuta: %1").arg(quoted(cell(Exchange::kCategory)));
        r->unknownCategory = true;
        return;
    }
    const Category& c = category(cat);
    for (int i : {Exchange::kVote, Exchange::kPublisher, Exchange::kFlag})
        if (!Exchange::hasColumn(c.layout, i) && !cell(i).isEmpty())
            r->problems
                << QStringLiteral("la sezione %1 non ha la colonna %2, che va lasciata vuota").arg(c.name(), label(i));

    EntryTexts& t = r->texts;
    t = EntryTexts();
    for (int i : {Exchange::kNumber, Exchange::kVote}) {
        if (!Exchange::hasColumn(c.layout, i))
            continue;
        QString problem;
        const std::optional<QString> number = numberCell(cell(i), reading.separator, label(i), &problem);
        if (!number)
            r->problems << problem;
        (i == Exchange::kNumber ? t.number : t.vote) = number.value_or(QString());
    }
    if (Exchange::hasColumn(c.layout, Exchange::kFlag)) {
        t.flagAsStored = Exchange::flagFromCell(cell(Exchange::kFlag));
        if (!t.flagAsStored)
            r->problems << QStringLiteral(
                               "la colonna %1 vale %2: sono ammessi sì, no, 1, 0, -1 o &H seguito "
                               "da cifre esadecimali")
                               .arg(label(Exchange::kFlag), quoted(cell(Exchange::kFlag)));
    }
    t.title = Exchange::storedFromCell(cell(Exchange::kTitle));
    if (Exchange::hasColumn(c.layout, Exchange::kPublisher))
        t.publisher = Exchange::storedFromCell(cell(Exchange::kPublisher));
    t.note = Exchange::storedFromCell(cell(Exchange::kNote));
    t.noteAsStored = true;
    r->cat = cat;
    for (int i : {Exchange::kTitle, Exchange::kPublisher, Exchange::kNote})
        if (cols.at[static_cast<size_t>(i)] >= 0 && Exchange::hasColumn(c.layout, i) &&
            Exchange::isSpreadsheetError(row.field(cols.at[static_cast<size_t>(i)])))
            r->errorValues << QStringLiteral("colonna %1, %2").arg(label(i), quoted(cell(i)));
}

// The columns the header row names, or what is wrong with it.
QStringList readHeader(const Csv::Row& row, const Reading& reading, Columns* cols)
{
    QStringList problems = row.errors;
    QStringList unknown, twice;
    int known = 0;
    for (int i = 0; i < row.count(); ++i) {
        const QString name = decoded(row.field(i), reading);
        if (name.trimmed().isEmpty())
            continue;
        const int c = Exchange::columnByHeader(name);
        if (c < 0) {
            unknown << quoted(name.trimmed());
            continue;
        }
        ++known;
        int& at = cols->at[static_cast<size_t>(c)];
        if (at >= 0)
            twice << column(c);
        else
            at = i;
        cols->named = i + 1;
    }
    QStringList names, labels;
    for (int c = 0; c < Exchange::kColumnCount; ++c) {
        names << QLatin1String(Exchange::columnName(c));
        labels << Exchange::columnLabel(c);
    }
    const QString expected = QStringLiteral("%1 (oppure %2, in qualunque ordine)")
                                 .arg(names.join(QLatin1Char(',')), labels.join(QStringLiteral(", ")));
    const auto unknownNames = [&] {
        return fewOf(
            static_cast<size_t>(unknown.size()), [&](size_t i) { return unknown[qsizetype(i)]; }, "altra", "altre");
    };
    if (known == 0) {
        if (unknown.isEmpty())
            problems << QStringLiteral("la prima riga deve essere l'intestazione, con i nomi delle colonne: %1")
                            .arg(expected);
        else
            problems << QStringLiteral(
                            "la prima riga deve essere l'intestazione, ma non nomina nessuna colonna conosciuta: "
                            "%1; le colonne sono %2")
                            .arg(unknownNames(), expected);
        return problems;
    }
    if (!unknown.isEmpty())
        problems << QStringLiteral("%1 nell'intestazione: %2; le colonne sono %3")
                        .arg(Wording::agreeing(unknown.size(), "colonna sconosciuta", "colonne sconosciute"),
                             unknownNames(), expected);
    for (const QString& c : twice)
        problems << QStringLiteral("la colonna %1 compare due volte nell'intestazione").arg(c);
    for (int c : {Exchange::kCategory, Exchange::kTitle})
        if (cols->at[static_cast<size_t>(c)] < 0)
            problems << QStringLiteral("nell'intestazione manca la colonna %1 (%2)")
                            .arg(column(c), QLatin1String(Exchange::columnName(c)));
    return problems;
}

QString separatorName(char separator)
{
    return separator == ';'    ? QStringLiteral("punto e virgola")
           : separator == '\t' ? QStringLiteral("tabulazione")
                               : QStringLiteral("virgola");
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
    struct Options {
        bool staging = false;         // records go to the category's temporary files (not a dry run)
        bool noData = false;          // the catalogue has no data folder: no entries to count or compare
        bool skipDuplicates = false;  // a row identical to a present entry is left out
    };
    Pass(Catalogue& cat, const Reading& reading, const Options& options)
        : cat_(cat),
          reading_(reading),
          staging_(options.staging),
          noData_(options.noData),
          skipDuplicates_(options.skipDuplicates)
    {
    }

    Status read(Csv::Reader& reader)
    {
        // Two batches take turns: while the workers turn one into records,
        // this thread reads the next and then takes the one before, in
        // file order, for what depends on the rows before it (the record's
        // place, room, duplicates, staging).
        std::array<Batch, 2> batches;
        Workers workers(Workers::forCores(kMostWorkers));
        Batch* converting = nullptr;
        Status s;
        for (size_t k = 0;; k ^= 1) {
            Batch& next = batches[k];
            s = fill(reader, next);
            if (converting)
                workers.wait();
            Batch* const done = converting;
            converting = nullptr;
            if (!s.isOk())
                break;
            if (next.count > 0) {
                workers.start([this, &next](int part) { convert(next, part); }, kParts);
                converting = &next;
            }
            for (size_t i = 0; done && i < done->count && s.isOk(); ++i)
                s = take(*done, i);
            if (s.isOk())
                s = endRun();  // before the batch's records are made anew
            if (!s.isOk() || !converting)
                break;
        }
        // Each category's last block to the store, whose flush may then begin.
        if (s.isOk() && staging_)
            for (const Category& c : CategoryTable())
                if (s.isOk() && begun[static_cast<size_t>(c.panelIndex)]) {
                    s = handOver(c.panelIndex);
                    if (s.isOk())
                        s = cat_.finishStaging(c.panelIndex);
                }
        if (!s.isOk()) {
            stopStaging();
            return s;
        }
        if (header_)
            problems.push_back({1, QStringLiteral("il file è vuoto: manca anche l'intestazione")});
        for (const Category& c : CategoryTable()) {
            const size_t k = static_cast<size_t>(c.panelIndex);
            if (firstOver[k] == 0)
                continue;
            const long long extra = present[k] + adding[k] - kMaxRecords;
            problems.push_back(
                {firstOver[k], QStringLiteral("la sezione %1 ha già %2 e ne può avere al massimo %3: %4")
                                   .arg(c.name(), counted(present[k], "elemento", "elementi"))
                                   .arg(kMaxRecords)
                                   .arg(extra == 1   ? QStringLiteral("questa riga non ci sta")
                                        : extra == 2 ? QStringLiteral("questa riga e la seguente della sezione "
                                                                      "non ci stanno")
                                                     : QStringLiteral("questa riga e le %1 seguenti della sezione "
                                                                      "non ci stanno")
                                                           .arg(extra - 1))});
        }
        if (!problems.empty())
            stopStaging();
        return Status::ok();
    }

    // A row identical to an entry the category held before the import.
    struct Duplicate {
        long long line;
        int cat;
        long long record;  // from 1
    };

    std::vector<Problem> problems;
    // The first few rows identical to a present entry (as many as a message
    // names), and how many there are in all.
    std::vector<Duplicate> duplicates;
    long long duplicateCount = 0;
    // Text cells holding a spreadsheet's error value, by line (see RowResult).
    std::vector<Problem> errorValues;
    std::array<long long, kCategoryCount> adding{};
    long long rows = 0;
    long long blankRows = 0;  // rows of empty cells only, skipped like empty lines
    bool unknownCategory = false;
    // The first row whose fields are not UTF-8, and what it holds read as
    // Windows-1252 while every such row reads as it.
    long long firstNotUtf8 = 0;
    QString asWindows1252;
    bool allReadAs1252 = true;

private:
    // Threads that turn rows into records: no more than the cores.
    static constexpr int kMostWorkers = 4;
    // Records reach the store in blocks of about 1 MB, whole ones only.
    static constexpr qsizetype kBlockBytes = 1 << 20;
    // A batch is converted in parts of as many rows as the longest records
    // fill a block with; each part's records lie one after the other, so a
    // run of one category's rows is such a block already.
    static constexpr size_t kPartRows = kBlockBytes / Exchange::kLongestRecord;
    static constexpr int kParts = 4;
    static constexpr size_t kBatch = kPartRows * kParts;
    // A run shorter than this is copied into its category's block, so that
    // rows of many categories in turn still make large writes.
    static constexpr qsizetype kRunBytes = 64 << 10;

    // What became of a row. recordFromRow took it: its category, and its
    // record (tag blank) at `at` in the batch's records, with the record's
    // entry key where the category has entries to compare it with. Else cat
    // is -1 and the batch's results hold the long reading's findings.
    struct Converted {
        int cat = -1;
        qsizetype at = 0;
        bool keyed = false;
        Exchange::EntryKey key;
    };

    struct Batch {
        std::vector<Csv::Row> rows = std::vector<Csv::Row>(kBatch);
        std::vector<Converted> converted = std::vector<Converted>(kBatch);
        std::vector<RowResult> results = std::vector<RowResult>(kBatch);
        std::unique_ptr<char[]> records = std::make_unique_for_overwrite<char[]>(kBatch * Exchange::kLongestRecord);
        size_t count = 0;
    };

    // One category's records on their way to the store, whole ones only.
    struct Block {
        std::unique_ptr<char[]> bytes;
        qsizetype used = 0;
        qsizetype capacity = 0;
    };
    // Records of one category lying one after the other, not staged yet.
    struct Run {
        int cat = -1;
        const char* begin = nullptr;
        qsizetype bytes = 0;
    };

    // The next rows of the file, up to a batch; the header row is read on
    // the way and not counted.
    Status fill(Csv::Reader& reader, Batch& b)
    {
        b.count = 0;
        Status s;
        while (more_ && b.count < kBatch && (more_ = reader.next(&b.rows[b.count], &s))) {
            const Csv::Row& row = b.rows[b.count];
            if (row.blank()) {
                ++blankRows;
                continue;
            }
            if (header_) {
                header_ = false;
                const QStringList refused = readHeader(row, reading_, &cols_);
                if (refused.isEmpty())
                    continue;
                for (const QString& what : refused)
                    problems.push_back({row.line, what});
                stopStaging();
                // A file of the export's seven columns without the header is
                // checked as such, its first row as data too.
                checking_ = cols_.named == 0 && row.count() == Exchange::kColumnCount &&
                            Exchange::categoryByName(decoded(row.field(Exchange::kCategory), reading_)) >= 0;
                if (!checking_)
                    continue;
                cols_ = Columns::standard();
            }
            if (!checking_) {
                ++rows;
                continue;
            }
            ++b.count;
        }
        return s;
    }

    // Part `part` of a batch, on a worker: touches nothing but that part's
    // rows, what became of them and their records.
    void convert(Batch& b, int part) const
    {
        const size_t from = std::min(b.count, kPartRows * static_cast<size_t>(part));
        const size_t to = std::min(b.count, from + kPartRows);
        qsizetype at = static_cast<qsizetype>(from) * Exchange::kLongestRecord;
        for (size_t i = from; i < to; ++i) {
            Converted& cv = b.converted[i];
            char* const record = b.records.get() + at;
            cv.cat = Exchange::recordFromRow(b.rows[i], cols_, reading_.windows1252, record);
            if (cv.cat < 0) {
                checkRow(b.rows[i], cols_, reading_, &b.results[i]);
                continue;
            }
            const int len = category(cv.cat).recordLength;
            cv.at = at;
            at += len;
            cv.keyed = keyed_[static_cast<size_t>(cv.cat)].load(std::memory_order_relaxed);
            if (cv.keyed)
                cv.key = Exchange::entryKey(record, len);
        }
    }

    // A converted row, in file order: its record takes its place in the
    // category, which its tag names as the program's add does; staged while
    // every row so far is good.
    Status take(Batch& b, size_t i)
    {
        ++rows;
        const Csv::Row& row = b.rows[i];
        const Converted& cv = b.converted[i];
        if (cv.cat >= 0) {
            const Status s = begin(cv.cat);
            if (!s.isOk())
                return s;
            const size_t c = static_cast<size_t>(cv.cat);
            char* const record = b.records.get() + cv.at;
            writeTag(record + kTitleWidth, present[c] + adding[c]);
            return place(row.line, cv.cat, record, {true, cv.keyed ? &cv.key : nullptr, true});
        }
        RowResult& r = b.results[i];
        Composition entry;
        if (r.cat >= 0) {
            const size_t c = static_cast<size_t>(r.cat);
            Status s = begin(r.cat);
            if (!s.isOk())
                return s;
            entry = composeEntry(category(r.cat).layout, r.texts, TagBuffer(present[c] + adding[c]));
            for (const std::vector<EntryProblem>* found : {&entry.problems, &entry.overlong})
                for (const EntryProblem& p : *found)
                    r.problems << entryProblem(p);
        }
        for (const QString& what : r.problems)
            problems.push_back({row.line, what});
        for (const QString& what : r.errorValues)
            errorValues.push_back({row.line, what});
        unknownCategory = unknownCategory || r.unknownCategory;
        if (r.notUtf8) {
            if (firstNotUtf8 == 0) {
                firstNotUtf8 = row.line;
                asWindows1252 = r.asWindows1252;
            }
            allReadAs1252 = allReadAs1252 && !r.asWindows1252.isEmpty();
        }
        if (r.cat < 0) {
            stopStaging();
            return Status::ok();
        }
        char record[Exchange::kLongestRecord];
        entry.record.encode(category(r.cat).layout, record);
        return place(row.line, r.cat, record, {r.problems.isEmpty(), nullptr, false});
    }

    struct Placing {
        bool good;                      // the row has no problem
        const Exchange::EntryKey* key;  // the record's entry key, when known
        bool lasting;                   // the record lies in a batch until its run ends (endRun)
    };
    // The record of a row of category `cat`, tag and all. One that does not
    // last is copied at once.
    Status place(long long line, int cat, const char* record, Placing how)
    {
        const size_t c = static_cast<size_t>(cat);
        const int len = category(cat).recordLength;
        if (!existing_[c].isEmpty() && how.good) {
            const auto it = existing_[c].constFind(how.key ? *how.key : Exchange::entryKey(record, len));
            if (it != existing_[c].constEnd()) {
                if (duplicates.size() < kFewShown)
                    duplicates.push_back({line, cat, *it});
                ++duplicateCount;
                if (skipDuplicates_)
                    return Status::ok();
            }
        }
        if (present[c] + adding[c] >= kMaxRecords && firstOver[c] == 0)
            firstOver[c] = line;
        ++adding[c];
        if (!how.good || firstOver[c] != 0)
            stopStaging();
        if (!staging_)
            return Status::ok();
        if (how.lasting) {
            if (run_.cat == cat && run_.begin + run_.bytes == record && run_.bytes + len <= kBlockBytes) {
                run_.bytes += len;
                return Status::ok();
            }
            const Status s = endRun();
            run_ = {cat, record, len};
            return s;
        }
        const Status s = endRun();
        return s.isOk() ? copyToBlock(cat, record, len) : s;
    }

    // The run to the store: as it lies when it is long, else through its
    // category's block, after whatever waits there.
    Status endRun()
    {
        const Run r = std::exchange(run_, Run{});
        if (r.bytes == 0)
            return Status::ok();
        if (r.bytes < kRunBytes)
            return copyToBlock(r.cat, r.begin, r.bytes);
        const Status s = handOver(r.cat);
        return s.isOk() ? cat_.stageRecords(r.cat, QByteArray::fromRawData(r.begin, r.bytes)) : s;
    }

    // Whole records into the category's block, which goes to the store
    // whenever it is full.
    Status copyToBlock(int cat, const char* records, qsizetype bytes)
    {
        Block& b = blocks_[static_cast<size_t>(cat)];
        if (!b.bytes) {
            const int len = category(cat).recordLength;
            b.capacity = std::max<qsizetype>(1, kBlockBytes / len) * len;
            b.bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(b.capacity));
        }
        while (bytes > 0) {
            const qsizetype n = std::min(bytes, b.capacity - b.used);
            std::memcpy(b.bytes.get() + b.used, records, static_cast<size_t>(n));
            b.used += n;
            records += n;
            bytes -= n;
            if (b.used == b.capacity) {
                const Status s = handOver(cat);
                if (!s.isOk())
                    return s;
            }
        }
        return Status::ok();
    }

    // What the category's block holds, to the store.
    Status handOver(int cat)
    {
        Block& b = blocks_[static_cast<size_t>(cat)];
        if (b.used == 0)
            return Status::ok();
        const Status s = cat_.stageRecords(cat, QByteArray::fromRawData(b.bytes.get(), b.used));
        b.used = 0;
        return s;
    }

    void stopStaging()
    {
        if (staging_)
            cat_.abandonRewrites();
        staging_ = false;
        blocks_ = {};
        run_ = {};
    }
    // The present records of a category, counted at its first row, and
    // what each holds, to know a row that repeats one.
    Status begin(int c)
    {
        const size_t k = static_cast<size_t>(c);
        if (begun[k] || noData_)
            return Status::ok();
        begun[k] = true;
        Status s;
        if (!staging_) {
            s = cat_.measureCategory(c, &present[k]);
            if (s.isOk() && present[k] > 0)
                s = readEntries(c);
        } else {
            // The present records are seen as they are copied.
            const int len = category(c).recordLength;
            presentKeys_.clear();
            Catalogue::RewriteOptions options;
            options.copied = [&](long long, const char* records, qint64 count) {
                for (qint64 i = 0; i < count; ++i)
                    presentKeys_.push_back(Exchange::entryKey(records + i * len, len));
            };
            s = cat_.beginRewrite(c, options);
            present[k] = cat_.stagedRecords(c);
            if (s.isOk())
                keep(c, presentKeys_);
        }
        keyed_[k].store(!existing_[k].isEmpty(), std::memory_order_relaxed);
        return s;
    }
    Status readEntries(int c)
    {
        const Category& k = category(c);
        presentKeys_.clear();
        Status s = cat_.openAndCount(c, Catalogue::kSearchSlot);
        if (s.isOk())
            s = cat_.scanRecords(Catalogue::kSearchSlot, cat_.fileRecords(c), [&](long long, const char* record) {
                presentKeys_.push_back(Exchange::entryKey(record, k.recordLength));
            });
        cat_.CloseFile(Catalogue::kSearchSlot);
        if (s.isOk())
            keep(c, presentKeys_);
        return s;
    }
    // The present entries' keys, in file order, with the number of the
    // first entry of each.
    void keep(int c, const std::vector<Exchange::EntryKey>& keys)
    {
        auto& existing = existing_[static_cast<size_t>(c)];
        existing.reserve(static_cast<qsizetype>(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i) {
            long long& first = existing[keys[i]];
            if (first == 0)
                first = static_cast<long long>(i) + 1;
        }
    }

    Catalogue& cat_;
    Reading reading_;
    bool staging_;
    bool noData_;
    bool skipDuplicates_;
    std::array<long long, kCategoryCount> present{};
    std::array<bool, kCategoryCount> begun{};
    std::array<long long, kCategoryCount> firstOver{};  // the line of the first row that does not fit
    // Each present entry's key and record number (the first, when it repeats).
    std::array<QHash<Exchange::EntryKey, long long>, kCategoryCount> existing_;
    std::vector<Exchange::EntryKey> presentKeys_;  // one category's, in file order, while it is read
    std::array<Block, kCategoryCount> blocks_;
    Run run_;
    // Categories whose present entries a row is compared with: the workers
    // give the rows of these their entry keys.
    std::array<std::atomic<bool>, kCategoryCount> keyed_{};
    Columns cols_;
    bool header_ = true;    // the header row is still to come
    bool checking_ = true;  // false once the header is refused: the rows cannot be read
    bool more_ = true;      // the file has rows still to read
};

// "riga 3 (Review, come l'elemento 1)", at most a few, then how many more.
// `all` holds the first of `count`.
QString duplicateList(const std::vector<Pass::Duplicate>& all, long long count)
{
    return fewOf(
        static_cast<size_t>(count),
        [&](size_t i) {
            return QStringLiteral("riga %1 (%2, come l'elemento %3)")
                .arg(all[i].line)
                .arg(category(all[i].cat).name())
                .arg(all[i].record);
        },
        "altra", "altre");
}

// 'riga 3 (colonna "Titolo", "#NOME?")', at most a few, then how many more.
QString errorValueList(const std::vector<Problem>& all)
{
    return fewOf(
        all.size(), [&](size_t i) { return QStringLiteral("riga %1 (%2)").arg(all[i].line).arg(all[i].what); }, "altra",
        "altre");
}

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
        fail(ctx, said(s));
        return kExitFailure;
    }
    Reading reading;
    reading.windows1252 = options.windows1252;
    reading.separator = options.separator;
    if (reading.separator == 0) {
        s = Csv::Reader::detectSeparator(source.get(), &reading.separator);
        if (!s.isOk()) {
            fail(ctx, said(s));
            return kExitFailure;
        }
    }
    const QString how = QStringLiteral("Lettura: separatore %1 (%2), testo %3.\n")
                            .arg(separatorName(reading.separator),
                                 options.separator ? QStringLiteral("da --separator")
                                                   : QStringLiteral("trovato nell'intestazione"),
                                 reading.windows1252 ? QStringLiteral("Windows-1252") : QStringLiteral("UTF-8"));
    auto failed = [&](const Status& why) {
        fail(
            ctx,
            QStringLiteral("Impossibile importare %1: %2 Nessuna sezione è stata cambiata.").arg(shownName, said(why)));
        return kExitFailure;
    };

    // The catalogue, locked to the end. A dry run opens it read-only, and a
    // missing data folder is an empty catalogue. An import opens it as the
    // program does, which makes the data folder when it is missing, and
    // reads the file once; should it then write nothing, the folder it made
    // goes again.
    Catalogue cat(ctx.env, options.folder);
    Csv::Reader reader(source.get(), reading.separator);
    std::unique_ptr<Pass> pass;
    if (options.dryRun) {
        cat.setReadOnly(true);
        s = openCatalogue(ctx, options.folder, &cat);
        const bool noData = s.code() == Status::Code::NotFound &&
                            DataFolder::check(ctx.env, options.folder, false).problem ==
                                DataFolder::Check::Problem::None;
        if (!s.isOk() && !noData) {
            fail(ctx, said(s));
            return kExitFailure;
        }
        pass = std::make_unique<Pass>(cat, reading,
                                      Pass::Options{.noData = noData, .skipDuplicates = options.skipDuplicates});
    } else {
        s = openCatalogue(ctx, options.folder, &cat);
        if (!s.isOk()) {
            fail(ctx, said(s));
            return kExitFailure;
        }
        pass = std::make_unique<Pass>(cat, reading,
                                      Pass::Options{.staging = true, .skipDuplicates = options.skipDuplicates});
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
            text += QStringLiteral("Le sezioni sono: %1 (o il nome della loro scheda o del loro file).\n")
                        .arg(Exchange::categoryNames());
        if (pass->firstNotUtf8 > 0 && pass->allReadAs1252)
            text += QStringLiteral(
                        "Il file non è UTF-8, ma si legge come Windows-1252 (riga %1: %2): se è "
                        "stato salvato così, riprovare con --encoding windows-1252.\n")
                        .arg(pass->firstNotUtf8)
                        .arg(Wording::quoted(pass->asWindows1252));
        text += how;
        text += QStringLiteral("Nulla è stato importato: %1 del file %2 problemi.\n")
                    .arg(counted(badLines.size(), "riga", "righe"), Wording::agreeing(badLines.size(), "ha", "hanno"));
        print(ctx.err, text);
        return kExitProblems;
    }
    const long long skipped = options.skipDuplicates ? pass->duplicateCount : 0;
    const long long taken = pass->rows - skipped;
    QString report = how;
    if (pass->blankRows > 0)
        report += QStringLiteral("%1, %2 fuori.\n")
                      .arg(counted(pass->blankRows, "riga vuota", "righe vuote"),
                           Wording::agreeing(pass->blankRows, "lasciata", "lasciate"));
    if (!pass->errorValues.empty()) {
        const long long n = static_cast<long long>(pass->errorValues.size());
        print(ctx.err,
              QStringLiteral("Attenzione: %1 %2 un valore d'errore di un foglio di calcolo, che lo scrive "
                             "al posto di una formula che non ha potuto calcolare: %3. %4.\n")
                  .arg(counted(n, "cella", "celle"), Wording::agreeing(n, "contiene", "contengono"),
                       errorValueList(pass->errorValues),
                       options.dryRun
                           ? Wording::agreeing(n, "Si importerebbe così com'è", "Si importerebbero così come sono")
                           : Wording::agreeing(n, "Importata così com'è", "Importate così come sono")));
    }
    if (pass->duplicateCount > 0) {
        const long long n = pass->duplicateCount;
        if (options.skipDuplicates)
            report += QStringLiteral("%1 %2 a elementi già nella sezione, %3 fuori: %4.\n")
                          .arg(counted(n, "riga", "righe"), Wording::agreeing(n, "uguale", "uguali"),
                               Wording::agreeing(n, "lasciata", "lasciate"),
                               duplicateList(pass->duplicates, pass->duplicateCount));
        else
            print(ctx.err, QStringLiteral("Attenzione: %1 %2 a elementi già nella sezione: %3. %4 comunque; "
                                          "--skip-duplicates %5 lascia fuori.\n")
                               .arg(counted(n, "riga", "righe"), Wording::agreeing(n, "è uguale", "sono uguali"),
                                    duplicateList(pass->duplicates, pass->duplicateCount),
                                    options.dryRun ? Wording::agreeing(n, "Si importerebbe", "Si importerebbero")
                                                   : Wording::agreeing(n, "Importata", "Importate"),
                                    Wording::agreeing(n, "la", "le")));
    }
    if (taken == 0) {
        cat.abandonRewrites();
        if (!options.dryRun && cat.madeDataFolder())
            (void)ctx.env->removeDir(cat.dataDir());
        print(ctx.out, report + QStringLiteral("Nessuna riga da importare. Nulla è stato scritto.\n"));
        return kExitOk;
    }
    if (options.dryRun) {
        print(ctx.out, report + QStringLiteral("Verifica riuscita: %1 %2 importare (%3). Nulla è stato scritto.\n")
                                    .arg(counted(taken, "riga", "righe"),
                                         Wording::agreeing(taken, "si può", "si possono"), perCategory(pass->adding)));
        return kExitOk;
    }
    s = cat.commitRewrites({.code = Catalogue::Operation::Code::Import, .count = taken, .subject = shownName});
    if (s.code() == Status::Code::Unconfirmed) {
        fail(ctx, Wording::doneButUnconfirmed(QStringLiteral("%1 %2 (%3)")
                                                  .arg(Wording::agreeing(taken, "Importata", "Importate"),
                                                       counted(taken, "riga", "righe"), perCategory(pass->adding))) +
                      QStringLiteral(": %1 %2 nel catalogo: non %3 di nuovo.")
                          .arg(said(s), Wording::agreeing(taken, "La riga è", "Le righe sono"),
                               Wording::agreeing(taken, "va importata", "vanno importate")));
        return kExitFailure;
    }
    if (!s.isOk()) {
        fail(ctx, QStringLiteral("Importazione non riuscita: %1").arg(said(s)));
        return kExitFailure;
    }
    print(ctx.out, report + QStringLiteral("%1 %2 (%3).\n")
                                .arg(Wording::agreeing(taken, "Importata", "Importate"),
                                     counted(taken, "riga", "righe"), perCategory(pass->adding)));
    return kExitOk;
}

}  // namespace Cli
