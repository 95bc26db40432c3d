#pragma once
// The search across all categories: the panel fndfr that slides in over the
// tab strip and the category panels, its toggle, its slide timer Timer2 and
// the search that counts matching titles in every category file.
//
// The panel has four states: parked (left edge at 624 px, hidden, timer off),
// opening, in (left edge 0) and closing. Clicks of the toggle move parked to
// opening and in to closing; ticks of Timer2 move opening to in and closing to
// parked. A click while the panel moves changes nothing. The flags of the
// slide live in Modulo1 (PanelOpening, PanelClosing, ClosingDistance).
#include <QObject>
#include <QString>

class Form1;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;

class SearchPanel : public QObject {
    Q_OBJECT
public:
    // Builds fndfr on the form's client area; `toggleButton` is fndfrbutt.
    SearchPanel(Form1* form, QToolButton* toggleButton);

    void toggle();  // Click of fndfrbutt
    void tick();    // Timer2
    void search();  // Click of fndabutt, or Enter in fndatxt1

    QFrame* frame() const { return fndfr_; }
    QTimer* timer() const { return timer2_; }

    // The panel's left edge within the client area, held in whole twips.
    int leftTwips() const { return leftTwips_; }
    // fndfr's own visibility: true from the start of the slide in to the end
    // of the slide out, whether or not the window is on screen.
    bool panelVisible() const;
    // The last report exactly as built, CR LF line ends included; fndatxt2
    // shows it with ordinary line breaks.
    QString report() const { return report_; }

private:
    void buildChildren();
    void placePanel();
    void setEditingButtonsEnabled(bool enabled);
    void sendTab();

    Form1* form_;
    QToolButton* toggle_;
    QFrame* fndfr_ = nullptr;
    QTimer* timer2_ = nullptr;
    QLineEdit* fndatxt1_ = nullptr;
    QPushButton* fndabutt_ = nullptr;
    QPlainTextEdit* fndatxt2_ = nullptr;
    QLabel* rightIco_ = nullptr;
    QLabel* leftIco_ = nullptr;
    int leftTwips_ = 0;
    QString report_;
};
