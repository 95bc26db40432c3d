/*
 * Shows messages and dialogs, or hands them to an installed handler instead. message() and exec()
 * each look for their handler at every call, and only without one does a real window run its own
 * event loop.
 */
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
    // Pairs go before lone CRs: replacing CR first would turn one CR LF into two line breaks.
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

std::unique_ptr<QMessageBox> messageBox(QWidget* parent, Icon icon, const QString& title, const QString& text,
                                        Buttons buttons)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(title);
    CaptionBar::install(box.get());
    // Without this Qt guesses the format, and text that looks like markup would be rendered
    // instead of shown literally.
    box->setTextFormat(Qt::PlainText);
    box->setText(forScreen(text));
    switch (icon) {
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    case Icon::Critical: box->setIcon(QMessageBox::Critical); break;
    }
    if (buttons == Buttons::YesNo) {
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
    } else {
        box->setStandardButtons(QMessageBox::Ok);
    }
    return box;
}

Answer message(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    // The handler gets the text as composed, before forScreen() changes its line breaks.
    if (messageHandler())
        return messageHandler()(Message{icon, title, text, buttons});

    const std::unique_ptr<QMessageBox> box = messageBox(parent, icon, title, text, buttons);
    const int answer = box->exec();
    // Whatever ends the box other than Yes counts as No.
    if (buttons == Buttons::YesNo)
        return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
    return Answer::Ok;
}

void exec(QDialog* dialog)
{
    if (dialogHandler()) {
        dialog->setModal(true);
        dialogHandler()(dialog);
        // Callers rely on the dialog being hidden on return, as after a real exec().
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
