#include "Halvenmoor/look/AppLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"

namespace halvenmoor {

namespace {

void applyPalette() {
    QPalette palette;
    const QColor canvas = color(PaletteColor::canvas);
    const QColor surface = color(PaletteColor::surface);
    const QColor ink = color(PaletteColor::ink);
    const QColor muted = color(PaletteColor::inkMuted);
    const QColor faint = color(PaletteColor::inkFaint);
    const QColor accent = color(PaletteColor::accent);
    palette.setColor(QPalette::Window, canvas);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, surface);
    palette.setColor(QPalette::AlternateBase, color(PaletteColor::raised));
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, color(PaletteColor::raised));
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::ToolTipBase, color(PaletteColor::raised));
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, faint);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Light, color(PaletteColor::lineStrong));
    palette.setColor(QPalette::Midlight, color(PaletteColor::line));
    palette.setColor(QPalette::Mid, color(PaletteColor::line));
    palette.setColor(QPalette::Dark, color(PaletteColor::lineStrong));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, muted);
    }
    QApplication::setPalette(palette);
}

} // namespace

void installAppLook() {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(style);
    }
    useAppFonts();
    followDesktopAnimations();
    applyPalette();
    applyLayoutDirection(AppLanguage::shared().current());
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&AppAppearance::shared(), &AppAppearance::currentChanged, qApp,
                         [] { applyPalette(); });
        QObject::connect(&AppLanguage::shared(), &AppLanguage::currentChanged, qApp,
                         [](AppLanguage::Choice choice) { applyLayoutDirection(choice); });
    }
}

} // namespace halvenmoor
