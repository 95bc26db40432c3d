#pragma once
// Find and Reset of a category panel: narrow the list to the titles that hold
// the find box's text, or show them all again. One procedure for all 17.
#include <QObject>

class Form1;

class FindCommand : public QObject {
    Q_OBJECT
public:
    explicit FindCommand(Form1* form);

    void find(int cat);
    void reset(int cat);

private:
    Form1* form_;
};
