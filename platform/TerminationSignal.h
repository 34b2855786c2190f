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

// Until the event loop answers SIGTERM (answerOnEventLoop()), the app is
// starting: its stores load and its services come up on the main thread,
// where nothing would look at the request for as long as that takes. From
// this call on, a SIGTERM ends the process at once, with exit status 0, as
// the request would have; one that came before it ends the process here.
// Nothing the start does needs a cleaner end: every file is replaced in one
// step, and what a killed write leaves is cleared at the next start.
void endAtOnceWhileStarting();

// The event loop watches readDescriptor() now: SIGTERM is a request again.
void answerOnEventLoop();

// A SIGTERM has arrived since catchSignal().
bool requested();

// The read end of the pipe: readable once a SIGTERM has arrived; -1 before
// catchSignal(). Non-blocking and close-on-exec.
int readDescriptor();

} // namespace TerminationSignal

} // namespace halvenmoor
