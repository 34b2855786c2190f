#pragma once

// UTF-8 checks shared by the JSON writer and the connector's input loop.

#include <string>
#include <string_view>

namespace halvenmoor {

// The text with every byte that isn't part of a well-formed UTF-8 sequence
// (overlong forms, surrogates and code points above U+10FFFF included)
// replaced by U+FFFD; well-formed text comes back unchanged.
std::string repairUtf8(std::string_view bytes);

// True when the text is empty or every character in it has the Unicode
// White_Space property. The text must be well-formed UTF-8.
bool isAllWhitespace(std::string_view text);

} // namespace halvenmoor
