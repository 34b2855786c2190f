#pragma once

class QLineEdit;

namespace halvenmoor {

// The app's look for a one-line text or password field: no bezel of its own,
// 13 points, 10 points of room on either side, 32 points high, on a rounded
// rectangle (radius 8) of the hairline fill at 0.06. It keeps following the
// appearance. The field's alignment follows `alignField`.
void applyPlainFieldLook(QLineEdit* field);

// A field inside a view whose direction differs from the application's is
// laid out in the application's direction and aligned to its trailing edge;
// otherwise it keeps its direction and aligns to its leading edge.
void alignField(QLineEdit* field);

} // namespace halvenmoor
