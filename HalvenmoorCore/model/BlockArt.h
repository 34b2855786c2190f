#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace halvenmoor {

// The fourteen pictures a block can show. A block keeps its icon as free
// text (older files hold system symbol names), and every text maps to one of
// these, so every block has a picture.
enum class BlockArt {
    lock,
    deepWork,
    noSocial,
    study,
    safeSearch,
    adult,
    games,
    video,
    news,
    shopping,
    gambling,
    night,
    prayer,
    location
};

// In the order the icon picker shows them.
inline constexpr std::array<BlockArt, 14> allBlockArts{
    BlockArt::lock,     BlockArt::deepWork, BlockArt::noSocial, BlockArt::study,   BlockArt::safeSearch,
    BlockArt::adult,    BlockArt::games,    BlockArt::video,    BlockArt::news,    BlockArt::shopping,
    BlockArt::gambling, BlockArt::night,    BlockArt::prayer,   BlockArt::location};

// The picture's name ("block-deepwork"); the padlock is "block-default".
std::string_view rawValue(BlockArt art);

// The art whose name is exactly raw, or none.
std::optional<BlockArt> blockArtFromRaw(std::string_view raw);

// The art for a system symbol name stored by older versions; any name it
// doesn't know (also "lock" and the empty text) gives the padlock.
BlockArt blockArtFromSymbol(std::string_view symbol);

// The art of a block's icon text: its picture name when it is one, else the
// older symbol name's art.
BlockArt blockArtFromIcon(std::string_view icon);

// The English text key of the art's title ("Padlock", "Keyboard").
std::string_view titleKey(BlockArt art);

} // namespace halvenmoor
