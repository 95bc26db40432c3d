#pragma once
// Where a catalogue lives: its data folder "zibaldon", inside a folder the
// user names (the current one unless told otherwise). What a folder is fit
// for is decided here, once; the window program and the companion both word
// the answer through the wording module.
#include "Env.h"
#include "Status.h"

#include <QString>

namespace DataFolder {

// The data folder's name, as the catalogue makes it.
inline constexpr char kName[] = "zibaldon";

// The data folder's name in `folder` as it is on disk: kName in any letter
// case, that exact spelling first; empty when nothing there has it. Fails as
// listing the folder fails.
Status find(Env* env, const QString& folder, QString* name);

// What keeps a folder from holding a catalogue.
struct Check {
    enum class Problem {
        None,
        Missing,     // nothing has the folder's name
        NotAFolder,  // a file, a device or a symbolic link that leads nowhere has it
        CannotMake,  // no data folder is in it, and this process may not make one there
    };
    Problem problem = Problem::None;
    QString folder;  // the folder the problem is about, as given
    // The problem as a failure about `folder`: FolderMissing, NotAFolder, or
    // CannotMakeCatalogue with the system's errno; ok for None.
    Status status;
};

// Looks at `folder` without changing anything. With `toMake`, a folder
// without a data folder must also let this process make one; a data folder
// already there, whatever it is and whatever its rights, is the catalogue's
// to open (and to report on).
Check check(Env* env, const QString& folder, bool toMake);

}  // namespace DataFolder
