#include "Halvenmoor/notch/NotchPlacement.h"

#include <algorithm>
#include <cmath>

namespace halvenmoor::NotchPlacement {

std::optional<NotchGeometry> measure(const NotchScreen& screen) {
    if (!(screen.safeTop > 0)) {
        return std::nullopt;
    }
    double width = 0;
    if (screen.leftArea && screen.rightArea) {
        width = screen.frame.width() - *screen.leftArea - *screen.rightArea;
    }
    if (width < 100 || width > 400) {
        width = 185;
    }
    return NotchGeometry{width, screen.safeTop, true};
}

std::optional<std::pair<std::size_t, NotchGeometry>> locate(const std::vector<NotchScreen>& screens,
                                                            bool allowDrawn) {
    for (std::size_t index = 0; index < screens.size(); ++index) {
        if (screens[index].safeTop > 0) {
            return std::pair{index, *measure(screens[index])};
        }
    }
    if (!allowDrawn || screens.empty()) {
        return std::nullopt;
    }
    const NotchScreen& primary = screens.front();
    const double panel = primary.available.top() - primary.frame.top();
    // At most 40 first, then at least 24: a panel that isn't a number ends at 24.
    const double height = std::max(std::min(panel, 40.0), 24.0);
    return std::pair{std::size_t{0}, NotchGeometry{drawnWidth, std::isfinite(height) ? height : 24.0, false}};
}

QRectF panelFrame(const QRectF& screenFrame) {
    const double x = std::round(screenFrame.center().x() - panelWidth / 2);
    return {x, screenFrame.top(), panelWidth, panelHeight};
}

QRectF liveRect(const QSizeF& panel, const QSizeF& island) {
    if (island.width() <= 0 && island.height() <= 0) {
        return {};
    }
    return {(panel.width() - island.width()) * 0.5 - hitMargin, 0, island.width() + 2 * hitMargin,
            island.height()};
}

} // namespace halvenmoor::NotchPlacement
