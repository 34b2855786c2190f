#pragma once

#include <array>
#include <optional>

#include <QString>

namespace halvenmoor {

// The sections of the main window, in the order of the sidebar and of the
// shortcuts Ctrl-1 … Ctrl-6.
enum class AppSection { home, now, blocks, schedules, history, settings };

inline constexpr std::array<AppSection, 6> allAppSections{AppSection::home,    AppSection::now,
                                                          AppSection::blocks,  AppSection::schedules,
                                                          AppSection::history, AppSection::settings};

QString rawValue(AppSection section);
// Only exactly one of the six raw values.
std::optional<AppSection> appSectionFromRaw(const QString& raw);
// The title, looked up each time: "Home", "Sessions", "Blocks", "Schedules",
// "Statistics", "Settings".
QString appSectionTitle(AppSection section);
// The symbol of its sidebar row: "house", "timer", "shield", "calendar",
// "chart.bar", "gearshape".
QString appSectionSymbol(AppSection section);

} // namespace halvenmoor
