#include "Halvenmoor/shell/AppSection.h"

#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

QString rawValue(AppSection section) {
    switch (section) {
    case AppSection::home:
        return QStringLiteral("home");
    case AppSection::now:
        return QStringLiteral("now");
    case AppSection::blocks:
        return QStringLiteral("blocks");
    case AppSection::schedules:
        return QStringLiteral("schedules");
    case AppSection::history:
        return QStringLiteral("history");
    case AppSection::settings:
        return QStringLiteral("settings");
    }
    return {};
}

std::optional<AppSection> appSectionFromRaw(const QString& raw) {
    for (const AppSection section : allAppSections) {
        if (rawValue(section) == raw) {
            return section;
        }
    }
    return std::nullopt;
}

QString appSectionTitle(AppSection section) {
    switch (section) {
    case AppSection::home:
        return localized(QStringLiteral("Home"));
    case AppSection::now:
        return localized(QStringLiteral("Sessions"));
    case AppSection::blocks:
        return localized(QStringLiteral("Blocks"));
    case AppSection::schedules:
        return localized(QStringLiteral("Schedules"));
    case AppSection::history:
        return localized(QStringLiteral("Statistics"));
    case AppSection::settings:
        return localized(QStringLiteral("Settings"));
    }
    return {};
}

QString appSectionSymbol(AppSection section) {
    switch (section) {
    case AppSection::home:
        return QStringLiteral("house");
    case AppSection::now:
        return QStringLiteral("timer");
    case AppSection::blocks:
        return QStringLiteral("shield");
    case AppSection::schedules:
        return QStringLiteral("calendar");
    case AppSection::history:
        return QStringLiteral("chart.bar");
    case AppSection::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

} // namespace halvenmoor
