#pragma once

#include "Halvenmoor/blocks/BlockEditorServices.h"
#include "Halvenmoor/blocks/BlocksScreenModel.h"

namespace halvenmoor {

class AppEnvironment;

// What the blocks screen needs; the sheets it opens are connected by whoever
// builds the screen.
BlocksServices blocksServices(AppEnvironment& environment);
// What the block editor asks of the app.
BlockEditorServices blockEditorServices(AppEnvironment& environment);

} // namespace halvenmoor
