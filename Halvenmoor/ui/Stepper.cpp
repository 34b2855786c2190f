#include "Halvenmoor/ui/Stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvenmoor {

QWidget* newStepper(QLabel* value, const QString& name, std::function<void(int)> step, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(value);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    for (const int direction : {1, -1}) {
        auto* arrow = new QToolButton(box);
        arrow->setArrowType(direction > 0 ? Qt::UpArrow : Qt::DownArrow);
        arrow->setAutoRaise(true);
        arrow->setFixedSize(18, 13);
        arrow->setAccessibleName(name);
        QObject::connect(arrow, &QToolButton::clicked, box, [step, direction] { step(direction); });
        arrows->addWidget(arrow);
    }
    row->addLayout(arrows);
    return box;
}

} // namespace halvenmoor
