#pragma once

// Pictures of screens for a person to look at, in every look the app has:
// English and Arabic, dark and light. They land in <build>/screens, or in
// $HALVENMOOR_SCREENS when set.

#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor::test {

inline QDir screensFolder() {
    const QByteArray configured = qgetenv("HALVENMOOR_SCREENS");
    QDir folder(configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")
                                     : QString::fromLocal8Bit(configured));
    folder.mkpath(QStringLiteral("."));
    return folder;
}

struct Look {
    AppLanguage::Choice language;
    AppAppearance::Choice appearance;
    QString name() const {
        return AppLanguage::rawValue(language) + QLatin1Char('-') + AppAppearance::rawValue(appearance);
    }
};

inline std::vector<Look> allLooks() {
    std::vector<Look> looks;
    for (const auto language : AppLanguage::allChoices) {
        for (const auto appearance : AppAppearance::allChoices) {
            looks.push_back({language, appearance});
        }
    }
    return looks;
}

// Saves a picture of a widget under a name; fails when it came out blank.
inline void savePicture(QWidget& widget, const QString& name) {
    QCoreApplication::processEvents();
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    ASSERT_TRUE(picture.save(screensFolder().filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

} // namespace halvenmoor::test
