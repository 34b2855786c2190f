#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QWidget>

#include "HalvenmoorCore/model/AppChoice.h"
#include "HalvenmoorCore/model/AppRule.h"
#include "HalvenmoorCore/model/Block.h"

class QLineEdit;
class QVBoxLayout;

namespace halvenmoor {

class AccentSwitch;
class RowGroup;

// The block editor's Apps tab: the installed apps, searchable by name, each
// with a switch that puts it into the edited block or takes it out. The
// block's own apps stand at the top; an app switched under the pointer
// keeps its place until the pointer leaves the tab. Apps in `fixed` (those of a locked
// stored block) keep their switch on; an app of the block that isn't
// installed isn't listed and stays in the block. An app whose processes
// can't be told says so under its name and can't be switched on.
class AppsTab : public QWidget {
    Q_OBJECT

  public:
    // `installedApps` lists the apps, sorted by name; it is asked each time
    // the tab is shown. `block` must outlive the tab.
    AppsTab(Block& block, bool readOnly, std::set<std::string> fixed,
            std::function<std::vector<AppChoice>()> installedApps, QWidget* parent = nullptr);

    // Whether the block holds an app with exactly this bundle identifier.
    static bool isInBlock(const Block& block, std::string_view bundleID);
    static bool isPicked(const Block& block, std::string_view bundleID) { return isInBlock(block, bundleID); }
    // On: appends the app unless it is in the block already. Off: removes
    // every entry of the app.
    static void setPicked(Block& block, const AppRule& app, bool on);
    // The apps whose name holds the query (any case; all for an empty
    // query), the block's own first, each group in the given order; only the
    // block's own while read-only.
    static std::vector<AppChoice> visibleApps(const std::vector<AppChoice>& apps, const Block& block,
                                              const QString& query, bool readOnly);
    // Whether the app's switch can be used: not while read-only, nor for a
    // fixed app, nor to put in an app whose processes can't be told.
    static bool canSwitch(const AppChoice& app, const Block& block, bool readOnly,
                          const std::set<std::string>& fixed);

    void setFixed(std::set<std::string> fixed);
    // Shows the block as it is now (after the editor replaced it).
    void refresh();
    // Scans the installed apps again.
    void reload();

    const std::vector<AppChoice>& apps() const { return apps_; }
    QLineEdit* searchField() const { return search_; }
    // The switch of a listed app, or null.
    AccentSwitch* switchFor(const std::string& bundleID) const;

  signals:
    void blockChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void rebuild();

    Block& block_;
    bool readOnly_;
    std::set<std::string> fixed_;
    std::function<std::vector<AppChoice>()> installedApps_;
    std::vector<AppChoice> apps_;
    bool loaded_ = false;
    bool regroupPending_ = false; // a switch changed under the pointer
    QLineEdit* search_;
    RowGroup* group_ = nullptr;
    QVBoxLayout* column_;
    std::vector<std::pair<std::string, AccentSwitch*>> switches_;
};

} // namespace halvenmoor
