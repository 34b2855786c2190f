#pragma once

// Names as long as the ones a screen meets on a real machine, for the screen
// tests to show: the names desktop entries give browsers and apps (Debian's
// Chromium is "Chromium Web Browser"), names people give blocks and places,
// in either language, and a profile folder of a browser copy. A screen that
// cuts one of them short fails the screen check.

#include <QString>

#include "platform/browser/BrowserDiscovery.h"
#include "tests/support/Chromium.h"

namespace halvenmoor::testing::longNames {

// Browsers as their packages' desktop entries name them.
inline const Browser chromium{chromiumID, "Chromium Web Browser"};
inline const Browser chrome{"com.google.Chrome", "Google Chrome"};
inline const Browser brave{"com.brave.Browser", "Brave Web Browser"};
inline const Browser vivaldi{"com.vivaldi.Vivaldi", "Vivaldi"};
inline const Browser firefox{"org.mozilla.firefox", "Firefox ESR"};

// GIMP's desktop entry.
inline constexpr const char* app = "GNU Image Manipulation Program";
inline constexpr const char* appID = "org.gimp.GIMP";

// Blocks named as people name them.
inline constexpr const char* block = "Social media, news and video sites after dinner";
inline constexpr const char* arabicBlock = "مواقع التواصل الاجتماعي والأخبار ومقاطع الفيديو";

// Places named as people name them.
inline constexpr const char* place = "Grandmother's flat in Heliopolis, near the metro";
inline constexpr const char* arabicPlace = "مكتبة الجامعة في الحرم الجديد، الطابق الثالث";

// A browser copy's own profile folder, with the hyphens that a line may not
// break at.
inline constexpr const char* profile = "/home/samira-haddad/.config/chromium-profiles/work-2024-spring";

// The texts above that a screen shows as they are, in either language.
inline QStringList userTexts() {
    return {QString::fromStdString(chromium.name),
            QString::fromStdString(chrome.name),
            QString::fromStdString(brave.name),
            QString::fromStdString(vivaldi.name),
            QString::fromStdString(firefox.name),
            QString::fromUtf8(app),
            QString::fromUtf8(block),
            QString::fromUtf8(arabicBlock),
            QString::fromUtf8(place),
            QString::fromUtf8(arabicPlace)};
}

} // namespace halvenmoor::testing::longNames
