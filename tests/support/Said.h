#pragma once
// What a failure or a recovery tells the user, for a test's failure
// message: tests decide by kinds and subjects, and print the words only to
// show what happened.
#include "wording/Wording.h"

#include <string>

inline std::string said(const Status& s)
{
    return Wording::failure(s, Wording::Program::Window).toStdString();
}

inline std::string said(const Recovery& r)
{
    return Wording::recovery(r).toStdString();
}
