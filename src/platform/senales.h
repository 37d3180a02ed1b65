#pragma once
// The signals that end the agent (SIGTERM, SIGINT, SIGHUP) are taken by a thread of their own
// rather than by a handler: `prepararSenalesDeFin` blocks them in the calling thread, before any
// other thread starts, so every thread inherits the block and none is interrupted by them; a
// dedicated thread waits for them with sigwait. The first one calls the action set with
// `alTerminarPorSenal` on that thread, which may lock and queue freely since no handler is
// running; a second one, while that clean-up runs, ends the process at once with 128 plus the
// signal's number. Until an action is set, a signal ends the process at once with status 0:
// there is nothing to clean up yet.
//
// The agent starts no child process; should a library fork one, the child unblocks them.

#include <functional>

namespace tulma {

// Call first thing in main, before any thread exists.
void prepararSenalesDeFin();
// The clean-up the first signal asks for; it must only queue work and return.
void alTerminarPorSenal(std::function<void()> accion);

}  // namespace tulma
