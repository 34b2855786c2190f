/*
 * Builds requirement texts from quoted pieces: requirementText escapes each value, requirement
 * joins them into one expression, and the two client functions supply the bundle identifiers for
 * their kind of peer.
 */
#include "daemon/CodeSigning.h"

#include "daemon/XPCNames.h"

namespace halvenmoor::CodeSigning {

namespace {

// A quoted string of the requirement language.
std::string requirementText(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // The input a"b comes out as "a\"b", so its quote doesn't close the string early.
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

std::string requirement(std::string_view teamID, const std::vector<std::string>& identifiers) {
    std::string text =
        "anchor apple generic and certificate leaf[subject.OU] = " + requirementText(teamID) + " and (";
    for (std::size_t i = 0; i < identifiers.size(); ++i) {
        // Two identifiers give (identifier "A" or identifier "B"), one gives no "or".
        if (i > 0) {
            text += " or ";
        }
        text += "identifier " + requirementText(identifiers[i]);
    }
    text += ")";
    return text;
}

std::string daemonClientRequirement(std::string_view teamID) {
    return requirement(teamID, {std::string(XPCNames::appBundleID), std::string(XPCNames::agentBundleID)});
}

std::string extensionClientRequirement(std::string_view teamID) {
    return requirement(teamID, {std::string(XPCNames::daemonBundleID)});
}

std::optional<std::string> ownTeamIdentifier() {
    return std::nullopt;
}

} // namespace halvenmoor::CodeSigning
