// The command line: which command, its options, its help; and the search.
#include "Commands.h"

#include "Exchange.h"
#include "store/DataFolder.h"
#include "store/SearchReport.h"
#include "wording/Wording.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>

#ifndef DISCARIO_VERSION
// The --version branch of runCommand pastes this into QStringLiteral, so a value set by the build
// has to be a quoted string literal.
#define DISCARIO_VERSION "?"
#endif

namespace Cli {

namespace {

const QString kProgram = QStringLiteral("discario-cli");

// Serves both the parser and the help: runCommand makes a QCommandLineOption of it and optionLabel
// prints it, so what a command accepts and what its help shows come from one entry.
struct Option {
    // Written without dashes. The length of a name decides them: "o" is shown as -o, "output" as
    // --output.
    QStringList names;
    QString valueName;  // empty: a switch
    QString description;
};

// A command line that has passed every check common to the commands.
struct Parsed {
    // Refers to the parser in runCommand's frame, so a Parsed must not be kept after the command
    // returns.
    const QCommandLineParser& parser;
    QString folder;          // --catalogue, "." when not given
    // runImport and runSearch call first() on this without a test, relying on runCommand having
    // refused a wrong count.
    QStringList positional;  // exactly as many as the command's arguments name
    int category = -1;       // --category for the commands that take it; -1: every category
    const char* command;     // its name, for the pointer to its help
};

// An entry of the table in commands(). runCommand does what is common to the entries (parsing,
// help, folder, argument count, category) and calls run last.
struct Command {
    const char* name;
    // Empty means no argument; any other text means exactly one, since runCommand tests for
    // emptiness and does not count words.
    const char* arguments;  // shown after [opzioni]
    // UTF-8 text. generalHelp cuts it after its first full stop, so the first sentence must stand
    // by itself and hold no earlier dot.
    const char* summary;
    std::vector<Option> options;
    // Reads the command's own options and runs it; the exit code.
    int (*run)(const Context& ctx, const Parsed& p);

    // Takes a bare name, long or short. runCommand asks this before reading --category, because
    // QCommandLineParser warns when asked about an option that was not added to it.
    bool takes(const QString& option) const
    {
        return std::any_of(options.begin(), options.end(), [&](const Option& o) { return o.names.contains(option); });
    }
};

// Every entry of the table has to list this option and the help one: runCommand asks the parser
// for both whatever the command is.
Option catalogueOption()
{
    return {{QStringLiteral("catalogue")},
            QStringLiteral("CARTELLA"),
            QStringLiteral("la cartella che contiene zibaldon (normalmente la cartella corrente)")};
}

Option helpOption()
{
    return {{QStringLiteral("h"), QStringLiteral("help")}, {}, QStringLiteral("mostra questo aiuto")};
}

// Parsed once for every command that lists it (see runCommand).
Option categoryOption()
{
    return {{QStringLiteral("category")},
            QStringLiteral("SEZIONE"),
            QStringLiteral("solo la sezione con questo nome (normalmente tutte)")};
}

// Tells the fault, then points to the command's own help, or to the general help when command is
// null because no command was recognised. It returns the exit code, so a caller can end with it
// directly.
int usage(const Context& ctx, const QString& what, const char* command)
{
    fail(ctx, what);
    print(ctx.err, command ? QStringLiteral("Per l'aiuto: %1 %2 --help\n").arg(kProgram, QLatin1String(command))
                           : QStringLiteral("Per l'aiuto: %1 --help\n").arg(kProgram));
    return kExitFailure;
}

// "45" or "40-45" (blanks around aside; either end may be negative).
bool numberRange(const QString& text, int* from, int* to)
{
    const QString t = text.trimmed();
    // Converts one end. The limits are those of a signed 16-bit integer, the same as the defaults
    // in ListOptions; *out is left alone when the text does not fit.
    auto number = [](QStringView v, int* out) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        if (!ok || n < -32768 || n > 32767)
            return false;
        *out = n;
        return true;
    };
    // The dash between the ends is the first one that follows a digit.
    qsizetype dash = -1;
    // Starting at 1 keeps a leading minus as a sign. In "-5--3" the dash is found at index 2,
    // which gives -5 and -3; in "40 - 45" it is at index 3, and number() trims the blanks left on
    // both sides.
    for (qsizetype i = 1; i < t.size() && dash < 0; ++i)
        if (t[i] == u'-' && (t[i - 1].isDigit() || t[i - 1] == u' '))
            dash = i;
    // A single number becomes both ends: 45 selects from 45 to 45.
    if (dash < 0)
        return number(t, from) && number(t, to);
    // A reversed range such as 45-40 is refused, not swapped. *from may already be overwritten
    // when the result is false, so the ends must not be used then.
    return number(QStringView(t).first(dash), from) && number(QStringView(t).sliced(dash + 1), to) && *from <= *to;
}

int runExport(const Context& ctx, const Parsed& p)
{
    ExportOptions o;
    o.folder = p.folder;
    o.category = p.category;
    // An absent option gives an empty string here, which keeps the default format, CSV.
    const QString format = p.parser.value(QStringLiteral("format")).toLower();
    if (format == QLatin1String("html"))
        o.format = Format::Html;
    else if (!format.isEmpty() && format != QLatin1String("csv"))
        return usage(ctx, QStringLiteral("formato sconosciuto: %1 (csv o html)").arg(format), p.command);
    // Asking by the long name also finds a value given with -o, since both names belong to one
    // option.
    o.output = p.parser.value(QStringLiteral("output"));
    return exportCatalogue(ctx, o);
}

int runImport(const Context& ctx, const Parsed& p)
{
    ImportOptions o;
    o.folder = p.folder;
    // A lone dash gets here as well: QCommandLineParser counts "-" as a positional argument, not
    // as an option.
    o.file = p.positional.first();
    o.dryRun = p.parser.isSet(QStringLiteral("dry-run"));
    o.skipDuplicates = p.parser.isSet(QStringLiteral("skip-duplicates"));
    // Without the option o.separator stays 0, which leaves the choice to the header row.
    if (p.parser.isSet(QStringLiteral("separator"))) {
        const QString sep = p.parser.value(QStringLiteral("separator"));
        if (sep == QLatin1String(","))
            o.separator = ',';
        else if (sep == QLatin1String(";"))
            o.separator = ';';
        else if (sep == QLatin1String("\t") || sep.compare(QLatin1String("tab"), Qt::CaseInsensitive) == 0)
            o.separator = '\t';
        else
            return usage(ctx, QStringLiteral("separatore sconosciuto: %1 (, ; o tab)").arg(Wording::quoted(sep)),
                         p.command);
    }
    if (p.parser.isSet(QStringLiteral("encoding"))) {
        // Lower case and without dashes, so that UTF-8 and utf8 compare equal and Windows-1252
        // becomes windows1252. The message below quotes the value as it was typed, not this
        // reduced form.
        const QString enc = p.parser.value(QStringLiteral("encoding")).toLower().remove(QLatin1Char('-'));
        if (enc == QLatin1String("windows1252") || enc == QLatin1String("cp1252"))
            o.windows1252 = true;
        else if (enc != QLatin1String("utf8"))
            return usage(ctx,
                         QStringLiteral("codifica sconosciuta: %1 (utf-8 o windows-1252)")
                             .arg(Wording::quoted(p.parser.value(QStringLiteral("encoding")))),
                         p.command);
    }
    return importRows(ctx, o);
}

int runCheck(const Context& ctx, const Parsed& p)
{
    CheckOptions o;
    o.folder = p.folder;
    o.fixTags = p.parser.isSet(QStringLiteral("fix-tags"));
    return checkCatalogue(ctx, o);
}

int runList(const Context& ctx, const Parsed& p)
{
    ListOptions o;
    o.folder = p.folder;
    o.category = p.category;
    // Without --number the defaults stay, -32768 to 32767, which hold every number that
    // numberRange accepts. After a failure the half-written options are dropped with the return.
    if (p.parser.isSet(QStringLiteral("number")) &&
        !numberRange(p.parser.value(QStringLiteral("number")), &o.numberFrom, &o.numberTo))
        return usage(ctx,
                     QStringLiteral("--number vuole un numero o due separati da un trattino (45, 40-45): %1")
                         .arg(Wording::quoted(p.parser.value(QStringLiteral("number")))),
                     p.command);
    // Whether --text was given is kept apart from its value, so an empty TESTO is still passed on
    // as a text to look for.
    o.anyText = !p.parser.isSet(QStringLiteral("text"));
    o.text = p.parser.value(QStringLiteral("text"));
    const QString format = p.parser.value(QStringLiteral("format")).toLower();
    if (format == QLatin1String("csv"))
        o.csv = true;
    else if (!format.isEmpty() && format != QLatin1String("righe"))
        return usage(ctx, QStringLiteral("formato sconosciuto: %1 (righe o csv)").arg(Wording::quoted(format)),
                     p.command);
    return listEntries(ctx, o);
}

int runSearch(const Context& ctx, const Parsed& p)
{
    return search(ctx, p.folder, p.positional.first());
}

// Built at the first call and kept until the program ends, so the pointer that runCommand takes
// into it stays valid. The general help follows the order of the entries. The messages in
// runCommand that name the commands are written out by hand and must be changed along with the
// table.
const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {"export",
         "",
         "Scrive gli elementi del catalogo in CSV (nell'ordine del file) o in una pagina HTML da leggere o "
         "stampare (nell'ordine delle liste). Non cambia mai un file del catalogo.",
         {catalogueOption(),
          {{QStringLiteral("format")}, QStringLiteral("csv|html"), QStringLiteral("il formato (normalmente csv)")},
          categoryOption(),
          {{QStringLiteral("o"), QStringLiteral("output")},
           QStringLiteral("FILE"),
           QStringLiteral("scrive in FILE, sostituendolo solo a lavoro finito (normalmente lo standard output)")},
          helpOption()},
         runExport},
        {"import",
         "FILE.csv",
         "Aggiunge le righe di un file CSV alle loro sezioni. L'intestazione nomina le colonne, in qualunque "
         "ordine (category,title,number,vote,publisher,note,flag o le etichette del programma: Sezione, "
         "Titolo, Numero, ...); il separatore (virgola, punto e virgola o tabulazione) si riconosce "
         "dall'intestazione. Controlla prima ogni riga: se una sola non va, elenca tutte quelle che non vanno "
         "e non scrive nulla. Con FILE uguale a - legge lo standard input.",
         {catalogueOption(),
          {{QStringLiteral("dry-run")}, {}, QStringLiteral("controlla soltanto, senza scrivere nulla")},
          {{QStringLiteral("separator")},
           QStringLiteral(",|;|tab"),
           QStringLiteral("il separatore delle colonne (normalmente quello dell'intestazione); con ; i numeri "
                          "si leggono all'italiana: 1.000 è mille, 12,5 dodici e mezzo")},
          {{QStringLiteral("encoding")},
           QStringLiteral("utf-8|windows-1252"),
           QStringLiteral("la codifica del testo (normalmente utf-8)")},
          {{QStringLiteral("skip-duplicates")},
           {},
           QStringLiteral("lascia fuori le righe uguali a un elemento già nella sezione (normalmente le importa "
                          "avvisando)")},
          helpOption()},
         runImport},
        {"check",
         "",
         "Legge ogni file del catalogo e dice, sezione per sezione, che cosa non va. Non scrive nulla, "
         "tranne con --fix-tags. Esce con 0 se il catalogo è in ordine, 1 se qualcosa non va, 2 se un file "
         "non si può leggere.",
         {catalogueOption(),
          {{QStringLiteral("fix-tags")},
           {},
           QStringLiteral("rinumera le etichette fuori posto (dopo aver detto quali), riscrivendo le sezioni "
                          "con lo stesso passaggio sicuro della rimozione")},
          helpOption()},
         runCheck},
        {"list",
         "",
         "Elenca gli elementi (sezione, numero e titolo) nell'ordine delle liste, scelti per numero, sezione "
         "o testo. Non cambia mai un file del catalogo.",
         {catalogueOption(),
          {{QStringLiteral("number")},
           QStringLiteral("N|DA-A"),
           QStringLiteral("solo gli elementi con questo numero, o con un numero fra DA e A")},
          categoryOption(),
          {{QStringLiteral("text")},
           QStringLiteral("TESTO"),
           QStringLiteral("solo gli elementi con TESTO nel titolo, nel distributore o nelle note (maiuscole, "
                          "minuscole e accenti sono uguali)")},
          {{QStringLiteral("format")},
           QStringLiteral("righe|csv"),
           QStringLiteral("righe di testo (normalmente) o le righe CSV di export")},
          helpOption()},
         runList},
        {"search",
         "TESTO",
         "Conta in ogni sezione i titoli che contengono TESTO (maiuscole e minuscole sono uguali) e stampa lo "
         "stesso resoconto del pannello di ricerca del programma.",
         {catalogueOption(), helpOption()},
         runSearch},
    };
    return table;
}

// Gives "-o, --output FILE" for an option with a value and "-h, --help" for a switch.
QString optionLabel(const Option& o)
{
    QStringList forms;
    for (const QString& n : o.names)
        forms << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
    QString label = forms.join(QStringLiteral(", "));
    if (!o.valueName.isEmpty())
        label += QLatin1Char(' ') + o.valueName;
    return label;
}

QString helpFor(const Command& c)
{
    QString text = QStringLiteral("Uso: %1 %2 [opzioni]").arg(kProgram, QLatin1String(c.name));
    if (*c.arguments)
        text += QLatin1Char(' ') + QLatin1String(c.arguments);
    text += QStringLiteral("\n\n") + QString::fromUtf8(c.summary) + QStringLiteral("\n\nOpzioni:\n");
    // The width -22 pads on the right, so the descriptions line up. A longer label is not cut:
    // "--encoding utf-8|windows-1252" takes 29 characters and pushes its description along.
    for (const Option& o : c.options)
        text += QStringLiteral("  %1  %2\n").arg(optionLabel(o), -22).arg(o.description);
    return text;
}

QString generalHelp()
{
    QString text = QStringLiteral(
                       "Uso: %1 COMANDO [opzioni]\n\n"
                       "Il compagno a riga di comando di Discario: esporta, importa, controlla, "
                       "elenca e cerca nel catalogo della cartella zibaldon.\n\nComandi:\n")
                       .arg(kProgram);
    for (const Command& c : commands()) {
        QString summary = QString::fromUtf8(c.summary);
        // Keeps the first sentence with its full stop. With no full stop indexOf gives -1, and
        // left(0) would leave the summary empty.
        summary = summary.left(summary.indexOf(QLatin1Char('.')) + 1);
        text += QStringLiteral("  %1  %2\n").arg(QLatin1String(c.name), -8).arg(summary);
    }
    text += QStringLiteral("\n%1 COMANDO --help spiega ogni comando; %1 --version dice la versione.\n").arg(kProgram);
    return text;
}

// QCommandLineParser's own texts are English: the usual faults are told here
// in the tool's language, from what the parser and the arguments show.
QString usageFault(const QCommandLineParser& parser, const Command& c, const QStringList& args)
{
    // Looked at first because the parser lists these names itself; the two faults below have to be
    // worked out from the raw arguments.
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("opzione sconosciuta per %1: %2")
            .arg(QLatin1String(c.name), parser.unknownOptionNames().join(QStringLiteral(", ")));
    for (const Option& o : c.options) {
        for (const QString& n : o.names) {
            const QString form = (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
            // The parser takes whatever argument comes next as the value, even one with a dash, so
            // a value can be missing just where the option comes last.
            if (!o.valueName.isEmpty() && !args.isEmpty() && args.last() == form)
                return QStringLiteral("manca il valore dopo %1").arg(form);
            // A switch given a value, such as --dry-run=yes. The = is part of the comparison, so a
            // longer name that begins alike does not match.
            if (o.valueName.isEmpty())
                for (const QString& a : args)
                    if (a.startsWith(form + QLatin1Char('=')))
                        return QStringLiteral("l'opzione %1 non vuole un valore").arg(form);
        }
    }
    // Reached by forms not matched above, such as -format with a single dash as the last argument:
    // the parser accepts that spelling, but the comparison looks for --format.
    return parser.errorText();
}

int unknownCategory(const Context& ctx, const QString& name, const char* command)
{
    return usage(ctx,
                 QStringLiteral("sezione sconosciuta: %1 (le sezioni sono: %2, o il nome della loro scheda o del "
                                "loro file)")
                     .arg(Wording::quoted(name), Exchange::categoryNames()),
                 command);
}

}  // namespace

void fail(const Context& ctx, const QString& message)
{
    // Leaves the exit code alone, so openCatalogue can use it for a mere notice as well.
    print(ctx.err, kProgram + QStringLiteral(": ") + message + QLatin1Char('\n'));
}

QString said(const Status& status)
{
    return Wording::failure(status, Wording::Program::Companion);
}

bool openReadOnly(const Context& ctx, const QString& folder, Catalogue* cat)
{
    // Set before openCatalogue, which calls startUp, so that the start-up already runs read-only.
    cat->setReadOnly(true);
    const Status s = openCatalogue(ctx, folder, cat);
    if (!s.isOk())
        fail(ctx, said(s));
    return s.isOk();
}

// Checks the place, starts the catalogue, then closes its files. A recovery is told here, but a
// failure is only returned: the caller has to word it with said(), as openReadOnly does.
Status openCatalogue(const Context& ctx, const QString& folder, Catalogue* cat)
{
    // A missing data folder is not asked about: it is startUp's to tell.
    const DataFolder::Check place = DataFolder::check(ctx.env, folder, false);
    if (!place.status.isOk())
        return place.status;
    // Opening never creates a category file: a command that writes nothing
    // leaves nothing behind.
    cat->setCreateCategoryFiles(false);
    const Status s = cat->startUp();
    // The status stays good after a recovery, so the command goes on.
    if (s.isOk() && cat->recovery().found())
        fail(ctx, Wording::recovery(cat->recovery()));
    // Each command opens the files it reads itself; none stays open for a
    // rewrite to reopen once its files are replaced.
    cat->CloseAllFiles();
    return s;
}

bool hasDataFolder(const Context& ctx, const QString& folder)
{
    // An empty name after a successful find() means that there is no data folder. A failed find()
    // counts as true, so it is tested first.
    QString name;
    return !DataFolder::find(ctx.env, folder, &name).isOk() || !name.isEmpty();
}

int search(const Context& ctx, const QString& folder, const QString& text)
{
    Catalogue cat(ctx.env, folder);
    if (!openReadOnly(ctx, folder, &cat))
        return kExitFailure;
    const SearchReport report = searchAllCategories(cat, text);
    // The report's CR LF line ends become the terminal's own.
    QString shown = Wording::searchReport(report).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!shown.endsWith(QLatin1Char('\n')))
        shown += QLatin1Char('\n');
    print(ctx.out, shown);
    // The report has already been printed with what could be read; the sections that could not be
    // read and the first failure go to standard error, and the exit code is 2.
    if (!report.unread.empty()) {
        fail(ctx, Wording::searchUnread(report) + QLatin1Char(' ') + said(report.firstFailure));
        return kExitFailure;
    }
    return kExitOk;
}

namespace {

// Standard output that remembers its first failed write.
class WatchedSink final : public Sink {
public:
    // The sink is borrowed and must outlive this object.
    explicit WatchedSink(Sink* to) : to_(to) {}
    Status write(const char* data, qint64 n) override
    {
        Status s = to_->write(data, n);
        // A later failure does not replace the first. The status is passed on unchanged, so a
        // command sees the same result as without the wrapper.
        if (!s.isOk() && failure_.isOk())
            failure_ = s;
        return s;
    }
    const Status& failure() const { return failure_; }

private:
    Sink* to_;
    Status failure_;
};

// Declared ahead because run() comes before the definition.
int runCommand(const Context& ctx, const QStringList& arguments);

}  // namespace

// A command whose output could not be written has not done its job, whatever
// else it did: its exit code becomes a failure, said once.
int run(const Context& ctx, const QStringList& arguments)
{
    // The print() calls in this file look at no result, so without this sink a full disk or a
    // closed pipe would leave the exit code at 0.
    WatchedSink out(ctx.out);
    // A copy, so that the caller's Context keeps its own sink and does not point into this frame
    // afterwards.
    Context watched = ctx;
    watched.out = &out;
    const int code = runCommand(watched, arguments);
    // A command that ends with kExitFailure is taken to have told its fault already, so no second
    // message follows. Codes 0 and 1 both become 2 when the output failed.
    if (out.failure().isOk() || code == kExitFailure)
        return code;
    fail(ctx, said(out.failure()));
    return kExitFailure;
}

namespace {

// Finds the command, parses its options, then checks the folder, the number of arguments and the
// category, in that order. A failed check ends in usage() and exit code 2 before the command has
// started.
int runCommand(const Context& ctx, const QStringList& arguments)
{
    if (arguments.isEmpty())
        return usage(ctx, QStringLiteral("manca il comando (export, import, check, list o search)."), nullptr);
    const QString name = arguments.first();
    // Recognised as the first argument only; whatever follows them is ignored.
    if (name == QLatin1String("-h") || name == QLatin1String("--help") || name == QLatin1String("help")) {
        print(ctx.out, generalHelp());
        return kExitOk;
    }
    if (name == QLatin1String("--version")) {
        print(ctx.out, kProgram + QStringLiteral(" ") + QStringLiteral(DISCARIO_VERSION) + QLatin1Char('\n'));
        return kExitOk;
    }
    const Command* command = nullptr;
    for (const Command& c : commands())
        if (name == QLatin1String(c.name))
            command = &c;
    if (!command)
        return usage(
            ctx,
            QStringLiteral("comando sconosciuto: %1 (i comandi sono export, import, check, list e search)").arg(name),
            nullptr);

    // The parser knows just the options this command lists, so one that belongs to another command
    // is unknown here: check --format csv is refused.
    QCommandLineParser parser;
    // In this mode -output is read as --output, not as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const Option& o : command->options)
        parser.addOption(o.valueName.isEmpty() ? QCommandLineOption(o.names, o.description)
                                               : QCommandLineOption(o.names, o.description, o.valueName));
    const QStringList args = arguments.mid(1);
    // parse() returns false on a fault, where process() would end the whole process and take a
    // calling test with it. It skips the first entry as the program's name, hence kProgram in
    // front.
    if (!parser.parse(QStringList{kProgram} + args))
        return usage(ctx, usageFault(parser, *command, args), command->name);
    // Comes before the argument count, so import --help needs no file. An unknown option next to
    // --help is still a fault, because parse() has failed by then.
    if (parser.isSet(QStringLiteral("help"))) {
        print(ctx.out, helpFor(*command));
        return kExitOk;
    }
    const QString folder = parser.isSet(QStringLiteral("catalogue")) ? parser.value(QStringLiteral("catalogue"))
                                                                     : QStringLiteral(".");
    // An empty name, as --catalogue= gives, is refused instead of being taken for the current
    // folder.
    if (folder.isEmpty())
        return usage(ctx, QStringLiteral("--catalogue vuole il nome di una cartella"), command->name);
    const QStringList positional = parser.positionalArguments();
    const QString which = QLatin1String(command->name);
    const int wanted = *command->arguments ? 1 : 0;
    // Unquoted words count one by one: search due parole has two arguments and gets the last
    // message, with 2 as the count.
    if (positional.size() != wanted)
        return usage(ctx,
                     wanted == 0 ? QStringLiteral("%1 non vuole argomenti, ma ha avuto: %2")
                                       .arg(which, positional.join(QLatin1Char(' ')))
                     : positional.isEmpty()
                         ? QStringLiteral("%1 vuole %2").arg(which, QLatin1String(command->arguments))
                         : QStringLiteral("%1 vuole un solo %2, ma ne ha avuti %3")
                               .arg(which, QLatin1String(command->arguments))
                               .arg(positional.size()),
                     command->name);
    int category = -1;
    if (command->takes(QStringLiteral("category")) && parser.isSet(QStringLiteral("category"))) {
        // A negative result must stop here: passed on, -1 would mean every category, and a
        // mistyped name would select the whole catalogue.
        category = Exchange::categoryByName(parser.value(QStringLiteral("category")));
        if (category < 0)
            return unknownCategory(ctx, parser.value(QStringLiteral("category")), command->name);
    }
    // The values follow the order in which Parsed declares its fields; a field added there needs
    // its place here.
    return command->run(ctx, Parsed{parser, folder, positional, category, command->name});
}

}  // namespace

}  // namespace Cli
