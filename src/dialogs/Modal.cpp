#include "Modal.h"

#include "presentation/CaptionBar.h"

#include <QDialog>
#include <QMessageBox>

namespace Modal {

namespace {
MessageHandler& messageHandler()
{
    static MessageHandler h;
    return h;
}
DialogHandler& dialogHandler()
{
    static DialogHandler h;
    return h;
}

QString forScreen(QString text)
{
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

Answer message(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    if (messageHandler())
        return messageHandler()(Message{icon, title, text, buttons});

    QMessageBox box(parent);
    box.setWindowTitle(title);
    CaptionBar::install(&box);
    box.setTextFormat(Qt::PlainText);
    box.setText(forScreen(text));
    switch (icon) {
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    }
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

void exec(QDialog* dialog)
{
    if (dialogHandler()) {
        dialog->setModal(true);
        dialogHandler()(dialog);
        dialog->hide();
        return;
    }
    dialog->exec();
}

void setMessageHandler(MessageHandler handler)
{
    messageHandler() = std::move(handler);
}

void setDialogHandler(DialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

}  // namespace Modal
