#pragma once

namespace halvenmoor {

// SIGTERM turned from a sudden death into a request that the main thread
// answers. The handler only sets a flag and writes one byte to a pipe; the
// event loop watches the pipe's read end (see installTerminationHandler()).
namespace TerminationSignal {

// Replaces the default action of SIGTERM with the handler (without
// SA_RESTART, so a blocking call returns EINTR and can look at the flag).
// Call once, early in main(), before any thread starts. Idempotent.
void catchSignal();

// A SIGTERM has arrived since catchSignal().
bool requested();

// The read end of the pipe: readable once a SIGTERM has arrived; -1 before
// catchSignal(). Non-blocking and close-on-exec.
int readDescriptor();

} // namespace TerminationSignal

} // namespace halvenmoor
