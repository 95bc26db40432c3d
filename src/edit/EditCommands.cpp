#include "EditCommands.h"

#include "CommandWindow.h"
#include "Transfer.h"
#include "dialogs/Modal.h"
#include "dialogs/MoveForm.h"
#include "dialogs/UpdateForm.h"
#include "wording/Wording.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const QString kNoSelection = QStringLiteral("Selezionare prima un titolo!");

// Whether a write's result means it is in the files: done, or done without
// the disk's confirmation.
bool landed(const Status& s)
{
    return s.isOk() || s.code() == Status::Code::Unconfirmed;
}

QString said(const Status& s)
{
    return Wording::failure(s, Wording::Program::Window);
}

// The headline of a write that landed, its flush not confirmed.
QString unconfirmed(const QString& done)
{
    return Wording::doneButUnconfirmed(done) + QLatin1Char('.');
}

// What a text shows as once put in a box of the entry dialog: boxes may drop
// or convert some characters (a NUL, a lone CR), and a box left untouched
// must still count as unchanged.
QString asLineShows(const QString& text)
{
    QLineEdit box;
    box.setText(text);
    return box.text();
}

QString asNoteShows(const QString& text)
{
    QPlainTextEdit box;
    box.setPlainText(text);
    return box.toPlainText();
}

}  // namespace

EditCommands::EditCommands(CommandWindow* window, QObject* parent) : QObject(parent), window_(window) {}

UpdateForm* EditCommands::updateForm()
{
    if (!updateForm_)
        updateForm_ = new UpdateForm(&window_->state(), window_->dialogParent());
    return updateForm_;
}

MoveForm* EditCommands::moveForm()
{
    if (!moveForm_)
        moveForm_ = new MoveForm(window_->dialogParent());
    return moveForm_;
}

bool EditCommands::readSelected(int cat, QByteArray* titleField, long long* recordNumber)
{
    const QByteArray selected = window_->selectedTitle(cat);
    if (selected.isEmpty()) {
        Modal::message(window_->dialogParent(), Modal::Icon::Exclamation, Modal::kErrorTitle, kNoSelection);
        return false;
    }
    Catalogue& store = window_->catalogue();
    Record& buffer = store.buffer(cat);
    // The item stands for the record that holds its TitleField: the one its tag
    // names, or, in a file whose tags lost step with their positions, the first.
    Status s = store.locate(Catalogue::kShownSlot, selected, recordNumber);
    if (s.code() == Status::Code::NotFound)
        s = Status::failure(Status::Code::NotFound, Status::Kind::SelectionGone);
    if (s.isOk())
        s = store.ReadRecord(Catalogue::kShownSlot, *recordNumber, &buffer);
    if (!s.isOk()) {
        window_->reportFailure(QStringLiteral("Impossibile leggere l'elemento \"%1\".").arg(DisplayTitle(selected)), s);
        window_->FillList(cat);
        return false;
    }
    *titleField = selected;
    return true;
}

bool EditCommands::mayWrite(int cat, bool fileToo)
{
    const Catalogue& store = window_->catalogue();
    if (!store.readOnly() && (!fileToo || store.writable(cat)))
        return true;
    Modal::message(window_->dialogParent(), Modal::Icon::Exclamation, Modal::kTitle,
                   said(store.refuseWrite(store.readOnly() ? -1 : cat)));
    return false;
}

bool EditCommands::confirm(const char* verb, const QByteArray& titleField)
{
    // The break is LF then CR, as every confirmation of the program has it.
    const QString text = QLatin1String(verb) + QStringLiteral("\n\r") + DisplayTitle(titleField) + QStringLiteral(" ?");
    return Modal::message(window_->dialogParent(), Modal::Icon::Question, Modal::kTitle, text, Modal::Buttons::YesNo) ==
           Modal::Answer::Yes;
}

bool EditCommands::storableEntry(UpdateForm::Answer answer,
                                 const std::function<Composition(const EntryTexts&)>& compose,
                                 const std::function<void(const EntryTexts&)>& afterShowing, Composition* out)
{
    for (;;) {
        if (afterShowing)
            afterShowing(answer.typed);
        if (!answer.accepted)
            return false;
        *out = compose(answer.typed);
        if (out->ok())
            return true;
        Modal::message(window_->dialogParent(), Modal::Icon::Exclamation, Modal::kTitle,
                       updateForm()->problemsMessage(out->problems));
        answer = updateForm()->reshow();
    }
}

void EditCommands::add()
{
    const int cat = window_->shownCategory();
    const Category& c = category(cat);
    Catalogue& store = window_->catalogue();
    Modulo1& state = window_->state();

    // Refused before any typing: the file cannot be written, or could not be
    // opened at all (a folder or a pipe in its place), or the new record could
    // not be numbered.
    if (!mayWrite(cat, true))
        return;
    if (store.slotCategory(Catalogue::kShownSlot) != cat) {
        Status s = store.openAndCount(cat, Catalogue::kShownSlot);
        if (!s.isOk()) {
            window_->reportFailure(
                QStringLiteral("Impossibile aprire la sezione %1: non vi si può aggiungere nulla.").arg(c.name()), s);
            return;
        }
        if (!mayWrite(cat, true))
            return;
    }
    if (store.full(cat)) {
        Modal::message(window_->dialogParent(), Modal::Icon::Exclamation, Modal::kTitle, said(store.refuseFull(cat)));
        return;
    }

    state.CurrentFormKind = static_cast<qint16>(c.formKind);
    const UpdateForm::Answer answer = updateForm()->UpdateF({.TipoForm = state.CurrentFormKind,
                                                             .TitoloFrame = QString::fromUtf8(c.addHeading),
                                                             .NumbUp = state.LastNumber,
                                                             .NumbTUp = QString::fromUtf8(c.numberLabel),
                                                             .category = static_cast<CategoryIndex>(cat),
                                                             .purpose = UpdateForm::Purpose::Add});
    Composition entry;
    const bool storable = storableEntry(
        answer,
        [&](const EntryTexts& typed) { return composeEntry(c.layout, typed, TagBuffer(store.RecordCount(cat))); },
        [&](const EntryTexts& typed) { state.LastNumber = typed.number; }, &entry);
    if (!storable)
        return;

    Record& buffer = store.buffer(cat);
    buffer = entry.record;
    const QString title = DisplayTitle(buffer.title);
    const Status s = store.AppendRecord(cat, buffer,
                                        {.code = Catalogue::Operation::Code::Add, .cat = cat, .subject = title});
    if (!s.isOk() && !landed(s)) {
        window_->reportFailure(QStringLiteral("Impossibile aggiungere \"%1\" alla sezione %2: nulla è stato salvato.")
                                   .arg(title, c.name()),
                               s);
        return;
    }
    window_->addTitle(cat, buffer.title);
    if (!s.isOk())
        window_->reportFailure(
            unconfirmed(QStringLiteral("\"%1\" è stato aggiunto alla sezione %2").arg(title, c.name())), s);
}

void EditCommands::modify()
{
    const int cat = window_->shownCategory();
    const Category& c = category(cat);
    const LayoutInfo& li = c.info();
    Catalogue& store = window_->catalogue();
    Modulo1& state = window_->state();

    QByteArray selected;
    long long number = 0;
    if (!mayWrite(cat, true) || !readSelected(cat, &selected, &number))
        return;
    const Record stored = store.buffer(cat);
    if (!confirm("Modificare", stored.title))
        return;

    // The entry keeps its place and its tag: the one of the selected item.
    const QByteArray tag = selected.right(kTagWidth);
    EntryTexts offered;
    offered.title = DisplayTitle(stored.title);
    offered.number = QString::fromLatin1(NumberText(stored.number));
    if (li.hasVote())
        offered.vote = QString::fromLatin1(NumberText(stored.vote));
    if (li.hasPublisher())
        offered.publisher = trimmedText(stored.publisher);
    // The dialog turns the stored line breaks into the box's own.
    const QString noteUp = trimmedText(stored.note);
    offered.note = noteForDisplay(noteUp);
    const qint16 flag = li.hasFlag() ? stored.flag : qint16(0);
    offered.flag = flagTicksEntryBox(flag);

    state.CurrentFormKind = static_cast<qint16>(c.formKind);
    const UpdateForm::Answer answer = updateForm()->UpdateF({.TipoForm = state.CurrentFormKind,
                                                             .TitoloFrame = QString::fromUtf8(c.modifyHeading),
                                                             .TitleUp = offered.title,
                                                             .NumbUp = offered.number,
                                                             .NumbTUp = QString::fromUtf8(c.modifyNumberLabel),
                                                             .VotoUp = offered.vote,
                                                             .CasaUp = offered.publisher,
                                                             .NoteUp = noteUp,
                                                             .ChkUpF = flag,
                                                             .category = static_cast<CategoryIndex>(cat),
                                                             .purpose = UpdateForm::Purpose::Modify});

    // Fields left as offered keep their stored bytes: modify changes only
    // what the user edited.
    const QString titleShown = asLineShows(offered.title);
    const QString publisherShown = asLineShows(offered.publisher);
    const QString noteShown = asNoteShows(offered.note);
    auto compose = [&](const EntryTexts& typed) {
        KeptFields kept;
        kept.title = typed.title == offered.title || typed.title == titleShown;
        kept.publisher = typed.publisher == offered.publisher || typed.publisher == publisherShown;
        kept.note = typed.note == offered.note || typed.note == noteShown;
        kept.flag = typed.flag == offered.flag;
        return composeEntry(c.layout, typed, tag, &stored, kept);
    };
    Composition entry;
    if (!storableEntry(answer, compose, {}, &entry))
        return;

    Record& buffer = store.buffer(cat);
    buffer = entry.record;
    const QString title = DisplayTitle(stored.title);
    const Status s = store.WriteRecord(Catalogue::kShownSlot, number, buffer,
                                       {.code = Catalogue::Operation::Code::Modify, .cat = cat, .subject = title});
    if (!s.isOk() && !landed(s))
        buffer = stored;
    if (!s.isOk())
        window_->reportFailure(landed(s)
                                   ? unconfirmed(QStringLiteral("Le modifiche a \"%1\" sono state salvate").arg(title))
                                   : QStringLiteral("Impossibile salvare le modifiche a \"%1\".").arg(title),
                               s);
    // The store undoes a failed write when it can; the list shows whatever
    // the file holds now.
    window_->FillList(cat);
}

void EditCommands::remove()
{
    const int cat = window_->shownCategory();
    Catalogue& store = window_->catalogue();
    QByteArray selected;
    long long number = 0;
    if (!mayWrite(cat, true) || !readSelected(cat, &selected, &number))
        return;
    if (!confirm("Rimuovere", store.buffer(cat).title))
        return;
    const long long before = store.fileRecords(cat);
    const Status s = store.CompactCategory(
        cat, selected, number,
        {.code = Catalogue::Operation::Code::Remove, .cat = cat, .subject = DisplayTitle(selected)});
    // The rewrite replaces the file in one step: either the entry is gone or
    // the category is as it was. Say which.
    if (!s.isOk() && store.fileRecords(cat) < before)
        window_->reportFailure(unconfirmed(QStringLiteral("\"%1\" è stato rimosso").arg(DisplayTitle(selected))), s);
    else if (!s.isOk())
        window_->reportFailure(QStringLiteral("Impossibile rimuovere \"%1\": la sezione %2 resta com'era.")
                                   .arg(DisplayTitle(selected), category(cat).name()),
                               s);
    window_->FillList(cat);
}

void EditCommands::copy()
{
    transferSelected(false);
}

void EditCommands::move()
{
    transferSelected(true);
}

void EditCommands::transferSelected(bool moving)
{
    const int cat = window_->shownCategory();
    Catalogue& store = window_->catalogue();
    QByteArray selected;
    long long number = 0;
    // A copy may come from a file that is read-only; a move takes its entry away.
    if (!mayWrite(cat, moving) || !readSelected(cat, &selected, &number))
        return;
    const Record& buffer = store.buffer(cat);
    if (!confirm(moving ? "Spostare" : "Copiare", buffer.title))
        return;

    store.transfer() = transferOf(category(cat).layout, buffer);
    const QString caption = (moving ? QStringLiteral("Spostamento di ") : QStringLiteral("Copia di ")) +
                            DisplayTitle(store.transfer().title);
    const int dest = moveForm()->choose(
        caption, [&](int d) { return moving ? moveTransfer(d, selected, number) : appendTransfer(d); });
    if (dest < 0) {
        // No destination, whichever way the chooser went: nothing travels.
        store.transfer().clear();
        reopenShown();
    }
    if (moving && dest >= 0)
        window_->FillList(cat);
}

bool EditCommands::appendTransfer(int dest)
{
    Catalogue& store = window_->catalogue();
    // Nothing to append: the chooser stays until "Annulla".
    if (isBlankTransfer(store.transfer()))
        return false;
    const Category& c = category(dest);
    const QString title = DisplayTitle(store.transfer().title);
    return sendTransfer(
        dest,
        [&](const Record& entry) {
            return store.AppendRecord(dest, entry,
                                      {.code = Catalogue::Operation::Code::Copy, .cat = dest, .subject = title});
        },
        unconfirmed(QStringLiteral("\"%1\" è stato copiato nella sezione %2").arg(title, c.name())),
        QStringLiteral("Impossibile aggiungere \"%1\" alla sezione %2: la sezione resta com'era.")
            .arg(title, c.name()));
}

bool EditCommands::moveTransfer(int dest, const QByteArray& selected, long long number)
{
    Catalogue& store = window_->catalogue();
    if (isBlankTransfer(store.transfer()))
        return false;
    const int cat = window_->shownCategory();
    // Into its own category the entry stays where it is: nothing is written.
    if (dest == cat)
        return true;
    const Category &from = category(cat), &to = category(dest);
    const QString title = DisplayTitle(store.transfer().title);
    // One commit: the entry left its source and is in its destination, or
    // neither file changed.
    return sendTransfer(
        dest,
        [&](const Record& entry) {
            return store.MoveRecord(
                cat, selected, number, dest, entry,
                {.code = Catalogue::Operation::Code::Move, .cat = cat, .to = dest, .subject = title});
        },
        unconfirmed(QStringLiteral("\"%1\" è stato spostato da %2 a %3").arg(title, from.name(), to.name())),
        QStringLiteral("Impossibile spostare \"%1\" nella sezione %2: nulla è cambiato.").arg(title, to.name()));
}

bool EditCommands::sendTransfer(int dest, const std::function<Status(const Record&)>& write, const QString& unconfirmed,
                                const QString& failed)
{
    Catalogue& store = window_->catalogue();
    store.CloseAllFiles();
    // Counted before every append: a category not shown since start holds 0.
    Status s = store.openAndCount(dest, Catalogue::kShownSlot);
    Record& buffer = store.buffer(dest);
    if (s.isOk()) {
        buffer = appendedFrom(category(dest).layout, store.transfer(), store.RecordCount(dest));
        s = write(buffer);
    }
    if (landed(s))
        window_->addTitle(dest, buffer.title);
    reopenShown();
    if (!s.isOk())
        window_->reportFailure(landed(s) ? unconfirmed : failed, s);
    return landed(s);
}

void EditCommands::reopenShown()
{
    Catalogue& store = window_->catalogue();
    const int shown = window_->shownCategory();
    store.CloseAllFiles();
    Status s = store.openAndCount(shown, Catalogue::kShownSlot);
    if (!s.isOk())
        window_->reportFailure(QStringLiteral("Impossibile riaprire la sezione %1.").arg(category(shown).name()), s);
}
