#pragma once

// A locked block can gain websites, apps and site categories but lose
// nothing. These are the two questions the block editor asks of a locked
// block's edited copy against the stored block.

#include "HalvenmoorCore/model/Block.h"

namespace halvenmoor {

struct BlockAdditions {
    // The stored block with what the edited copy adds to it: the edited
    // copy's website rules whose pattern and exception flag the stored block
    // lacks, its apps whose bundle identifier the stored block lacks (each in
    // the edited copy's order, after the stored ones), and the union of both
    // categories. Everything else stays as stored, including every rule or
    // app the edited copy dropped.
    static Block merge(const Block& stored, const Block& edited);

    // The edited copy's websites or apps differ from the stored block's,
    // element by element in order, or its categories as a set.
    static bool differ(const Block& stored, const Block& edited);
};

} // namespace halvenmoor
