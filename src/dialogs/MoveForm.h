#pragma once
// The destination chooser of copy and move: 17 category buttons and "Annulla".
//
// Contract with the commands: the caller fills the TransferRecord and calls
// choose(). A category button appends the transfer to that category (file and
// list) and ends the showing; "Annulla", Esc and any close by the window
// system clear the TransferRecord and end it. Whichever way it ends, all files
// have been closed and slot 1 holds the shown category's file again, and the
// TransferRecord title is not blank exactly when an entry was appended.
// A failed append is reported and leaves the chooser open, so the user can
// pick another category or cancel; the destination then is as it was.
//
// Created once, afterwards only hidden, like every dialog of the program.
#include <QDialog>
#include <array>

class Form1;
class QLabel;
class QPushButton;

class MoveForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCancel = 0;   // mcbutt(0), "Annulla"

    explicit MoveForm(Form1* form);

    // Shows the chooser modally with `caption` and waits. Returns the category
    // (PanelIndex) the entry was appended to, or -1 when cancelled.
    int choose(const QString& caption);

    // The Click of mcbutt(index): 1-17 a category by TabNumber, 0 "Annulla".
    void mcbutt_Click(int index);

    QPushButton* mcbutt(int index) const { return buttons_[static_cast<size_t>(index)]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void cancel();
    void reopenShown();
    void finish();

    Form1* form_;
    std::array<QPushButton*, 18> buttons_{};
    bool pending_ = false;   // a choice is awaited
    int chosen_ = -1;
};
