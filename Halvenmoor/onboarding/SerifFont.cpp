#include "Halvenmoor/onboarding/SerifFont.h"

#include <QFontDatabase>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

const QString family = QStringLiteral("Instrument Serif");

bool familyAvailable() {
    return QFontDatabase::families().contains(family);
}

QFont fallback(double size) {
    return systemFont(size * 0.62, QFont::DemiBold);
}

QFont face(double size) {
    QFont font(family);
    font.setPixelSize(qRound(size)); // a point is a logical pixel, as everywhere in the app
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace

bool registerSerifFontFile(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    // When adding fails (the face may be installed already), what counts is
    // whether the face can be had at all.
    (void)QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
    return familyAvailable();
}

bool registerSerifFont() {
    static const bool usable = [] {
        const auto file = resourcePath("fonts/InstrumentSerif-Regular.ttf");
        return file && registerSerifFontFile(*file);
    }();
    return usable;
}

QFont serifFont(double size) {
    if (AppLanguage::shared().isArabic() || !registerSerifFont()) {
        return fallback(size);
    }
    return face(size);
}

QFont serifFontAnyLanguage(double size) {
    return registerSerifFont() ? face(size) : fallback(size);
}

} // namespace halvenmoor
