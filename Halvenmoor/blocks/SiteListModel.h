#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

#include "HalvenmoorCore/model/Block.h"
#include "HalvenmoorCore/model/BlocksLimits.h"
#include "HalvenmoorCore/model/PresetID.h"
#include "HalvenmoorCore/web/SiteDraft.h"

namespace halvenmoor {

// What one site list of the block editor shows and does: the websites half
// or the exceptions half of a block's rules (the websites half also lists
// the adult category as one row, "#adult"), its entry box, its selection and
// every way to add to it or remove from it. It edits the editor's working
// copy and draft, which must outlive it. The view draws what this says.
class SiteListModel {
  public:
    static constexpr std::string_view adultKey = "#adult";

    // What the block's lock allows on this list.
    struct Modes {
        bool readOnly = false;                    // nothing can be changed
        std::set<std::string, std::less<>> fixed; // patterns that can be neither edited nor removed
        bool adultFixed = false;                  // the adult row can't be removed
        bool addOnly = false;                     // the entire internet can't be added
        bool operator==(const Modes&) const = default;
    };

    // The "containing…" prompt; the raw value starts its line.
    enum class Ask { search, url };
    static std::string_view rawValue(Ask ask);

    // The limit the blocks would pass with the block as it is (none: it
    // fits), and the room left.
    using Overflow = std::function<std::optional<BlocksOverflow>(const Block&)>;

    SiteListModel(Block& block, SiteDraft& draft, bool isException);

    bool isException() const { return isException_; }
    const Modes& modes() const { return modes_; }
    void setModes(Modes modes) { modes_ = std::move(modes); }
    // Every way of adding to the list is refused whole, the box left as it
    // was, when the block would take the blocks past their limits.
    void setOverflow(Overflow overflow) { overflow_ = std::move(overflow); }
    const Block& block() const { return block_; }
    const SiteDraft& draft() const { return draft_; }

    // The patterns of this half, in list order.
    std::vector<std::string> patterns() const;
    // The row keys: "#adult" first on the websites half while the block
    // holds the adult category, then the patterns.
    std::vector<std::string> rows() const;
    // Whether `shown` (each row key with whether it can't be removed) is the
    // rows as they are now; read in place, as a list can be long and the
    // view asks on every change.
    bool rowsAre(const std::vector<std::pair<std::string, bool>>& shown) const;
    bool canRemove(std::string_view key) const;
    // The text a row shows, in the app's language.
    static QString rowText(std::string_view key);

    // The entry box.
    void setText(const std::string& text) { draft_.text = text; }
    bool canCommit() const { return !draft_.isEmpty(); }
    bool isEditing() const { return draft_.editing.has_value(); }
    void commit();
    // Adds many entries and reports the outcome under the box.
    void add(const std::vector<std::string>& lines);
    void remove(const std::set<std::string>& keys);
    void edit(const std::string& key);

    // The selection, by row key.
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> keys) { selection_ = std::move(keys); }
    void selectAll();
    void selectNone() { selection_.clear(); }
    bool canSelect() const { return hasAdultRow() || hasPatterns(); }
    bool canRemoveSelected() const;
    void removeSelected();

    // The context menu for a row: the selection when the row is in it, else
    // the row alone; none while read-only.
    struct Menu {
        std::set<std::string> keys;
        bool edit = false;   // exactly one key, a pattern that can be removed
        bool remove = false; // some key can be removed
        bool operator==(const Menu&) const = default;
    };
    std::optional<Menu> menu(const std::string& clicked) const;
    // A double-click: edits the first of the keys in row order when it can.
    void primaryAction(const std::set<std::string>& keys);

    // The Import menu.
    bool offersAdult() const { return !isException_; }
    bool offersEverything() const { return !isException_ && !modes_.addOnly; }
    void addPreset(PresetID preset);
    void addAdult();
    void addEverything();
    // The saved blocks other than this one holding rules of the given kind.
    std::vector<Block> copySources(const std::vector<Block>& blocks, bool exceptions) const;
    void copy(const Block& from, bool exceptions);
    // A file's bytes, or none when it couldn't be read.
    void importFile(const std::optional<std::string>& bytes);

    // The "containing…" prompt.
    const std::optional<Ask>& ask() const { return ask_; }
    void setAsk(std::optional<Ask> ask) { ask_ = ask; }
    std::string word;
    void confirmPrompt();
    void cancelPrompt();

    // Export.
    bool canExport() const { return hasPatterns(); }
    std::string exportContent() const;
    void exportFailed();

  private:
    // Runs one addition to the list, and undoes it when it passes a limit.
    template <class Add> void withinLimits(Add add);
    bool hasAdultRow() const;
    bool hasPatterns() const;
    // Calls `row` with each row key in order until it answers false; false
    // when it did.
    template <class Row> bool eachRow(Row row) const;

    Block& block_;
    SiteDraft& draft_;
    bool isException_;
    Modes modes_;
    std::set<std::string> selection_;
    std::optional<Ask> ask_;
    Overflow overflow_;
};

} // namespace halvenmoor
