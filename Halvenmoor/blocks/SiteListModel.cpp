#include "Halvenmoor/blocks/SiteListModel.h"

#include <algorithm>

#include "Halvenmoor/text/DisplayTexts.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/web/Presets.h"
#include "HalvenmoorCore/web/SiteListFile.h"
#include "HalvenmoorCore/web/SitePattern.h"

namespace halvenmoor {

std::string_view SiteListModel::rawValue(Ask ask) {
    return ask == Ask::search ? "search" : "url";
}

SiteListModel::SiteListModel(Block& block, SiteDraft& draft, bool isException)
    : block_(block), draft_(draft), isException_(isException) {}

std::vector<std::string> SiteListModel::patterns() const {
    std::vector<std::string> patterns;
    for (const auto& rule : block_.websites) {
        if (rule.isException == isException_) {
            patterns.push_back(rule.pattern);
        }
    }
    return patterns;
}

bool SiteListModel::hasAdultRow() const {
    return !isException_ && block_.presets.count(PresetID::adult) != 0;
}

bool SiteListModel::hasPatterns() const {
    return std::any_of(block_.websites.begin(), block_.websites.end(),
                       [&](const WebsiteRule& rule) { return rule.isException == isException_; });
}

template <class Row> bool SiteListModel::eachRow(Row row) const {
    if (hasAdultRow() && !row(adultKey)) {
        return false;
    }
    for (const auto& rule : block_.websites) {
        if (rule.isException == isException_ && !row(std::string_view(rule.pattern))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SiteListModel::rows() const {
    std::vector<std::string> rows;
    eachRow([&](std::string_view key) {
        rows.emplace_back(key);
        return true;
    });
    return rows;
}

bool SiteListModel::rowsAre(const std::vector<std::pair<std::string, bool>>& shown) const {
    std::size_t index = 0;
    const bool same = eachRow([&](std::string_view key) {
        if (index == shown.size() || shown[index].first != key || shown[index].second == canRemove(key)) {
            return false;
        }
        ++index;
        return true;
    });
    return same && index == shown.size();
}

bool SiteListModel::canRemove(std::string_view key) const {
    if (key == adultKey) {
        return !modes_.adultFixed;
    }
    return !modes_.fixed.contains(key);
}

QString SiteListModel::rowText(std::string_view key) {
    if (key == adultKey) {
        return localized(QStringLiteral("All adult websites"));
    }
    if (const auto pattern = SitePattern::read(key)) {
        return displayText(*pattern);
    }
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

template <class Add> void SiteListModel::withinLimits(Add add) {
    if (!overflow_) {
        add();
        return;
    }
    // Additions go at the end; only an edit changes an entry in place.
    const std::size_t count = block_.websites.size();
    std::optional<WebsiteRule> edited;
    if (draft_.editing) {
        const auto found =
            std::find_if(block_.websites.begin(), block_.websites.end(), [&](const auto& rule) {
                return rule.isException == isException_ && rule.pattern == *draft_.editing;
            });
        if (found != block_.websites.end()) {
            edited = *found;
        }
    }
    const SiteDraft before = draft_;
    const std::vector<WebsiteRule> unchanged = edited ? block_.websites : std::vector<WebsiteRule>{};
    add();
    if (block_.websites.size() == count && !edited) {
        return;
    }
    if (const auto overflow = overflow_(block_)) {
        if (edited) {
            block_.websites = unchanged;
        } else {
            block_.websites.resize(count);
        }
        draft_ = before;
        draft_.show(SiteMessage::overLimit(*overflow), true);
    }
}

void SiteListModel::commit() {
    withinLimits([&] { draft_.commit(block_.websites, isException_); });
}

void SiteListModel::add(const std::vector<std::string>& lines) {
    withinLimits([&] {
        const SiteDraft::Added added = SiteDraft::add(lines, block_.websites, isException_);
        draft_.show(added.message(), !added.bad.empty());
    });
}

void SiteListModel::remove(const std::set<std::string>& keys) {
    std::set<std::string> removable;
    for (const auto& key : keys) {
        if (canRemove(key)) {
            removable.insert(key);
        }
    }
    if (removable.count(std::string(adultKey)) != 0) {
        block_.presets.erase(PresetID::adult);
    }
    std::erase_if(block_.websites, [&](const WebsiteRule& rule) {
        return rule.isException == isException_ && removable.count(rule.pattern) != 0;
    });
    if (draft_.editing && removable.count(*draft_.editing) != 0) {
        draft_ = SiteDraft();
    }
    for (const auto& key : removable) {
        selection_.erase(key);
    }
}

void SiteListModel::edit(const std::string& key) {
    if (!canRemove(key)) {
        return;
    }
    draft_.edit(key);
}

void SiteListModel::selectAll() {
    const auto all = rows();
    selection_ = std::set<std::string>(all.begin(), all.end());
}

bool SiteListModel::canRemoveSelected() const {
    return std::any_of(selection_.begin(), selection_.end(), [&](const auto& key) { return canRemove(key); });
}

void SiteListModel::removeSelected() {
    if (!modes_.readOnly) {
        remove(selection_);
    }
}

std::optional<SiteListModel::Menu> SiteListModel::menu(const std::string& clicked) const {
    if (modes_.readOnly) {
        return std::nullopt;
    }
    Menu menu;
    menu.keys = selection_.count(clicked) != 0 ? selection_ : std::set<std::string>{clicked};
    const std::string& first = *menu.keys.begin();
    menu.edit = menu.keys.size() == 1 && first != adultKey && canRemove(first);
    menu.remove =
        std::any_of(menu.keys.begin(), menu.keys.end(), [&](const auto& key) { return canRemove(key); });
    return menu;
}

void SiteListModel::primaryAction(const std::set<std::string>& keys) {
    if (modes_.readOnly) {
        return;
    }
    for (const auto& row : rows()) {
        if (keys.count(row) != 0) {
            if (row != adultKey && canRemove(row)) {
                edit(row);
            }
            return;
        }
    }
}

void SiteListModel::addPreset(PresetID preset) {
    add(Presets::domains(preset));
}

void SiteListModel::addAdult() {
    block_.presets.insert(PresetID::adult);
}

void SiteListModel::addEverything() {
    add({"*"});
}

std::vector<Block> SiteListModel::copySources(const std::vector<Block>& blocks, bool exceptions) const {
    std::vector<Block> sources;
    for (const auto& other : blocks) {
        const bool hasKind = std::any_of(other.websites.begin(), other.websites.end(),
                                         [&](const auto& rule) { return rule.isException == exceptions; });
        if (other.id != block_.id && hasKind) {
            sources.push_back(other);
        }
    }
    return sources;
}

void SiteListModel::copy(const Block& from, bool exceptions) {
    std::vector<std::string> lines;
    for (const auto& rule : from.websites) {
        if (rule.isException == exceptions) {
            lines.push_back(rule.pattern);
        }
    }
    add(lines);
}

void SiteListModel::importFile(const std::optional<std::string>& bytes) {
    if (!bytes) {
        draft_.show(SiteMessage::unreadableFile(), true);
        return;
    }
    withinLimits([&] {
        const SiteListFile::Imported imported = SiteListFile::import(*bytes, block_.websites, isException_);
        draft_.show(imported.message, imported.isProblem);
    });
}

void SiteListModel::confirmPrompt() {
    if (ask_) {
        add({SiteListFile::promptLine(rawValue(*ask_), word)});
    }
    word.clear();
    ask_.reset();
}

void SiteListModel::cancelPrompt() {
    word.clear();
    ask_.reset();
}

std::string SiteListModel::exportContent() const {
    return SiteListFile::content(patterns());
}

void SiteListModel::exportFailed() {
    draft_.show(SiteMessage::unsavedFile(), true);
}

} // namespace halvenmoor
