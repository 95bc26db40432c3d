#include "UpdateForm.h"

#include "browse/Form1.h"

UpdateForm::UpdateForm(Modulo1* state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("UpdateForm"));
}

bool Form1::UpdateF(qint16, const QString&, const QString&, const QString&, const QString&, const QString&,
                    const QString&, const QString&, qint16)
{
    return false;
}
