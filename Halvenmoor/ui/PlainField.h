#pragma once

class QLineEdit;

namespace halvenmoor {

// The sizes and shades of a plain field; the defaults are the app's.
struct PlainFieldLook {
    double points = 13;
    int height = 32;
    int radius = 8;
    int room = 10;      // between the edge and the text, on either side
    double fill = 0.06; // of the contrast colour
    double border = 0;  // of the contrast colour, a 1-point line inside the edge
};

// The app's look for a one-line text or password field: no bezel of its own,
// 13 points, 10 points of room on either side, 32 points high, on a rounded
// rectangle (radius 8) of the hairline fill at 0.06 (or as `look` says). It
// keeps following the appearance. The field's alignment follows `alignField`.
void applyPlainFieldLook(QLineEdit* field, PlainFieldLook look = {});

// A field inside a view whose direction differs from the application's is
// laid out in the application's direction and aligned to its trailing edge;
// otherwise it keeps its direction and aligns to its leading edge.
void alignField(QLineEdit* field);

} // namespace halvenmoor
