#pragma once
// Whole writes to a POSIX file descriptor, shared by the store's files and
// the companion's outputs.
#include <QtGlobal>

// Writes all n bytes to fd, at `offset` (pwrite) or, when offset is negative,
// at the descriptor's own position (write: pipes, terminals, devices).
// Interrupted calls are retried. Returns 0 when everything was written, else
// the errno of the failure (ENOSPC when the system wrote nothing and said no
// more).
int writeAll(int fd, const char* data, qint64 n, qint64 offset = -1);
