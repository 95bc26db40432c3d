#pragma once
// The one way the program shows a message box or runs a modal dialog.
//
// Everything goes through here so a headless test can answer: install a
// handler and no window waits for a human. Without a handler, a real
// QMessageBox or QDialog::exec() is used.
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QMessageBox;
class QWidget;

namespace Modal {

enum class Icon { Information, Exclamation, Question, Critical };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

struct Message {
    Icon icon;
    QString title;
    QString text;  // exactly as composed, line breaks and all
    Buttons buttons;
};

// Shows a message box. The text keeps its LF CR / CR LF pairs for the record;
// on screen each pair is one line break.
Answer message(QWidget* parent, Icon icon, const QString& title, const QString& text, Buttons buttons = Buttons::Ok);

// The box message() shows when no handler answers, built but not shown.
std::unique_ptr<QMessageBox> messageBox(QWidget* parent, Icon icon, const QString& title, const QString& text,
                                        Buttons buttons = Buttons::Ok);

// Runs a dialog modally and returns when it is hidden.
void exec(QDialog* dialog);

// Test hooks. A handler stays until replaced; pass {} to remove it.
using MessageHandler = std::function<Answer(const Message&)>;
using DialogHandler = std::function<void(QDialog*)>;  // must hide the dialog
void setMessageHandler(MessageHandler handler);
void setDialogHandler(DialogHandler handler);

// The common texts.
inline const QString kTitle = QStringLiteral("Discario");
inline const QString kErrorTitle = QStringLiteral("Discario error");

}  // namespace Modal
