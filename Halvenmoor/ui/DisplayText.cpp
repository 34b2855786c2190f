/*
 * Keeps the title as given and derives font, colour and shown text from it on each refresh, which
 * runs at construction, on a new title and on a change of appearance or language.
 */
#include "Halvenmoor/ui/DisplayText.h"

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

DisplayText::DisplayText(const QString& text, QWidget* parent) : QLabel(parent), text_(text) {
    setTextFormat(Qt::PlainText);
    followLookAndLanguage(this, [this] { refresh(); });
}

void DisplayText::setTitle(const QString& text) {
    text_ = text;
    refresh();
}

void DisplayText::refresh() {
    // Starting from a fresh font drops the tightening when the language changes to Arabic.
    QFont font = fonts::display();
    if (!AppLanguage::shared().isArabic()) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    }
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color(PaletteColor::ink));
    setPalette(palette);
    setText(uppercasedUnlessArabic(text_));
    // Assistive technology gets the title in its original case.
    setAccessibleName(text_);
}

} // namespace halvenmoor
