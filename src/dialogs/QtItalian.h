#pragma once
// Qt's own texts in Italian, like the rest of the program: the standard
// buttons of message boxes ("Sì", "No", "Annulla"), the text boxes' context
// menus and the like. The translations are the ones Qt installs beside itself.

// Loads them for the whole application, whatever the user's language; call it
// once a QCoreApplication exists. False, and Qt's English kept, when they are
// not installed.
bool installQtItalian();
