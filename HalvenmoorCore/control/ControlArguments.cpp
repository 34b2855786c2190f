/*
 * Reads typed values out of a JSON object, where a missing member becomes an empty result and a
 * wrong form becomes a thrown refusal. The readers share one pattern: look the key up, return
 * early if it is absent, then try the one form they accept. block is stricter, since it builds on
 * text and refuses absence as well.
 */
#include "HalvenmoorCore/control/ControlArguments.h"

#include <algorithm>

#include "HalvenmoorCore/support/Text.h"

namespace halvenmoor {

namespace {

// Puts the key in curly quotes before the problem, so "note" with "must be text." reads “note”
// must be text.
ControlRefusal about(std::string_view key, std::string_view problem) {
    return ControlRefusal("\u201C" + std::string(key) + "\u201D " + std::string(problem));
}

const ControlRefusal& noBlock() {
    static const ControlRefusal refusal("Say which block, by name or id.");
    return refusal;
}

} // namespace

ControlRefusal ControlArguments::notText(std::string_view key) {
    return about(key, "must be text.");
}

std::optional<std::string> ControlArguments::firstUnknownKey(const std::vector<std::string>& names) const {
    // The object keeps its keys in ascending byte order, which for UTF-8 is
    // code-point order.
    for (const auto& [key, value] : object_) {
        // With names holding only "block", an object with "zeta", "block" and "alpha" gives
        // "alpha", whatever order the caller wrote them in.
        if (std::find(names.begin(), names.end(), key) == names.end()) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ControlArguments::text(std::string_view key) const {
    const JSONValue* found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (const std::string* string = found->asString()) {
        return *string;
    }
    throw notText(key);
}

std::optional<bool> ControlArguments::boolean(std::string_view key) const {
    const JSONValue* found = value(key);
    if (!found) {
        return std::nullopt;
    }
    // This tests whether a Boolean was found, not whether it is true, so an explicit false is
    // returned too.
    if (const auto flag = found->asBool()) {
        return flag;
    }
    throw about(key, "must be true or false.");
}

std::optional<std::int64_t> ControlArguments::wholeNumber(std::string_view key) const {
    const JSONValue* found = value(key);
    if (!found) {
        return std::nullopt;
    }
    if (const auto number = found->asInt()) {
        return number;
    }
    throw about(key, "must be a whole number.");
}

std::vector<std::string> ControlArguments::listOrText(std::string_view key) const {
    if (const JSONValue* found = value(key)) {
        if (const std::string* single = found->asString()) {
            return {*single};
        }
    }
    // Reached for an absent member as well as for any non-string, so list supplies both the empty
    // result and the refusal.
    return list(key);
}

std::vector<std::string> ControlArguments::list(std::string_view key) const {
    const JSONValue* found = value(key);
    if (!found) {
        return {};
    }
    if (const JSONValue::Array* array = found->asArray()) {
        std::vector<std::string> texts;
        for (const JSONValue& element : *array) {
            const std::string* string = element.asString();
            if (!string) {
                throw about(key, "must be a list of text.");
            }
            // ["a", " ", "b "] gives "a" and "b ": trimming only decides what is dropped. A list
            // of blanks alone therefore looks the same as an absent one.
            if (!trimmedASCII(*string).empty()) {
                texts.push_back(*string);
            }
        }
        return texts;
    }
    throw about(key, "must be a list of text.");
}

std::string ControlArguments::block() const {
    const auto reference = text("block");
    if (!reference) {
        throw noBlock();
    }
    const std::string_view trimmed = trimmedWhitespace(*reference);
    if (trimmed.empty()) {
        throw noBlock();
    }
    // The trimmed view points into the local reference, so it must be copied before returning.
    return std::string(trimmed);
}

} // namespace halvenmoor
