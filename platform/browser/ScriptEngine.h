#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/support/Clock.h"
#include "platform/browser/BrowserModel.h"

namespace halvenmoor {

// A value of a browser script: a whole number, a truth value, a text or a
// list of values. Texts read from browsers stay texts; nothing ever runs them.
struct ScriptValue {
    enum class Kind { integer, boolean, text, list };

    Kind kind = Kind::list;
    std::int64_t integer = 0;
    bool boolean = false;
    std::string text;
    std::vector<ScriptValue> items;

    static ScriptValue ofInteger(std::int64_t value);
    static ScriptValue ofBoolean(bool value);
    static ScriptValue ofText(std::string value);
    static ScriptValue ofList(std::vector<ScriptValue> items = {});

    bool operator==(const ScriptValue&) const = default;
};

// The error numbers scripts report; callers act on them, so they don't change.
namespace ScriptError {
inline constexpr int notRunning = -600;         // the application isn't running
inline constexpr int coercion = -1700;          // a value of the wrong kind
inline constexpr int timedOut = -1712;          // the browser didn't answer in time
inline constexpr int noSuchObject = -1728;      // no such window or tab
inline constexpr int notAllowed = -1743;        // the browser may not be controlled
inline constexpr int notAskedYet = -1744;       // the user was never asked
inline constexpr int syntax = -2741;            // the script text is not one this engine knows
inline constexpr int undefinedVariable = -2753; // a variable read before it was set
inline constexpr int failed = -10000;           // the browser failed to carry out a request
} // namespace ScriptError

struct ScriptResult {
    std::optional<ScriptValue> value; // what the script returned; none when it failed or returned nothing
    std::optional<int> errorNumber;   // none when the script succeeded
    std::string errorMessage;
};

// A script compiled once and run any number of times. It may hold a syntax
// error instead of statements; running it then reports that error.
class CompiledScript {
  public:
    struct Statement;
    ~CompiledScript();
    CompiledScript(CompiledScript&&) noexcept;

    bool compiled() const { return error_.empty(); }
    const std::string& syntaxError() const { return error_; }

  private:
    friend class ScriptEngine;
    CompiledScript();
    std::vector<Statement> statements_;
    std::string error_;
};

// Runs browser scripts over a browser model. It knows exactly these
// statements and nothing else:
//   with timeout of N seconds … end timeout
//   if application id "…" is running then … end if
//   tell application id "…" … end tell
//   repeat with v from A to B [by C] … end repeat
//   try … [on error …] end try
//   if C then … end if, and the one-line form "if C then <statement>"
//   set v to E, set end of v to E, set URL of tab T of window W to E
//   close window W, return E
// with the expressions numbers, texts, {}, variables, (E), E + E, E - E,
// E is E, count of windows, URL of every tab of window W,
// URL of tab T of window W, mode of window W, incognito of window W.
// Windows and tabs are counted from 1, front to back. A call to a browser
// that answers after the timeout in force fails with -1712.
class ScriptEngine {
  public:
    // The clock times each call to a browser against the script's timeout;
    // none: the system's.
    explicit ScriptEngine(BrowserModel& browsers, std::shared_ptr<const Clock> clock = nullptr)
        : browsers_(browsers), clock_(clock ? std::move(clock) : std::make_shared<SystemClock>()) {}

    static CompiledScript compile(std::string_view source);

    // Runs the script to its end or to its first error not caught by a try.
    // The calls to the browser model block as long as it takes to answer.
    ScriptResult run(const CompiledScript& script);

  private:
    BrowserModel& browsers_;
    std::shared_ptr<const Clock> clock_;
};

} // namespace halvenmoor
