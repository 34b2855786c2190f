#include "Halvenmoor/tour/TourStep.h"

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

QString tourStepTitle(TourStep step) {
    switch (step) {
    case TourStep::home:
        return localized(QStringLiteral("Home"));
    case TourStep::blocks:
        return localized(QStringLiteral("Blocks"));
    case TourStep::locks:
        return localized(QStringLiteral("Locks"));
    case TourStep::sessions:
        return localized(QStringLiteral("Sessions"));
    case TourStep::schedules:
        return localized(QStringLiteral("Schedules"));
    case TourStep::browsers:
        return localized(QStringLiteral("Browsers"));
    case TourStep::statistics:
        return localized(QStringLiteral("Statistics"));
    }
    return QString();
}

QString tourStepText(TourStep step) {
    switch (step) {
    case TourStep::home:
        return localized(
            QStringLiteral("Home shows what is running right now: your active blocks, any session, "
                           "and whether a browser still needs connecting. Start a session from "
                           "here too."));
    case TourStep::blocks:
        return localized(
            QStringLiteral("A block is a list of websites and apps. While it is on, its websites "
                           "show a block page in your browser, and its apps close as soon as they "
                           "open."));
    case TourStep::locks:
        return localized(
            QStringLiteral("A lock decides how hard a block is to switch off: a timer, set hours, "
                           "typing random text, a wait, a restart, a password or a place. A locked "
                           "block can still take new websites and apps, but nothing in it can be "
                           "removed."));
    case TourStep::sessions:
        return localized(
            QStringLiteral("A session runs one block for a set time. Gentle can be ended early by "
                           "holding a button for 30 seconds. Firm asks for the block's code or a "
                           "15 minute wait, and carries on after a restart."));
    case TourStep::schedules:
        return localized(
            QStringLiteral("Pick the days and hours, and a session starts on its own at that time. "
                           "Click an hour in the week to add one."));
    case TourStep::browsers:
        return localized(
            QStringLiteral("Websites are only blocked in a browser you have connected, here on Home "
                           "or in Settings. While a block with websites is locked, a browser that "
                           "isn't connected is closed after a short countdown."));
    case TourStep::statistics:
        return localized(
            QStringLiteral("Your sessions, the hours you focused and your streak. The \u201CThis "
                           "week\u201D card on Home shows the same at a glance. Counted on this Mac, "
                           "never sent anywhere."));
    }
    return QString();
}

} // namespace halvenmoor
