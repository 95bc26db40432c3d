#pragma once
// The entry dialog of add and modify: five layouts, one per form kind.
#include <QDialog>

struct Modulo1;

class UpdateForm : public QDialog {
    Q_OBJECT
public:
    UpdateForm(Modulo1* state, QWidget* parent);

private:
    Modulo1* state_;
};
