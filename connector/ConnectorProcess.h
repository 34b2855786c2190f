#pragma once

// The connector process: Model Context Protocol lines on standard input and
// output, each tool call carried to the app, and an exit as soon as the AI
// client that started it is gone.

#include <cstddef>
#include <string>
#include <sys/types.h>

#include "HalvenmoorCore/control/MCPServer.h"

namespace halvenmoor {

// The process entry; 0 at the end of standard input, and also when standard
// output can no longer be written: either way the client is done with us.
int mcpMain();

// Reads lines from in until its end, handing each to the server and writing
// each reply and a line feed to out in one write; stops early once out can't
// be written (the reader is gone). A line ends at "\n" or
// "\r\n"; a last line without one still counts; empty and all-whitespace
// lines are skipped. Bytes that aren't UTF-8 are read as U+FFFD. A line of
// more than maxLine bytes before its line feed is answered with the
// protocol's "Invalid request" error (id null) as soon as it passes the
// limit, and the rest of it is read and dropped without being kept.
void serveLines(int in, int out, const MCPServer& server);

// The longest line read: the longest the app's end of the control socket
// reads, so nothing longer could be carried to it anyway.
inline constexpr std::size_t maxLine = ControlChannel::maxMessage;

// Checks every 2 s whether the parent is still parent; when the process has
// been handed to another, ends it at once with status 0. Never returns.
[[noreturn]] void watchParent(pid_t parent);

// The connector's version, or "dev" when the build gave none.
std::string connectorVersion();

} // namespace halvenmoor
