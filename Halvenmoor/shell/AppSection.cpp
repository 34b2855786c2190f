#include "Halvenmoor/shell/AppSection.h"

#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/support/EnumNames.h"

namespace halvenmoor {

namespace {

constexpr EnumNames<AppSection, 6> sectionNames{
    "AppSection", {"home", "now", "blocks", "schedules", "history", "settings"}};

} // namespace

QString rawValue(AppSection section) {
    return QString::fromUtf8(sectionNames.rawText(section));
}

std::optional<AppSection> appSectionFromRaw(const QString& raw) {
    return sectionNames.parseRaw(raw.toStdString());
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
