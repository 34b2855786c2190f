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

namespace {

QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

} // namespace

void applyPlainFieldLook(QLineEdit* field, PlainFieldLook look) {
    field->setFrame(false);
    field->setFont(systemFont(look.points));
    field->setFixedHeight(look.height);
    followLookAndLanguage(field, [field, look] {
        const QColor fill = color(PaletteColor::contrast, look.fill);
        const QColor ink = color(PaletteColor::ink);
        const QColor faint = color(PaletteColor::inkFaint);
        const QString border = look.border > 0 ? QStringLiteral("1px solid ") +
                                                     cssColor(color(PaletteColor::contrast, look.border))
                                               : QStringLiteral("none");
        // The line is inside the edge, so the text keeps its room beside it.
        const int room = look.room - (look.border > 0 ? 1 : 0);
        field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: %3;"
                                            " border-radius: %4px; padding: 0 %5px; }")
                                 .arg(cssColor(fill), ink.name(), border)
                                 .arg(look.radius)
                                 .arg(room));
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, faint);
        field->setPalette(palette);
        alignField(field);
    });
}

} // namespace halvenmoor
