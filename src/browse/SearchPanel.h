#pragma once
// The search across all categories: the panel fndfr that slides in over the
// tab strip and the category panels, its toggle, its slide timer Timer2 and
// the search that counts matching titles in every category file.
#include <QObject>

class Form1;
class QFrame;
class QTimer;
class QToolButton;

class SearchPanel : public QObject {
    Q_OBJECT
public:
    // Builds fndfr on the form's client area; `toggleButton` is fndfrbutt.
    SearchPanel(Form1* form, QToolButton* toggleButton);

    void toggle();   // Click of fndfrbutt
    void tick();     // Timer2
    void search();   // Click of fndabutt, or Enter in fndatxt1

    QFrame* frame() const { return fndfr_; }
    QTimer* timer() const { return timer2_; }

private:
    Form1* form_;
    QToolButton* toggle_;
    QFrame* fndfr_ = nullptr;
    QTimer* timer2_ = nullptr;
};
