#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "Halvenmoor/ui/DrawnText.h"
#include "HalvenmoorCore/model/OnboardingDemoScript.h"
#include "HalvenmoorCore/model/OnboardingGoal.h"
#include "HalvenmoorCore/model/OnboardingPull.h"

class QPainter;

namespace halvenmoor {

// The picture on the film's laptop: a desktop with a menu bar, the app's
// window whose blocks come in one by one, a browser in which a search or an
// address is typed, and the block page that replaces the browser's page. It
// is drawn from one frame of the film and the user's answers alone: no
// state, no timer, no input; a picture, hidden from accessibility. Laid out
// in the app language's direction, except the address field, the loading
// strip and the pointer's shape.
class OnboardingDemoScreen : public QWidget {
    Q_OBJECT

  public:
    struct Content {
        OnboardingDemoScript::State state;
        // The plan's pulls in order; the first four are the app's rows.
        std::vector<OnboardingPull> pulls;
        // The blocked site's host and the pull it answers.
        std::optional<std::string> site;
        std::optional<OnboardingPull> sitePull;
        // The user's reason and goals, shown on the block page.
        std::optional<QString> reason;
        std::vector<OnboardingGoal> goals;
    };

    explicit OnboardingDemoScreen(QWidget* parent = nullptr);

    void setContent(Content content);
    const Content& content() const { return content_; }

    // Draws the picture into a rectangle of `size` at the painter's origin;
    // with `texts`, adds each text it paints there, whole, with the room it
    // is given in the picture's coordinates.
    static void paint(QPainter& painter, const QSizeF& size, const Content& content,
                      std::vector<DrawnText>* texts = nullptr);

    // The opacity of the app's row `row` (from 0) when `rows` have come in.
    static double rowOpacity(double rows, int row);
    // The address bar's text: the address; "search" while a search is typed;
    // else nothing.
    static QString addressText(const OnboardingDemoScript::State& state);
    // The search page fades while a page loads and goes once an address is typed.
    static double searchPageOpacity(const OnboardingDemoScript::State& state);
    // The pull whose block page shows: adult for a search; for a site, the
    // site's pull, else the first pull, else social.
    static OnboardingPull blockedPull(const Content& content);
    // Where the pointer's tip lies on a screen of `size`; mirrored in a
    // right-to-left layout.
    static QPointF pointerTip(OnboardingDemoScript::Point cursor, QSizeF size, bool rightToLeft);

    // The menu bar across the top of a screen of `size` and where its
    // pieces lie: the capsules standing for menus, the leading ones first
    // and then the one at the trailing end, the logo and the dot beside it.
    struct MenuBar {
        QRectF bar;
        std::vector<QRectF> capsules;
        QRectF logo;
        QRectF dot;
    };
    static MenuBar menuBar(QSizeF size, bool rightToLeft);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Content content_;
};

} // namespace halvenmoor
