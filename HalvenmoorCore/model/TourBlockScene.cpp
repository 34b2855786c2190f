#include "HalvenmoorCore/model/TourBlockScene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "HalvenmoorCore/model/TourMotion.h"

namespace halvenmoor {

TourBrowser::Frame TourBrowser::at(double t) const {
    t = clampedSceneTime(t);
    Frame frame;
    frame.typed = typedPrefix(site, t, typeFrom);
    frame.caret = t >= typeFrom - 0.3 && t < enter && inEvenPeriod(t, 0.53) ? 1 : 0;
    frame.outline = !frame.typed.empty() && t < enter;
    frame.entered = t >= enter;
    frame.loading = clamp01((t - enter) / (blocked - enter));
    frame.loadingShown = frame.loading > 0 && frame.loading < 1;
    frame.feed = clamp01((t - enter - 0.1) / 0.4) * (1 - clamp01((t - blocked) / 0.2));
    frame.blockPage = t >= blocked;
    if (frame.blockPage) {
        const double k = t - blocked;
        frame.pageOpacity = std::min(k / 0.15, 1.0);
        frame.pageShift = -34 * (1 - backOut(k / 0.45));
        frame.logoScale = 0.8 + 0.2 * easeOut((k - 0.1) / 0.4);
    }
    return frame;
}

TourAppClose::Frame TourAppClose::at(double u) const {
    u = clampedSceneTime(u);
    Frame frame;
    const double opened = easeOut((u - open) / 0.3);
    const double closed = clamp01((u - close) / 0.3);
    frame.windowScale = 0.3 + 0.7 * opened - 0.08 * closed;
    frame.windowOpacity = opened * (1 - closed);
    const double notice = backOut((u - close - 0.15) / 0.4);
    frame.noticeScale = 0.85 + 0.15 * notice;
    frame.noticeOpacity = std::min(notice, 1.0);
    frame.noticeShift = -8 * (1 - notice);
    frame.running = u >= bounce && u < close + 0.2;
    if (u >= bounce && u < open) {
        const double y = (u - bounce) / (open - bounce);
        frame.iconRise = std::abs(std::sin(2 * std::numbers::pi * y)) * 12 * (1 - 0.3 * y);
    }
    return frame;
}

TourBrowser TourBlockScene::browser() {
    const double typed = typingEnd(std::string_view(site), 0.5);
    return TourBrowser{site, 0.5, typed + 0.25, typed + 0.25 + 0.75};
}

double TourBlockScene::still() {
    return browser().blocked + 0.9;
}

TourBlockScene::Frame TourBlockScene::at(double t) {
    t = clampedSceneTime(t);
    Frame frame;
    frame.opacity = tourFade(t, period);
    frame.browserOpacity = 1 - clamp01((t - 4.6) / 0.3);
    frame.browserScale = 1 - 0.04 * (1 - frame.browserOpacity);
    if (frame.browserOpacity > 0) {
        frame.browser = browser().at(t);
    }
    frame.appOpacity = clamp01((t - appFrom) / 0.3);
    if (frame.appOpacity > 0) {
        frame.app = appClose().at(t - appFrom);
    }
    return frame;
}

} // namespace halvenmoor
