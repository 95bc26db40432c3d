#include "EditCommands.h"

#include "browse/Form1.h"

EditCommands::EditCommands(Form1* form) : QObject(form), form_(form) {}

void EditCommands::add() {}
void EditCommands::modify() {}
void EditCommands::remove() {}
void EditCommands::copy() {}
void EditCommands::move() {}
