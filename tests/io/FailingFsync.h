// A switchable fault for the file tests: the io test executable is linked with
// -Wl,--wrap=fsync, so every fsync of the code under test comes through here.
#ifndef CORVALEN_TEST_FAILING_FSYNC_H
#define CORVALEN_TEST_FAILING_FSYNC_H

// While true, fsync fails with EIO and syncs nothing; otherwise it is the real one.
extern bool FailingFsync;

#endif
