#pragma once

// The test program doubles as the child processes some tests start: run
// with a registered flag as its first argument, it runs that mode instead of
// the tests. The tests start it through /proc/self/exe.

#include <functional>
#include <string>

namespace halvenmoor::test {

using ChildMode = std::function<int(int argc, char** argv)>;

// Registers a mode at static initialisation; answers true so it can
// initialise a namespace-scope constant.
bool registerChildMode(const std::string& flag, ChildMode mode);

// The running test program, to start it again as a child.
std::string testProgram();

} // namespace halvenmoor::test
