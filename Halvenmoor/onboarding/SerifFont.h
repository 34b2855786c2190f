#pragma once

#include <filesystem>

#include <QFont>

namespace halvenmoor {

// Registers the display face "Instrument Serif" for this process from the
// resource "fonts/InstrumentSerif-Regular.ttf"; whether the face is usable.
// When the file is missing it isn't; when registering fails the face counts
// only if the system has it already. Runs once per process; later calls
// give the first answer.
bool registerSerifFont();

// The same for a given font file, every time it is called (tests).
bool registerSerifFontFile(const std::filesystem::path& file);

// The display face at a size, while the language isn't Arabic and the face
// is usable; otherwise the semibold system font at 0.62 of the size.
QFont serifFont(double size);
// The same, whatever the language (the product name on the first screen).
QFont serifFontAnyLanguage(double size);

} // namespace halvenmoor
