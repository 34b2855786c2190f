#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/DaemonState.h"
#include "HalvenmoorCore/model/LockQuestions.h"

class QVBoxLayout;

namespace halvenmoor {

class DisplayText;
class Shield;
class TextLabel;

// What the home screen reads of the app.
struct HomeServices {
    std::function<const DaemonState&()> state;
    std::function<const std::vector<Block>&()> blocks;
    std::function<std::optional<Block>(const Uuid&)> block;
    // Which blocks are enforced and locked, and whether websites go
    // unblocked; without them nothing is locked and every block on is enforced.
    const LockQuestions* locks = nullptr;
    std::function<std::optional<QString>()> browserWarning;
    // A block's picture at a side in points.
    std::function<QWidget*(const QString& icon, int side)> blockIcon;
    // The shown name of a lock's kind.
    std::function<QString(const BlockLock&)> lockKindName;
    // The session tile was pressed.
    std::function<void()> openSessions;
};

// The home screen: whether anything protects the user now, what is active,
// and beside it the browser card and this week's insights.
class HomeView : public QWidget {
    Q_OBJECT

  public:
    // One line of the active list.
    struct Active {
        Uuid id;
        QString name;
        QString icon;
        QString detail;
        bool locked = false;
        bool operator==(const Active&) const = default;
    };

    // Takes the two cards of the side column.
    HomeView(HomeServices services, QWidget* browserCard, QWidget* insights, QWidget* parent = nullptr);

    // The running session first, then every other enforced block in store
    // order: the session's own block is listed once, as the session.
    std::vector<Active> active() const;
    Active entry(const Block& block) const;

    // Call when the daemon state, the blocks, the places or the browsers change.
    void refresh();

    QString statusWord() const;
    QString statusLine() const;
    bool shieldActive() const;

  private:
    // The blocker has looked for browsers, has site rules, and none is connected.
    bool websitesExposed() const;
    void rebuildList(const std::vector<Active>& lines);

    HomeServices services_;
    Shield* shield_ = nullptr;
    DisplayText* heading_ = nullptr;
    TextLabel* caption_ = nullptr;
    TextLabel* status_ = nullptr;
    TextLabel* line_ = nullptr;
    QWidget* tile_ = nullptr;
    TextLabel* tileText_ = nullptr;
    QWidget* tileIcon_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QWidget* listPage_ = nullptr;
    std::optional<std::vector<Active>> shownLines_;
    bool shownSession_ = false;
};

} // namespace halvenmoor
