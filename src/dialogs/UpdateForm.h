#pragma once
// The entry dialog of add and modify: five layouts, one per form kind, each a
// frame frup(k) whose members are built by one procedure from a table of
// places. UpdateF fills a layout, shows it and answers with what the user
// left in its boxes, which keep it after the dialog is hidden.
//
// The dialog is created once and afterwards only hidden, so every box keeps
// what was last typed in it. Its typing aids share a small focus memory in
// Modulo1 (LastFocusKind, LastFocusIndex) that tells the case buttons and the
// drag bar which box the user was working in.
#include "store/CategoryTable.h"
#include "store/EntryInput.h"
#include "store/RecordFormat.h"

#include <QDialog>
#include <array>
#include <vector>

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
struct Modulo1;

// The character code a text box's KeyPress handler is given for a key, in one
// place for the whole dialog: Ctrl with "+" (the "+" key of an Italian
// keyboard, "]" or "=" on a US one) is 29, Ctrl with "-" is 31, Ctrl with a
// letter is its control code (Ctrl+N 14), Backspace 8, Enter 13; any other key
// gives the code of the character it types, or 0 when it types none.
int keyPressCode(const QKeyEvent* event);

class UpdateForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kLayoutCount = ::kLayoutCount;

    // What LastFocusKind holds.
    enum FocusKind : qint16 { TitleBox = 0, PublisherBox = 1, NoteBox = 2, NumberBox = 3, VoteBox = 4, CheckBox = 5 };

    // Notes longer than this are cut when stored; the counter turns red past it.
    static constexpr int kNoteLimit = kNoteWidth;

    UpdateForm(Modulo1* state, QWidget* parent);

    // The members of layout k; null where the layout has none (or k is not 0-4).
    QGroupBox* frup(int k) const;
    QLineEdit* txtuptitle(int k) const;
    QLineEdit* txtupnumb(int k) const;
    QLabel* labupnumb(int k) const;
    QLineEdit* txtupvoto(int k) const;
    QLineEdit* txtupcasa(int k) const;
    QPlainTextEdit* txtupnote(int k) const;  // plain LF line breaks
    QCheckBox* chkup(int k) const;
    QLabel* LABELCOUNT(int k) const;

    QWidget* MoveUpFormPicture() const { return moveBar_; }
    QWidget* MaiuscButt() const { return maiusc_; }
    QWidget* MinuscButt() const { return minusc_; }
    QPushButton* okupdatebutt() const { return ok_; }
    QPushButton* CancelUpdateButt() const { return cancel_; }
    // False when plain push buttons stand in for the quiet buttons.
    bool hasQuietButtons() const { return quietButtons_; }

    // Why the dialog is shown: to add an entry or to modify one.
    enum class Purpose { Add, Modify };

    // What a command offers in the dialog, named as UpdateF's parameters
    // have always been; what is left out starts empty (or cleared). Every
    // member has an initialiser, so a designated initialiser may leave any
    // of them out without a warning.
    struct Offer {
        qint16 TipoForm = 0;    // the layout, 0-4
        QString TitoloFrame{};  // the heading, caption of frup(k)
        QString TitleUp{};
        QString NumbUp{};   // shown without the blanks around it
        QString NumbTUp{};  // caption of labupnumb(k)
        QString VotoUp{};   // layouts 0 and 2; shown without the blanks around it
        QString CasaUp{};   // layouts 0, 1 and 2
        QString NoteUp{};   // stored line breaks
        qint16 ChkUpF = 0;  // layouts 0 and 3: the stored flag, read by flagTicksEntryBox()
        // The category whose entry is added or modified; its row says
        // whether the note's number shortcut is on while modifying.
        CategoryIndex category = kReview;  // as TipoForm 0 is its layout
        Purpose purpose = Purpose::Add;
    };
    // How the user left the dialog: "O&K" or not, and what the boxes of the
    // layout hold.
    struct Answer {
        bool accepted = false;
        EntryTexts typed;
    };

    // The entry dialog as the commands open it: shows layout TipoForm filled
    // from the offer and answers once one of the two buttons has hidden it.
    Answer UpdateF(const Offer& offer);

    // Shows layout k modally, centred on the screen, and returns DialogAccepted
    // once one of the two buttons has hidden the dialog. The boxes are shown as
    // they are: filling them is the caller's business.
    bool showLayout(qint16 k);
    // Shows the layout in use (CurrentFormKind) again with what it holds, so the
    // user can correct what could not be stored.
    Answer reshow();
    // What the boxes of layout k hold now.
    EntryTexts typedIn(int k) const;

    // The message that tells the user why what the layout in use holds cannot
    // be stored, naming each box by its label.
    QString problemsMessage(const std::vector<EntryProblem>& problems) const;

    // The notice about missing quiet buttons is given once per run; tests
    // that need to see it again start over with this.
    static void forgetMissingButtonsNotice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Esc and every other way of closing the dialog act as "&Annulla".
    void reject() override;

private:
    // The members of one layout's frame frup(k); null where it has none.
    struct LayoutMembers {
        QGroupBox* frame = nullptr;
        QLineEdit* title = nullptr;
        QCheckBox* check = nullptr;
        QLabel* numberLabel = nullptr;
        QLineEdit* number = nullptr;
        QLineEdit* vote = nullptr;
        QLineEdit* publisher = nullptr;
        QPlainTextEdit* note = nullptr;
        QLabel* counter = nullptr;
    };
    // A text box's kind and layout, for the handlers they share.
    struct Box {
        qint16 kind;
        qint16 layout;
        QWidget* widget;
    };

    void buildLayout(int k);
    QWidget* makeCaseButton(const QString& name, const QString& caption, int top, QString* missing);
    void watch(QWidget* box, FocusKind kind, int k);
    const LayoutMembers* members(int k) const;  // null unless k is 0-4
    const Box* boxOf(QObject* watched) const;

    void okupdatebutt_Click();
    void CancelUpdateButt_Click();
    void MaiuscButt_Click();
    void MinuscButt_Click();
    void changeCase(bool upper);

    void gotFocus(const Box& box);
    void remember(qint16 kind, qint16 layout);
    QWidget* rememberedControl() const;
    void restoreFocus();

    // KeyPress of a text box; may set `code` to 0 to cancel the key.
    void keyPress(const Box& box, int& code);
    bool numberShortcutOn() const;
    void InsertLastNumber(int& code);
    void noteChanged(int k);
    void voteChanged(int k);

    Modulo1* state_;
    std::array<LayoutMembers, kLayoutCount> members_{};
    std::vector<Box> boxes_;
    QWidget* moveBar_ = nullptr;
    QWidget* maiusc_ = nullptr;
    QWidget* minusc_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool quietButtons_ = false;
    // What the last UpdateF was for; reshow() shows the same again.
    CategoryIndex offeredCategory_ = kReview;
    Purpose offeredPurpose_ = Purpose::Add;
    // The box whose focus came from a mouse press still to be delivered; that
    // press is swallowed so it does not undo the selection made on focus.
    QWidget* focusedByPress_ = nullptr;
};
