#pragma once

#include <functional>
#include <optional>

#include <QEvent>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace halvenmoor {

// Answers a widget's tooltip event with the text `hovered` gives for the
// point under the pointer (a name the widget shows cut short, say), or hides
// any tooltip where it gives none. Whether `event` was a tooltip event.
bool answerHover(QWidget& widget, QEvent* event,
                 const std::function<std::optional<QString>(const QPoint& at)>& hovered);

} // namespace halvenmoor
