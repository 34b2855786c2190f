#pragma once

namespace halvenmoor {

// Gives the standard widgets (menus, message boxes, tool tips, scroll bars)
// the app's look: one style on every desktop, the app's fonts, and a widget
// palette made from the palette colours of the appearance in force, kept in
// step with changes of appearance. The application's layout direction
// follows the app's language, and views animate as the desktop wishes
// (followDesktopAnimations). Called once, after the application object
// exists.
void installAppLook();

} // namespace halvenmoor
