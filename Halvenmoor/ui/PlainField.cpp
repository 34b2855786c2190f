#include "Halvenmoor/ui/PlainField.h"

#include <QGuiApplication>
#include <QLineEdit>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/ui/Drawing.h"

namespace halvenmoor {

void alignField(QLineEdit* field) {
    const Qt::LayoutDirection environment = field->parentWidget() != nullptr
                                                ? field->parentWidget()->layoutDirection()
                                                : QGuiApplication::layoutDirection();
    const Qt::LayoutDirection application = QGuiApplication::layoutDirection();
    if (environment == application) {
        field->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    } else {
        field->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        field->setLayoutDirection(application);
    }
}

void applyPlainFieldLook(QLineEdit* field) {
    field->setFrame(false);
    field->setFont(systemFont(13));
    field->setFixedHeight(32);
    followLookAndLanguage(field, [field] {
        const QColor fill = color(PaletteColor::contrast, 0.06);
        const QColor ink = color(PaletteColor::ink);
        const QColor faint = color(PaletteColor::inkFaint);
        field->setStyleSheet(
            QStringLiteral("QLineEdit { background: rgba(%1,%2,%3,%4); color: %5; border: none;"
                           " border-radius: 8px; padding: 0 10px; }")
                .arg(fill.red())
                .arg(fill.green())
                .arg(fill.blue())
                .arg(fill.alphaF())
                .arg(ink.name()));
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, faint);
        field->setPalette(palette);
        alignField(field);
    });
}

} // namespace halvenmoor
