// The fsync wrapper behind FailingFsync.
#include "tests/io/FailingFsync.h"

#include <errno.h>

// Each fsync call checks the flag, then either fails with EIO or goes to the real function.
bool FailingFsync = false;

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd)
{
    if (FailingFsync) {
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}
