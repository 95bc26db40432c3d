#pragma once
// One category's panel, Frame1(PanelIndex): the find row, the sorted title
// list and the read-only detail boxes of its form kind. Built from the
// category's row of the CategoryTable; the 17 panels differ in nothing else.
#include <QByteArray>
#include <QGroupBox>

class CategoryList;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TitleListModel;
struct Record;

class CategoryPanel : public QGroupBox {
    Q_OBJECT
public:
    CategoryPanel(int cat, QWidget* parent);

    int category() const { return cat_; }
    QLineEdit* findBox() const { return findBox_; }
    QPushButton* findButton() const { return findButton_; }
    QPushButton* resetButton() const { return resetButton_; }
    CategoryList* list() const { return list_; }
    TitleListModel* model() const { return model_; }

    // Detail boxes; vote, publisher and flag are null where the layout lacks them.
    QLineEdit* numberBox() const { return number_; }
    QLineEdit* voteBox() const { return vote_; }
    QLineEdit* publisherBox() const { return publisher_; }
    QPlainTextEdit* noteBox() const { return note_; }
    QCheckBox* flagBox() const { return flag_; }

    // The selected item's TitleField; empty when nothing is selected.
    QByteArray selectedTitle() const;
    bool hasSelection() const;
    // Shows a record's fields in the detail boxes.
    void showRecord(const Record& record);

signals:
    void listClicked();  // the selection changed, by mouse or keyboard
    void listDoubleClicked();

private:
    int cat_;
    QLineEdit* findBox_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* resetButton_ = nullptr;
    CategoryList* list_ = nullptr;
    TitleListModel* model_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* vote_ = nullptr;
    QLineEdit* publisher_ = nullptr;
    QPlainTextEdit* note_ = nullptr;
    QCheckBox* flag_ = nullptr;
};
