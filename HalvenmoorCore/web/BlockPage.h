#pragma once

// The page a blocked tab lands on and the bytes of every answer of the block
// page server. The page is self-contained (inline style and script, the logo
// as a data address) and reads the block, site and opens from its own
// address, so one page serves every request. Its parts are built once per
// language, reason and goals; serving costs one random pick and one
// concatenation.

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "HalvenmoorCore/web/BlockPageContent.h"
#include "HalvenmoorCore/web/BlockPageRequest.h"

namespace halvenmoor {

class BlockPage {
  public:
    // The page's parts: one section, picked at random, goes between top and
    // bottom.
    struct Parts {
        std::string top;
        std::vector<std::string> sections;
        std::string bottom;
    };

    // `logo` is the base64 text of the logo as PNG (empty without one).
    BlockPage(std::unique_ptr<BlockPageContent> content, std::string logo);

    // One page: the parts for the content's current inputs (rebuilt only
    // when they changed) with a section chosen uniformly at random. Not safe
    // to call from two threads at once.
    std::string page();

    // The parts for these inputs and texts. `arabicFamily` is the family
    // the system picks for Arabic text (empty when unknown), named in the
    // style after the Arabic faces asked for by name.
    static Parts build(const BlockPageContent::Inputs& inputs, const BlockPageContent::Texts& texts,
                       const std::vector<Verse>& verses, const std::vector<OnboardingQuote>& quotes,
                       std::string_view logo, std::string_view arabicFamily = {});

    // The whole response: the 200 head and the page, or the empty 400 or
    // 404 response (the page is then not used).
    static std::string response(BlockPageAnswer answer, std::string_view page);

    // "&" as "&amp;", then "<" as "&lt;"; enough because every insertion is
    // element content.
    static std::string htmlEscaped(std::string_view text);
    // A JSON string literal, quotes included, with every "<" as \u003c so
    // the text can't close the script element.
    static std::string scriptEscaped(std::string_view text);

  private:
    void rebuild(const BlockPageContent::Inputs& inputs);

    std::unique_ptr<BlockPageContent> content_;
    std::string logo_;
    std::optional<BlockPageContent::Inputs> builtFor_;
    Parts parts_;
    std::mt19937_64 random_;
};

} // namespace halvenmoor
