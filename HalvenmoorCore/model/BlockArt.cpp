#include "HalvenmoorCore/model/BlockArt.h"

#include <utility>

#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<BlockArt, 14> artNames{"BlockArt",
                                           {"block-default", "block-deepwork", "block-nosocial",
                                            "block-study", "block-safesearch", "block-adult", "block-games",
                                            "block-video", "block-news", "block-shopping", "block-gambling",
                                            "block-night", "block-prayer", "block-location"}};

constexpr std::array<std::string_view, 14> titleKeys{
    "Padlock", "Keyboard",  "Phone",        "Book", "Search", "Shield",     "Controller",
    "Video",   "Newspaper", "Shopping bag", "Dice", "Moon",   "Prayer rug", "Map pin"};

constexpr std::array<std::pair<std::string_view, BlockArt>, 10> symbolArts{{
    {"brain", BlockArt::deepWork},
    {"target", BlockArt::deepWork},
    {"bolt", BlockArt::deepWork},
    {"hourglass", BlockArt::deepWork},
    {"bubble.left.and.bubble.right", BlockArt::noSocial},
    {"book", BlockArt::study},
    {"magnifyingglass", BlockArt::safeSearch},
    {"eye.slash", BlockArt::adult},
    {"moon", BlockArt::night},
    {"lock", BlockArt::lock},
}};

} // namespace

std::string_view rawValue(BlockArt art) {
    return artNames.rawText(art);
}

std::optional<BlockArt> blockArtFromRaw(std::string_view raw) {
    return artNames.parseRaw(raw);
}

BlockArt blockArtFromSymbol(std::string_view symbol) {
    for (const auto& [name, art] : symbolArts) {
        if (name == symbol) {
            return art;
        }
    }
    return BlockArt::lock;
}

BlockArt blockArtFromIcon(std::string_view icon) {
    if (const auto art = blockArtFromRaw(icon)) {
        return *art;
    }
    return blockArtFromSymbol(icon);
}

std::string_view titleKey(BlockArt art) {
    return titleKeys[static_cast<std::size_t>(art)];
}

} // namespace halvenmoor
