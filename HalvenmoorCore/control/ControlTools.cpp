#include "HalvenmoorCore/control/ControlTools.h"

namespace halvenmoor {

const std::string_view ControlTools::rule =
    "Halven Moor's connector can only look, add and tighten. It can never loosen: no switching blocks off, "
    "deleting, removing sites or apps, exceptions, unlocking, shortening or replacing a lock, switching "
    "SafeSearch off, ending a session, or Settings. Those are done in the Halven Moor app. Don't look for a "
    "way "
    "round a refusal; tell the user to do it in the app. One create_block call can make a whole block: "
    "sites, "
    "apps, SafeSearch, adult sites and a lock, including a place lock like \"only at Home\" (place names "
    "come "
    "from get_status).";

namespace {

// One constant JSON text; the example host is a reserved documentation domain.
constexpr std::string_view toolListText = R"json([
{"name": "get_status",
 "description": "What is on now: blocks on (lock, SafeSearch), blocks off, the running session, and saved place names. Read-only.",
 "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false}},
{"name": "list_blocks",
 "description": "Every block with its sites, apps, lock, SafeSearch and adult-sites switches. A long list shows its first 100 entries and a *_total count; the Halven Moor app shows them all. Read-only; passwords are never shown.",
 "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false}},
{"name": "get_stats",
 "description": "Focus history for some days: sessions, focused minutes, sessions ended early, minutes per block, recent blocked sites and apps. Read-only.",
 "inputSchema": {"type": "object", "properties": {
   "start_day": {"type": "string", "description": "YYYY-MM-DD, local. Default today."},
   "end_day": {"type": "string", "description": "YYYY-MM-DD, included. Default start_day."}},
  "additionalProperties": false}},
{"name": "create_block",
 "description": "Make a whole block in one call: sites, apps, SafeSearch, adult sites and a lock (timer, hours, restart, or a place like only at Home). On unless on is false. Bad entries are skipped and listed with why. Long lists in the reply show their first 100 entries and a *_total count. Ask first: say what gets blocked and until when, and that chat can't undo it. Call only after they say yes.",
 "inputSchema": {"type": "object", "properties": {
   "name": {"type": "string", "description": "A name no other block has."},
   "sites": @SITES@,
   "apps": @APPS@,
   "safe_search": @SAFE_SEARCH@,
   "adult_sites": @ADULT_SITES@,
   "lock": @LOCK@,
   "on": {"type": "boolean", "description": "Default true."}},
  "required": ["name"], "additionalProperties": false}},
{"name": "add_to_block",
 "description": "Add to a block, even a locked one: sites and apps (see sites for how many), SafeSearch, adult sites. Entries already there are skipped; ones that can't be read are listed with why. Only adds. Long lists in the reply show their first 100 entries and a *_total count. Ask first: say what gets blocked and until when, and that chat can't undo it. Call only after they say yes.",
 "inputSchema": {"type": "object", "properties": {
   "block": @BLOCK@,
   "sites": @SITES@,
   "apps": @APPS@,
   "safe_search": @SAFE_SEARCH@,
   "adult_sites": @ADULT_SITES@},
  "required": ["block"], "additionalProperties": false}},
{"name": "turn_on_block",
 "description": "Switch a block on. Claude can't switch one off.",
 "inputSchema": {"type": "object", "properties": {"block": @BLOCK@},
  "required": ["block"], "additionalProperties": false}},
{"name": "set_lock",
 "description": "Lock a block with no lock (or one that ran out) and switch it on unless turn_on is false. A timer can only move later. A place lock only goes on a block that is off; on an always-on block it would loosen it. Ask first: say what gets blocked and until when, and that chat can't undo it. Call only after they say yes.",
 "inputSchema": {"type": "object", "properties": {
   "block": @BLOCK@,
   "lock": @LOCK@,
   "turn_on": {"type": "boolean", "description": "Default true."}},
  "required": ["block", "lock"], "additionalProperties": false}},
{"name": "list_sessions",
 "description": "The running focus session, if any, and the last few. Read-only.",
 "inputSchema": {"type": "object", "properties": {}, "additionalProperties": false}},
{"name": "start_session",
 "description": "Start a focus session with a block. Gentle ends early by holding a button; firm needs a typed code or a 15-minute wait. Claude can't end or shorten one. Ask first: say what gets blocked and until when, and that chat can't undo it. Call only after they say yes.",
 "inputSchema": {"type": "object", "properties": {
   "block": @BLOCK@,
   "minutes": {"type": "integer", "minimum": 1, "maximum": 1440},
   "tier": {"type": "string", "enum": ["gentle", "firm"], "description": "Default firm."}},
  "required": ["block", "minutes"], "additionalProperties": false}},
{"name": "list_installed_apps",
 "description": "Apps on this computer a block can hold, with bundle ids. Read-only.",
 "inputSchema": {"type": "object", "properties": {
   "query": {"type": "string", "description": "Only names or bundle ids containing this."}},
  "additionalProperties": false}}
])json";

// The schemas shared by several tools, the same wherever a name is used.
constexpr std::pair<std::string_view, std::string_view> sharedSchemas[] = {
    {"@BLOCK@", R"json({"type": "string", "description": "Block name (any case) or id."})json"},
    {"@SITES@",
     R"json({"type": "array", "items": {"type": "string"}, "description": "Up to 400,000 entries in all blocks together; a host name has at most 253 characters, any other entry at most 4,000. example.com (with subdomains), example.com/shorts (that part only), *.xxx (every site with that ending), word:porn (searches with that whole word or phrase; searches about quitting or recovery stay open), search:text (searches containing the text anywhere, even inside words, so search:fap also blocks \"nofap\"), url:text (any address containing it). Never *."})json"},
    {"@APPS@",
     R"json({"type": "array", "items": {"type": "string"}, "description": "App names (\"Steam\") or bundle ids, as list_installed_apps shows. Finder, the Dock, System Settings and Halven Moor can't be blocked."})json"},
    {"@SAFE_SEARCH@",
     R"json({"type": "boolean", "description": "true switches on strict SafeSearch (Google, Bing, DuckDuckGo, YouTube and more). It can't be switched off from chat."})json"},
    {"@ADULT_SITES@",
     R"json({"type": "boolean", "description": "true adds Halven Moor's built-in list of adult sites and searches. It can't be removed from chat."})json"},
    {"@LOCK@", R"json({"type": "object",
 "description": "{\"kind\": \"timer\", \"minutes\": 90} or {\"kind\": \"timer\", \"until\": \"2026-12-02T18:00\"} (local time, at most 7 days); {\"kind\": \"time_range\", \"start\": \"09:00\", \"end\": \"17:00\", \"days\": [\"mon\"]} (days default to all); {\"kind\": \"restart\"}; {\"kind\": \"location\", \"mode\": \"only\", \"places\": [\"Home\"]} (blocks and stays locked only at those saved places; mode except is everywhere but there). While locked, a block can't be switched off or changed. Password locks are set in the app.",
 "properties": {
   "kind": {"type": "string", "enum": ["timer", "time_range", "restart", "location"]},
   "until": {"type": "string"},
   "minutes": {"type": "integer", "minimum": 1},
   "start": {"type": "string"},
   "end": {"type": "string"},
   "days": {"type": "array", "items": {"type": "string", "enum": ["sun", "mon", "tue", "wed", "thu", "fri", "sat"]}},
   "mode": {"type": "string", "enum": ["only", "except"]},
   "places": {"type": "array", "items": {"type": "string"}}},
 "required": ["kind"], "additionalProperties": false})json"},
};

std::string expandedToolListText() {
    std::string text(toolListText);
    for (const auto& [marker, schema] : sharedSchemas) {
        for (auto at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + schema.size())) {
            text.replace(at, marker.size(), schema);
        }
    }
    return text;
}

} // namespace

const JSONValue& ControlTools::list() {
    // A function-local static is initialised once, safely across threads.
    static const JSONValue tools =
        JSONValue::parse(expandedToolListText()).value_or(JSONValue(JSONValue::Array{}));
    return tools;
}

} // namespace halvenmoor
