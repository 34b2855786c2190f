#pragma once

// The system clock lives with the core now; this name stays for the code that
// still includes it.
#include "HalvenmoorCore/support/Clock.h"
