#include "Halvenmoor/ui/FixedAppearance.h"

#include <utility>

#include <QChildEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include "Halvenmoor/look/Palette.h"

namespace halvenmoor {

namespace {

// Watches the widgets of a root and delivers each paint of theirs again,
// under the appearance: a filter sees an event only before its widget does.
class AppearanceKeeper : public QObject {
  public:
    explicit AppearanceKeeper(QWidget& root) : QObject(&root), root_(&root) {
        setObjectName(QStringLiteral("fixedAppearance"));
        watch(root);
    }

    // Whether that changed it.
    bool setAppearance(std::optional<AppAppearance::Choice> appearance) {
        return std::exchange(appearance_, appearance) != appearance;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType()) {
                watch(*static_cast<QWidget*>(child));
            }
        } else if (event->type() == QEvent::Paint && appearance_ && !painting_ && watched->isWidgetType() &&
                   root_ != nullptr && root_->isAncestorOf(static_cast<QWidget*>(watched))) {
            const AppearanceOverride scope(*appearance_);
            painting_ = true;
            QCoreApplication::sendEvent(watched, event);
            painting_ = false;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // A widget made with its parent is watched before it has children of
    // its own; one added whole brings them along.
    void watch(QWidget& widget) {
        widget.installEventFilter(this);
        for (QWidget* inside : widget.findChildren<QWidget*>()) {
            inside->installEventFilter(this);
        }
    }

    QPointer<QWidget> root_;
    std::optional<AppAppearance::Choice> appearance_;
    bool painting_ = false;
};

} // namespace

void setFixedAppearance(QWidget& root, std::optional<AppAppearance::Choice> appearance) {
    auto* keeper = static_cast<AppearanceKeeper*>(
        root.findChild<QObject*>(QStringLiteral("fixedAppearance"), Qt::FindDirectChildrenOnly));
    if (keeper == nullptr) {
        if (!appearance) {
            return;
        }
        keeper = new AppearanceKeeper(root);
    }
    if (keeper->setAppearance(appearance)) {
        root.update();
    }
}

} // namespace halvenmoor
