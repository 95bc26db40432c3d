#include "FindCommand.h"

#include "Form1.h"

FindCommand::FindCommand(Form1* form) : QObject(form), form_(form) {}

void FindCommand::find(int) {}
void FindCommand::reset(int) {}
