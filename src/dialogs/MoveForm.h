#pragma once
// The destination chooser of copy and move: 17 category buttons and "Annulla".
//
// It only shows and answers: the caller says, through the callback given to
// choose(), what picking a category does. A category button whose callback
// succeeds ends the showing with that category; one whose callback fails
// leaves the chooser open, so the user can pick another category or cancel.
// "Annulla", Esc and any close by the window system end it with no category.
//
// Created once, afterwards only hidden, like every dialog of the program.
#include "store/CategoryTable.h"

#include <QDialog>
#include <array>
#include <functional>

class QLabel;
class QPushButton;

class MoveForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCancel = 0;  // mcbutt(0), "Annulla"

    explicit MoveForm(QWidget* parent);

    // Called with the PanelIndex of a picked category; true when the pick
    // took effect and the chooser may close.
    using Pick = std::function<bool(int cat)>;

    // Shows the chooser modally with `caption` and waits. Returns the category
    // (PanelIndex) whose pick succeeded, or -1 when cancelled.
    int choose(const QString& caption, const Pick& pick);

    // The Click of mcbutt(index): 1-17 a category by TabNumber, 0 "Annulla".
    void mcbutt_Click(int index);

    QPushButton* mcbutt(int index) const { return buttons_[static_cast<size_t>(index)]; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void cancel();
    void finish();

    Pick pick_;
    std::array<QPushButton*, kCategoryCount + 1> buttons_{};  // "Annulla", then by TabNumber
    bool pending_ = false;                                    // a choice is awaited
    int chosen_ = -1;
};
