#pragma once
// Find and Reset of a category panel: narrow the list to the titles that hold
// the find box's text, or show them all again. One procedure for all 17.
//
// Both work on the category whose panel is shown: Find reopens its file in
// slot 1, counts it again and refills the list from the file. A file that
// cannot be opened or read is reported and leaves the list as it was.
#include <QObject>

class Form1;

class FindCommand : public QObject {
    Q_OBJECT
public:
    explicit FindCommand(Form1* form);

    void find(int cat);
    void reset(int cat);

private:
    // The work of Find between disabling and enabling its button.
    void refill(int cat);

    Form1* form_;
};
