/*
 * Every failure is built by the four-argument failure(), which alone allocates the detail; the
 * accessors cope with its absence.
 */
#include "Status.h"

#include <cerrno>

Status Status::failure(Code code, Kind kind)
{
    return failure(code, kind, {}, Status());
}

Status Status::failure(Code code, Kind kind, Subjects subjects)
{
    return failure(code, kind, std::move(subjects), Status());
}

Status Status::failure(Code code, Kind kind, Subjects subjects, const Status& cause)
{
    Status s;
    s.code_ = code;
    s.kind_ = kind;
    s.detail_ = std::make_shared<const Detail>(Detail{std::move(subjects), cause});
    return s;
}

Status Status::system(Op op, const QString& path, int error)
{
    Code code = Code::IOError;
    // EFBIG and EDQUOT count as a full disk; unlisted errors stay IOError.
    if (error == ENOSPC || error == EFBIG || error == EDQUOT)
        code = Code::DiskFull;
    else if (error == ENOENT)
        code = Code::NotFound;
    else if (error == EACCES || error == EPERM || error == EROFS)
        code = Code::Denied;
    return failure(code, Kind::System, {.path = path, .error = error, .op = op});
}

const Status::Subjects& Status::subjects() const
{
    // Static, so the returned reference stays valid when there is no detail.
    static const Subjects none;
    return detail_ ? detail_->subjects : none;
}

const Status* Status::cause() const
{
    // An ok cause means none was given, so it reads as null.
    return detail_ && !detail_->cause.isOk() ? &detail_->cause : nullptr;
}
