#pragma once

// What the site boxes tell the user about what they typed. The app turns each
// case into one sentence in the user's language.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "HalvenmoorCore/model/BlocksLimits.h"

namespace halvenmoor {

class SiteMessage {
  public:
    enum class Kind {
        addedAll,              // a link typed as a blocked entry became its whole site
        oneLink,               // an exception typed as a link with a query
        incomplete,            // a bare word; the suggestion adds ".com"
        notAddress,            // not a website address
        added,                 // summary of an add without refusals
        refused,               // several refusals: the first, and how many more
        imported,              // summary of a file import
        exceptionIsEverything, // "*" typed as an exception
        shortWord,             // a search prefix with too little after it
        starPlace,             // a "*" where none is accepted
        alreadyThere,          // the one entry committed was in the list already
        unreadableFile,        // reading a file to import failed
        unsavedFile,           // saving a list to a file failed
        tooLong,               // longer than an entry of its kind may be; count: the limit
        overLimit,             // the blocks would pass their limits; see overflow()
    };

    // `part` is what to type to block only one part of the site.
    static SiteMessage addedAll(std::string host, std::string part);
    // `part` is what to type to keep that part of the site open.
    static SiteMessage oneLink(std::string part);
    static SiteMessage incomplete(std::string text, std::string suggestion);
    static SiteMessage notAddress(std::string text);
    static SiteMessage added(std::size_t count, std::size_t already);
    static SiteMessage refused(SiteMessage first, std::size_t more);
    static SiteMessage imported(std::size_t added, std::size_t already, std::size_t skipped);
    static SiteMessage exceptionIsEverything() { return SiteMessage(Kind::exceptionIsEverything); }
    static SiteMessage shortWord() { return SiteMessage(Kind::shortWord); }
    static SiteMessage starPlace() { return SiteMessage(Kind::starPlace); }
    static SiteMessage alreadyThere() { return SiteMessage(Kind::alreadyThere); }
    static SiteMessage unreadableFile() { return SiteMessage(Kind::unreadableFile); }
    static SiteMessage unsavedFile() { return SiteMessage(Kind::unsavedFile); }
    // `limit`: the characters an entry of its kind may have.
    static SiteMessage tooLong(std::size_t limit);
    static SiteMessage overLimit(const BlocksOverflow& overflow);

    Kind kind() const { return kind_; }

    // The parameters; each is empty or 0 for the cases that don't carry it.
    const std::string& host() const { return host_; }             // addedAll
    const std::string& part() const { return part_; }             // addedAll, oneLink
    const std::string& text() const { return text_; }             // incomplete, notAddress
    const std::string& suggestion() const { return suggestion_; } // incomplete
    std::size_t count() const { return count_; }                  // added; imported: added; tooLong: limit
    std::size_t already() const { return already_; }              // added, imported
    std::size_t skipped() const { return skipped_; }              // imported
    std::size_t more() const { return more_; }                    // refused
    const BlocksOverflow& overflow() const { return overflow_; }  // overLimit
    // The first refusal of `refused`; null for every other case.
    const SiteMessage* first() const { return first_.empty() ? nullptr : &first_.front(); }

    bool operator==(const SiteMessage&) const = default;
    std::size_t hashValue() const;

  private:
    explicit SiteMessage(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::string host_;
    std::string part_;
    std::string text_;
    std::string suggestion_;
    std::size_t count_ = 0;
    std::size_t already_ = 0;
    std::size_t skipped_ = 0;
    std::size_t more_ = 0;
    BlocksOverflow overflow_;
    std::vector<SiteMessage> first_; // one element for refused
};

} // namespace halvenmoor

template <> struct std::hash<halvenmoor::SiteMessage> {
    std::size_t operator()(const halvenmoor::SiteMessage& message) const { return message.hashValue(); }
};
