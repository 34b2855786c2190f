#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/OpenUsage.h"
#include "HalvenmoorCore/support/Calendar.h"
#include "HalvenmoorCore/support/Clock.h"
#include "HalvenmoorCore/support/Date.h"
#include "HalvenmoorCore/support/Uuid.h"

namespace halvenmoor {

// The timed opens: each block's use of its open allowance, kept in
// opens.json, and the passes that let a block through for its minutes. It
// ends passes when their time is up, warns once a minute before a pass ends
// (passes of two minutes or less are never warned of) and remembers for a
// minute when each pass ended, so an offer to open the block again is not
// made at once.
//
// A file that can't be read or decoded is neither moved aside nor reported:
// the store starts empty and its next save replaces the file. Losing a day's
// count that way gives the day's opens again; that is the price of never
// refusing to start over a cache. Main thread only.
class OpenPasses {
  public:
    struct Services {
        std::function<Date()> now{};                 // the wall clock; none: the system's
        std::function<Calendar()> calendar{};        // none: the user's current calendar
        std::function<void(double seconds)> pause{}; // before the second read; none: a real sleep
    };

    static constexpr double warnAhead = 60;   // seconds before a pass ends
    static constexpr double endedMemory = 60; // seconds an ended pass is remembered
    static constexpr std::int64_t unwarnedMinutes = 2;

    explicit OpenPasses(const std::filesystem::path& folder);
    OpenPasses(const std::filesystem::path& folder, Services services);

    const std::map<Uuid, OpenUsage>& usage() const { return usage_; }
    const std::map<Uuid, Date>& ended() const { return ended_; }
    const std::set<Uuid>& open() const { return open_; }
    // A process activity is held: some pass runs. The desktop has no
    // sleeping of busy apps to hold off, so it is only a flag.
    bool awake() const { return awake_; }
    const std::filesystem::path& url() const { return url_; }

    // Warnings, sane passes, expiry and the open set, once a second.
    void tick(Date now);
    // Starts a pass for the block; false when it has no allowance, a pass
    // runs or no open is left today.
    bool grant(const Block& block, Date now);
    // Ends the block's running pass now; the open stays counted.
    void close(const Uuid& block);
    // Opens left today; none when the block has no open allowance.
    std::optional<std::int64_t> remaining(const Block& block, Date now) const;
    // Forgets the usage of every block not in the set.
    void prune(const std::set<Uuid>& keeping);
    bool isOpen(const Uuid& block, Date now) const;
    std::optional<Date> passEnd(const Block& block, Date now) const;
    // Clears every pass that is over; true when one was cleared. Saves nothing.
    bool expire(Date now);
    void refresh(Date now);
    void saveOpens() const;

    // The file's bytes: an object keyed by upper-case block ids, pretty, sorted.
    static std::string encode(const std::map<Uuid, OpenUsage>& usage);
    // The usage of a file's bytes, members whose key is no UUID left out;
    // none when the bytes don't decode as a whole.
    static std::optional<std::map<Uuid, OpenUsage>> read(std::string_view bytes);

    // At the end of every refresh of the open set.
    std::function<void()> onChange;
    // A pass has a minute or less left; once per pass.
    std::function<void(const Uuid& block)> onEnding;
    // The usage changed (observers redraw).
    std::function<void()> onUsageChanged;

  private:
    void load();
    std::set<Uuid> passing() const;
    void holdAwake();
    void usageChanged();
    Date now() const;
    Calendar calendar() const;

    Services services_;
    std::filesystem::path url_;
    std::map<Uuid, OpenUsage> usage_;
    std::set<Uuid> open_;
    std::map<Uuid, Date> warned_;
    std::map<Uuid, Date> ended_;
    bool awake_ = false;
};

} // namespace halvenmoor
