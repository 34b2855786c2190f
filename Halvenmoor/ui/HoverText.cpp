#include "Halvenmoor/ui/HoverText.h"

#include <QHelpEvent>
#include <QToolTip>

namespace halvenmoor {

bool answerHover(QWidget& widget, QEvent* event,
                 const std::function<std::optional<QString>(const QPoint& at)>& hovered) {
    if (event->type() != QEvent::ToolTip) {
        return false;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const auto text = hovered(help->pos())) {
        QToolTip::showText(help->globalPos(), *text, &widget);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

} // namespace halvenmoor
