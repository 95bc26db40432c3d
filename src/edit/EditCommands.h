#pragma once
// The five editing commands of the button bar and the popup menu: add,
// modify, remove, copy and move. Each is one procedure for all 17 categories;
// it acts on the category of the selected tab and on its selected list item.
//
// The commands reach the window only through CommandWindow, and own the two
// dialogs they show: the entry dialog and the destination chooser.
//
// Data safety: a change is shown only once it is on disk. A failed write is
// reported and the category's file and list stay as they were; a move is one
// commit, so the entry is in its destination and gone from its source, or
// both files are as they were, even after a kill or a power cut.
#include "dialogs/UpdateForm.h"
#include "store/EntryInput.h"
#include "store/Status.h"

#include <QObject>
#include <functional>

class CommandWindow;
class MoveForm;
struct Category;

class EditCommands : public QObject {
    Q_OBJECT
public:
    // `window` must outlive the commands; it is usually their parent too.
    explicit EditCommands(CommandWindow* window, QObject* parent = nullptr);

    // The dialogs, created on first use as children of the window and
    // afterwards only hidden.
    UpdateForm* updateForm();
    MoveForm* moveForm();  // the destination chooser

public slots:
    void add();
    void modify();
    void remove();
    void copy();
    void move();

private:
    // The selected entry of the shown category read into its buffer; false
    // (the user told) when none is selected or it cannot be read.
    // *recordNumber is where the file holds it (normally the record its tag names).
    bool readSelected(int cat, QByteArray* titleField, long long* recordNumber);
    // False, the user told, when the catalogue (or with `fileToo` the
    // category's own file) is read-only: nothing may be written, so nothing
    // is asked.
    bool mayWrite(int cat, bool fileToo);
    bool confirm(const char* verb, const QByteArray& titleField);
    // After the entry dialog was shown (`answer` its answer): composes the
    // record from what was typed, and while it cannot be stored tells the
    // user why and shows the dialog again with what was typed. False when the
    // user cancels. `afterShowing` runs after every showing, cancelled or not.
    bool storableEntry(UpdateForm::Answer answer, const std::function<Composition(const EntryTexts&)>& compose,
                       const std::function<void(const EntryTexts&)>& afterShowing, Composition* out);
    void transferSelected(bool moving);
    // The chooser's answer for category `dest`: appends the TransferRecord to
    // it (file and list). False, the user told, when it could not; the
    // destination is then as it was. Either way slot 1 holds the shown
    // category's file again afterwards.
    bool appendTransfer(int dest);
    // The same for a move of the shown category's record `number`, whose
    // TitleField is `selected`: the append and the source's rewrite as one
    // commit. Into the shown category itself nothing is written.
    bool moveTransfer(int dest, const QByteArray& selected, long long number);
    // What both have in common: slot 1 on `dest`, counted; the transfer
    // composed in its buffer and handed to `write`; the list told of an entry
    // that landed; slot 1 back on the shown category; the user told
    // `unconfirmed` or `failed` with the reason, unless all went well.
    bool sendTransfer(int dest, const std::function<Status(const Record&)>& write, const QString& unconfirmed,
                      const QString& failed);
    void reopenShown();

    CommandWindow* window_;
    UpdateForm* updateForm_ = nullptr;
    MoveForm* moveForm_ = nullptr;
};
