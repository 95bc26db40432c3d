// Every text of this file is shown to the user; the comment above each
// says where. "%1", "%2"... are filled with the subjects named beside them.
#include "Wording.h"

#include "store/CategoryTable.h"

#include <QDir>
#include <QStringList>

#include <cstring>

namespace Wording {

namespace {

QString names(const std::vector<int>& cats)
{
    QStringList out;
    for (const int c : cats)
        out << category(c).name();
    return out.join(QStringLiteral(", "));
}

// The system's own reason for an errno, in the language it is set to.
QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The start of a sentence about a system call that failed on a path, before
// the quoted path: "Impossibile leggere "x": <the system's reason>".
QString refusedCall(Status::Op op)
{
    switch (op) {
    case Status::Op::None: return QStringLiteral("Errore su");
    case Status::Op::Read: return QStringLiteral("Impossibile leggere");
    case Status::Op::Write: return QStringLiteral("Impossibile scrivere");
    case Status::Op::Measure: return QStringLiteral("Impossibile misurare");
    case Status::Op::Truncate: return QStringLiteral("Impossibile accorciare");
    case Status::Op::Flush: return QStringLiteral("Impossibile salvare su disco");
    case Status::Op::Open: return QStringLiteral("Impossibile aprire");
    case Status::Op::Create: return QStringLiteral("Impossibile creare");
    case Status::Op::CreateBeside: return QStringLiteral("Impossibile creare un file temporaneo accanto a");
    case Status::Op::Rename: return QStringLiteral("Impossibile rinominare");
    case Status::Op::Remove: return QStringLiteral("Impossibile eliminare");
    case Status::Op::MakeFolder: return QStringLiteral("Impossibile creare la cartella");
    case Status::Op::RemoveFolder: return QStringLiteral("Impossibile eliminare la cartella");
    case Status::Op::OpenFolder: return QStringLiteral("Impossibile aprire la cartella");
    case Status::Op::FlushFolder: return QStringLiteral("Impossibile salvare su disco la cartella");
    case Status::Op::ListFolder: return QStringLiteral("Impossibile leggere la cartella");
    case Status::Op::Examine: return QStringLiteral("Impossibile esaminare");
    case Status::Op::ReadPermissions: return QStringLiteral("Impossibile leggere i permessi di");
    case Status::Op::SetPermissions: return QStringLiteral("Impossibile impostare i permessi di");
    case Status::Op::LockFolder: return QStringLiteral("Impossibile bloccare la cartella");
    }
    return QStringLiteral("Errore su");
}

// What a path that is no regular file is, in "non è un file normale ma %1".
QString nodeName(Status::Node node)
{
    switch (node) {
    case Status::Node::Folder: return QStringLiteral("una cartella");
    case Status::Node::Fifo: return QStringLiteral("una pipe (FIFO)");
    case Status::Node::Socket: return QStringLiteral("un socket");
    case Status::Node::CharDevice: return QStringLiteral("un dispositivo a caratteri");
    case Status::Node::BlockDevice: return QStringLiteral("un dispositivo a blocchi");
    case Status::Node::Unknown:
    case Status::Node::Other: break;
    }
    return QStringLiteral("un oggetto che non è un file");
}

// The standard stream a Stream failure is about, by its descriptor.
QString streamName(long long fd, Status::Op op)
{
    if (op == Status::Op::Read)
        return QStringLiteral("lo standard input");
    return fd == 2 ? QStringLiteral("sullo standard error") : QStringLiteral("sullo standard output");
}

QString causeOf(const Status& s, Program program)
{
    const Status* cause = s.cause();
    return cause ? failure(*cause, program) : QString();
}

}  // namespace

QString failure(const Status& s, Program program)
{
    const auto path = s.path();
    switch (s.kind()) {
    case Status::Kind::None: return {};

    // ---- Files and the system: in both programs, after the headline of
    // what could not be done (window) or alone (companion).
    case Status::Kind::System: return QStringLiteral("%1 \"%2\": %3").arg(refusedCall(s.op()), path, reason(s.error()));
    case Status::Kind::Stream:
        // The companion only: its standard input, output or error refused.
        return s.op() == Status::Op::Read
                   ? QStringLiteral("Impossibile leggere %1: %2").arg(streamName(s.number(), s.op()), reason(s.error()))
                   : QStringLiteral("Impossibile scrivere %1: %2")
                         .arg(streamName(s.number(), s.op()), reason(s.error()));
    case Status::Kind::NotAFile:
        // A category file, or a file the companion reads, that is something
        // else; when the system did not say what, the shorter form.
        if (s.node() == Status::Node::Unknown)
            return QStringLiteral("\"%1\" non è un file.").arg(path);
        return QStringLiteral("Impossibile aprire \"%1\": non è un file normale ma %2.").arg(path, nodeName(s.node()));
    case Status::Kind::LinkLoop:
        return QStringLiteral(
                   "Impossibile aprire \"%1\": i collegamenti simbolici girano in tondo senza arrivare a un "
                   "file.")
            .arg(path);
    case Status::Kind::DanglingLink:
        return QStringLiteral(
                   "Impossibile aprire \"%1\": è un collegamento simbolico a un file che non esiste (un "
                   "disco non montato?).")
            .arg(path);
    case Status::Kind::FileMissing:
        // A file the companion was asked to read; a category file the
        // catalogue did not make (no path then).
        return path.isEmpty() ? QStringLiteral("Il file non esiste.")
                              : QStringLiteral("Il file \"%1\" non esiste.").arg(path);
    case Status::Kind::OutputIsAFolder:
        // The companion's --output names a folder.
        return QStringLiteral("\"%1\" è una cartella.").arg(path);
    case Status::Kind::ReadOnce:
        // The companion's import read from "-" a second time.
        return QStringLiteral("Lo standard input si può leggere una volta sola.");

    // ---- Where the catalogue lives: the window program's command line
    // (after "discario: ") and the companion's --catalogue.
    case Status::Kind::FolderMissing: return QStringLiteral("la cartella \"%1\" non esiste.").arg(path);
    case Status::Kind::NotAFolder:
    case Status::Kind::DataFolderNotAFolder:
        // The folder named, or the data folder in it, is a file or a device.
        if (program == Program::Companion && s.kind() == Status::Kind::NotAFolder)
            return QStringLiteral("\"%1\" non è una cartella: --catalogue vuole la cartella che contiene zibaldon.")
                .arg(path);
        return QStringLiteral("\"%1\" non è una cartella.").arg(path);
    case Status::Kind::CannotMakeCatalogue:
        // The window program's folder argument, where no data folder may be made.
        return QStringLiteral("nella cartella \"%1\" non si può creare il catalogo \"zibaldon\": %2.")
            .arg(path, reason(s.error()));
    case Status::Kind::NoCatalogue:
        // The companion's commands that only read, on a folder without one.
        return QStringLiteral("La cartella dei dati \"%1\" non esiste: non c'è nessun catalogo da leggere.").arg(path);
    case Status::Kind::DataFolderGone:
        // A category opened after the data folder went away.
        return QStringLiteral("La cartella dei dati \"%1\" non esiste più.").arg(path);
    case Status::Kind::DataFolderNotWritable:
        // Inside the recovery's notice, in brackets: why it could not act.
        return QStringLiteral("la cartella dei dati non si può scrivere");
    case Status::Kind::CatalogueBusy:
        // The window program at its start (on the terminal and in a box),
        // the companion when a command opens the catalogue.
        return QStringLiteral(
                   "Il catalogo in \"%1\" è già aperto da un'altra copia di Discario (o da "
                   "discario-cli).\nChiudere l'altra copia e riprovare.")
            .arg(QDir(path).absolutePath());
    case Status::Kind::CatalogueReadOnly:
        // A write refused: the catalogue was opened read-only.
        return QStringLiteral("Il catalogo è in sola lettura: non si può modificare.");
    case Status::Kind::CategoryReadOnly:
        // A write refused: the category's file may only be read.
        return QStringLiteral("Il file della sezione %1 è in sola lettura: non si può modificare.")
            .arg(category(s.category()).name());
    case Status::Kind::NoFileOpen: return QStringLiteral("Nessun file aperto.");
    case Status::Kind::CategoryNotOpen: return QStringLiteral("Il file della sezione non è aperto.");

    // ---- Entries: under the window's headline of what could not be done.
    case Status::Kind::EntryGone:
        return s.number() > 0 ? QStringLiteral("L'elemento %1 non è più nel file.").arg(s.number())
                              : QStringLiteral("L'elemento non è più nel file.");
    case Status::Kind::EntryToRemoveGone: return QStringLiteral("L'elemento da rimuovere non è più nel file.");
    case Status::Kind::SelectionGone:
        // The window's list shows an entry its file no longer holds.
        return QStringLiteral("Il file della sezione è cambiato: l'elenco viene aggiornato.");
    case Status::Kind::CategoryFull:
        // An entry added, copied or moved into a full category (window), an
        // import or rewrite that would make it hold too many (companion).
        if (s.count() >= kMaxRecords)
            return QStringLiteral(
                       "La sezione %1 contiene già %2 elementi, il massimo possibile: per aggiungerne altri "
                       "occorre prima rimuoverne qualcuno.")
                .arg(category(s.category()).name())
                .arg(s.count());
        return QStringLiteral("La sezione %1 conterrebbe %2 elementi, oltre il massimo possibile (%3).")
            .arg(category(s.category()).name())
            .arg(s.number())
            .arg(kMaxRecords);

    // ---- Rewrites, commits and their recovery
    case Status::Kind::AlreadyStaged:
        return QStringLiteral("La sezione %1 è già in riscrittura.").arg(category(s.category()).name());
    case Status::Kind::NotStaged:
        return QStringLiteral("Elementi non accettati dalla riscrittura della sezione %1.")
            .arg(category(s.category()).name());
    case Status::Kind::FileShrank: return QStringLiteral("Il file si è accorciato durante la lettura.");
    case Status::Kind::NotConfirmed:
        // The flush that failed says it; the caller's headline says what landed.
        return causeOf(s, program);
    case Status::Kind::PartlyReplaced:
        // A commit of several categories whose renames stopped half way.
        return QStringLiteral(
                   "%1 Sezioni già sostituite: %2; sezioni non ancora sostituite: %3. Alla prossima "
                   "apertura il catalogo completerà l'operazione.")
            .arg(causeOf(s, program), names(s.subjects().done), names(s.subjects().pending));
    case Status::Kind::LeftForNextOpen:
        return QStringLiteral(
                   "%1 Non è stato possibile annullare del tutto l'operazione: alla prossima apertura il "
                   "catalogo la completerà o la annullerà, e lo dirà.")
            .arg(causeOf(s, program));
    case Status::Kind::CommitUnsettled:
        return QStringLiteral(
            "Un'operazione interrotta non è ancora stata completata: riaprire il catalogo per "
            "completarla.");
    case Status::Kind::RecoveryUnsettled:
        return QStringLiteral("Un'operazione interrotta non è ancora stata completata: %1").arg(causeOf(s, program));
    case Status::Kind::RecordMismatch:
        // Inside the recovery's notice, in brackets.
        return QStringLiteral("il file \"%1\" non corrisponde ai file che nomina").arg(path);
    }
    return {};
}

QString operation(const Journal::Operation& op)
{
    using Code = Journal::Operation::Code;
    const auto name = [](int cat) { return cat >= 0 && cat < kCategoryCount ? category(cat).name() : QString(); };
    // Inside the recovery's notice: "Un'operazione interrotta (%1)".
    switch (op.code) {
    case Code::None: return op.phrase;
    case Code::Add: return QStringLiteral("aggiunta di \"%1\" alla sezione %2").arg(op.subject, name(op.cat));
    case Code::Modify: return QStringLiteral("modifica di \"%1\" nella sezione %2").arg(op.subject, name(op.cat));
    case Code::Copy: return QStringLiteral("copia di \"%1\" nella sezione %2").arg(op.subject, name(op.cat));
    case Code::Move:
        return QStringLiteral("spostamento di \"%1\" da %2 a %3").arg(op.subject, name(op.cat), name(op.to));
    case Code::Remove: return QStringLiteral("rimozione di \"%1\" dalla sezione %2").arg(op.subject, name(op.cat));
    case Code::Import:
        return QStringLiteral("importazione di %1 da %2").arg(counted(op.count, "riga", "righe"), op.subject);
    case Code::Renumber: return QStringLiteral("rinumerazione delle etichette");
    }
    return {};
}

QString recovery(const Recovery& found)
{
    // Shown once after an open that found a commit record or temporary
    // files: in a box by the window program, on standard error by the
    // companion. The recovery's failure is worded the same for both.
    const QString named = operation(found.operation);
    const QString op = named.isEmpty() ? QStringLiteral("Un'operazione interrotta")
                                       : QStringLiteral("Un'operazione interrotta (%1)").arg(named);
    const QString cats = names(found.categories);
    const QString why = failure(found.failure, Program::Window);
    QStringList lines;
    switch (found.outcome) {
    case Recovery::Outcome::None: break;
    case Recovery::Outcome::Completed:
        lines << QStringLiteral(
                     "%1 è stata completata ora: le sezioni %2 hanno tutte il contenuto nuovo. Non va "
                     "ripetuta.")
                     .arg(op, cats);
        break;
    case Recovery::Outcome::Undone:
        lines << QStringLiteral("%1 è stata annullata: nessuna sezione è cambiata, la si può ripetere.").arg(op);
        break;
    case Recovery::Outcome::Pending:
        lines << QStringLiteral(
                     "%1 sulle sezioni %2 non si è potuta né completare né annullare (%3): quelle sezioni "
                     "possono avere in parte il contenuto vecchio e in parte il nuovo. Riaprire il catalogo "
                     "dove si può scrivere per completarla.")
                     .arg(op, cats, why);
        break;
    case Recovery::Outcome::Corrupt:
        lines << QStringLiteral(
                     "%1 sulle sezioni %2 non si può né completare né annullare (%3): quelle sezioni "
                     "possono avere in parte il contenuto vecchio e in parte il nuovo. Il file e i file "
                     "temporanei restano al loro posto e il catalogo non si può modificare finché non lo si "
                     "toglie, dopo aver controllato quelle sezioni.")
                     .arg(op, cats, why);
        break;
    }
    if (!found.leftovers.isEmpty()) {
        const QString size = found.leftoverBytes >= 1000000
                                 ? QStringLiteral("%1 MB").arg(double(found.leftoverBytes) / 1e6, 0, 'f', 1)
                                 : QStringLiteral("%1 byte").arg(found.leftoverBytes);
        const QString files = QStringLiteral("%1 (%2)").arg(found.leftovers.join(QStringLiteral(", ")), size);
        if (found.leftoversRemoved)
            lines << (found.outcome == Recovery::Outcome::None
                          ? QStringLiteral("Rimossi i file temporanei lasciati da un'operazione interrotta prima che "
                                           "cambiasse qualcosa: %1. Nessuna sezione è cambiata.")
                                .arg(files)
                          : QStringLiteral("Rimossi i file temporanei: %1.").arg(files));
        else
            lines << QStringLiteral("File temporanei lasciati da un'operazione interrotta, rimasti al loro posto: %1.")
                         .arg(files);
    }
    if (!found.unresolved() && !found.failure.isOk())
        lines << why;
    return lines.join(QLatin1Char('\n'));
}

QString searchReport(const SearchReport& report)
{
    // The search panel's report box (CR LF as it keeps them) and the
    // companion's search, on standard output.
    QString text;
    for (const Category& c : CategoryTable()) {
        const int matches = report.matches[static_cast<size_t>(c.panelIndex)];
        if (matches > 0)
            text += QLatin1Char(' ') + QString::number(matches) +
                    QStringLiteral(" elemento/i trovato/i nella sezione\r\n") + c.searchSection() +
                    QStringLiteral("\r\n");
    }
    return text.isEmpty() ? QStringLiteral("Nessun elemento trovato!") : text;
}

QString searchUnread(const SearchReport& report)
{
    // The search panel's failure box headline; the companion's search on
    // standard error, followed by why the first could not be read.
    if (report.unread.empty())
        return {};
    return report.unread.size() == 1
               ? QStringLiteral("La ricerca non ha potuto leggere la sezione %1: i suoi elementi non sono contati.")
                     .arg(names(report.unread))
               : QStringLiteral("La ricerca non ha potuto leggere le sezioni %1: i loro elementi non sono contati.")
                     .arg(names(report.unread));
}

QString overLimit(int cat, long long count)
{
    // The window, once, when a category holding too many entries is shown.
    return QStringLiteral(
               "La sezione %1 contiene %2 elementi, più dei %3 che Discario può gestire.\nSono mostrati "
               "tutti, ma non se ne possono aggiungere altri finché alcuni non vengono rimossi.")
        .arg(category(cat).name())
        .arg(count)
        .arg(kMaxRecords);
}

QString doneButUnconfirmed(const QString& done)
{
    // Both programs, after a write that landed whose flush failed; the
    // flush's own failure follows it (window: below; companion: after ": ").
    return QStringLiteral("%1, ma il disco non ha confermato il salvataggio").arg(done);
}

QString counted(long long n, const char* singular, const char* plural)
{
    return QString::number(n) + QLatin1Char(' ') + agreeing(n, singular, plural);
}

QString agreeing(long long n, const char* singular, const char* plural)
{
    return QString::fromUtf8(n == 1 ? singular : plural);
}

QString quoted(QStringView text)
{
    if (text.size() <= kQuotedChars)
        return QLatin1Char('"') + text.toString() + QLatin1Char('"');
    // Never cut a surrogate pair in two.
    qsizetype cut = kQuotedChars;
    if (text[cut - 1].isHighSurrogate())
        --cut;
    return QStringLiteral("\"%1…\" (%2)").arg(text.first(cut), counted(text.size(), "carattere", "caratteri"));
}

}  // namespace Wording
