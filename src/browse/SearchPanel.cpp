#include "SearchPanel.h"

#include "Form1.h"

#include <QFrame>
#include <QTimer>
#include <QToolButton>

SearchPanel::SearchPanel(Form1* form, QToolButton* toggleButton)
    : QObject(form), form_(form), toggle_(toggleButton)
{
    fndfr_ = new QFrame(form->client());
    fndfr_->setObjectName(QStringLiteral("fndfr"));
    fndfr_->hide();
    timer2_ = new QTimer(this);
    timer2_->setObjectName(QStringLiteral("Timer2"));
}

void SearchPanel::toggle() {}
void SearchPanel::tick() {}
void SearchPanel::search() {}
