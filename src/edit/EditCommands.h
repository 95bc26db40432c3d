#pragma once
// The five editing commands of the button bar and the popup menu: add,
// modify, remove, copy and move. Each is one procedure for all 17 categories;
// it acts on the category of the selected tab and on its selected list item.
#include <QObject>

class Form1;

class EditCommands : public QObject {
    Q_OBJECT
public:
    explicit EditCommands(Form1* form);

    void add();
    void modify();
    void remove();
    void copy();
    void move();

private:
    Form1* form_;
};
