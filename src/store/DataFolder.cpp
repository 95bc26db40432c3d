/*
 * Finds the data folder by listing its parent, and judges whether a folder can hold one. The check
 * stops at the first obstacle: the folder's own kind, then, only when a data folder may have to be
 * made, the lack of both an existing one and the right to create it.
 */
#include "DataFolder.h"

#include <QStringList>

namespace DataFolder {

Status find(Env* env, const QString& folder, QString* name)
{
    name->clear();
    QStringList names;
    Status s = env->listDir(folder, &names);
    if (!s.isOk())
        return s;
    const QLatin1String wanted(kName);
    // Listing order does not matter to an exact match: from "Zibaldon", "zibaldon", "ZIBALDON" the
    // first is taken, the second replaces it and the third is passed over.
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0 && (name->isEmpty() || n == wanted))
            *name = n;
    return Status::ok();
}

Check check(Env* env, const QString& folder, bool toMake)
{
    Check c;
    c.folder = folder;
    switch (env->kind(folder)) {
    case Env::Kind::Missing:
        c.problem = Check::Problem::Missing;
        c.status = Status::failure(Status::Code::NotFound, Status::Kind::FolderMissing, {.path = folder});
        return c;
    case Env::Kind::File:
    case Env::Kind::Other:
        c.problem = Check::Problem::NotAFolder;
        c.status = Status::failure(Status::Code::Invalid, Status::Kind::NotAFolder, {.path = folder});
        return c;
    case Env::Kind::Directory: break;
    }
    if (!toMake)
        return c;
    // A folder that cannot be listed shows no data folder: then it must be
    // one that can be made.
    QString name;
    if (find(env, folder, &name).isOk() && !name.isEmpty())
        return c;
    const Status refusal = env->canCreateIn(folder);
    if (!refusal.isOk()) {
        c.problem = Check::Problem::CannotMake;
        // Keeps the errno of the refusal but names the folder the caller asked about.
        c.status = Status::failure(Status::Code::Denied, Status::Kind::CannotMakeCatalogue,
                                   {.path = folder, .error = refusal.error()});
    }
    return c;
}

}  // namespace DataFolder
