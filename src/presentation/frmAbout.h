#pragma once
// The About box: the program's title and version and the maker's contact
// lines over a dark picture. Showing it hides the main window; its only way
// out, "Ritorna" (also Enter and Esc), hides it and shows the main window
// again. It is created once and afterwards only hidden.
#include <QDialog>
#include <QPointer>

class QFrame;
class QLabel;
class QPushButton;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` is hidden while the box is up; it becomes the box's parent
    // so the box stays out of the task bar and goes with the window.
    explicit frmAbout(QWidget* mainWindow);

    // The eight lines, each break the pair LF CR, no break after the last.
    static QString aboutText();

    // Hides the main window and shows the box, not modal.
    void showAbout();

    // How many times the text has been built (once, on the first showing).
    int textBuilds() const { return textBuilds_; }
    const QString& text() const { return text_; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitLabelFont(const QString& shown);

    QPointer<QWidget> mainWindow_;
    QPushButton* cmdOK;
    QFrame* Shape1;
    QLabel* Image1;
    QLabel* Label1;
    QString text_;
    int textBuilds_ = 0;
    bool centred_ = false;
};
