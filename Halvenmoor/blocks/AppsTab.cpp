#include "Halvenmoor/blocks/AppsTab.h"

#include <algorithm>
#include <map>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/AccentSwitch.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/NameLabel.h"
#include "Halvenmoor/ui/PlainField.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/TextLabel.h"
#include "HalvenmoorCore/support/FileRead.h"
#include "platform/DesktopEntry.h"

namespace halvenmoor {

namespace {

// The icon a desktop entry names: a file when its Icon is a path, else the
// theme's icon of that name; empty when there is none.
QIcon entryIcon(const std::string& desktopFile) {
    static std::map<std::string, QIcon> cache;
    if (const auto found = cache.find(desktopFile); found != cache.end()) {
        return found->second;
    }
    QIcon icon;
    if (const FileRead text = readFile(desktopFile, std::size_t{1} << 20)) {
        if (const auto group = DesktopEntry::readGroup(*text)) {
            if (const auto name = group->find("Icon"); name != group->end() && !name->second.empty()) {
                const QString value = QString::fromStdString(name->second);
                icon = QFileInfo(value).isAbsolute() ? QIcon(value) : QIcon::fromTheme(value);
            }
        }
    }
    cache.emplace(desktopFile, icon);
    return icon;
}

// One app: its icon, its name (with why it can't be blocked, when it
// can't) and its switch, with the row divider above every row but the first.
class AppRow : public QWidget {
  public:
    AppRow(const AppChoice& app, bool divider, QWidget* parent) : QWidget(parent), divider_(divider) {
        setMinimumHeight(42);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 0, 14, 0);
        row->setSpacing(10);
        auto* icon = new QLabel(this);
        icon->setFixedSize(24, 24);
        if (app.path) {
            icon->setPixmap(entryIcon(*app.path).pixmap(24, 24));
        }
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 6, 0, 6);
        texts->setSpacing(2);
        auto* name =
            new NameLabel(QString::fromStdString(app.displayName), systemFont(13), PaletteColor::ink, this);
        texts->addWidget(name);
        if (!app.recognised) {
            const QString why =
                localized(QStringLiteral("Can't be blocked: Halven Moor can't tell when it's running."));
            auto* note = new TextLabel(why, systemFont(11), PaletteColor::inkMuted, this);
            note->setWordWrap(true);
            texts->addWidget(note);
        }
        row->addLayout(texts, 1);
        toggle = new AccentSwitch(true, this);
        toggle->setAppliesRequests(false);
        toggle->setAccessibleName(QString::fromStdString(app.displayName));
        row->addWidget(toggle);
    }

    AccentSwitch* toggle;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (divider_) {
            QPainter painter(this);
            drawRowDivider(painter, *this);
        }
    }

  private:
    bool divider_;
};

} // namespace

bool AppsTab::isInBlock(const Block& block, std::string_view bundleID) {
    return std::any_of(block.apps.begin(), block.apps.end(),
                       [&](const AppRule& app) { return app.bundleID == bundleID; });
}

void AppsTab::setPicked(Block& block, const AppRule& app, bool on) {
    if (on) {
        if (!isInBlock(block, app.bundleID)) {
            block.apps.push_back(app);
        }
        return;
    }
    std::erase_if(block.apps, [&](const AppRule& own) { return own.bundleID == app.bundleID; });
}

std::vector<AppChoice> AppsTab::visibleApps(const std::vector<AppChoice>& apps, const Block& block,
                                            const QString& query, bool readOnly) {
    std::vector<AppChoice> picked;
    std::vector<AppChoice> others;
    for (const auto& app : apps) {
        if (!query.isEmpty() &&
            !QString::fromStdString(app.displayName).contains(query, Qt::CaseInsensitive)) {
            continue;
        }
        (isPicked(block, app.bundleID) ? picked : others).push_back(app);
    }
    if (!readOnly) {
        picked.insert(picked.end(), others.begin(), others.end());
    }
    return picked;
}

bool AppsTab::canSwitch(const AppChoice& app, const Block& block, bool readOnly,
                        const std::set<std::string>& fixed) {
    if (readOnly || fixed.count(app.bundleID) != 0) {
        return false;
    }
    // One the block holds from before can still be taken out.
    return app.recognised || isPicked(block, app.bundleID);
}

AppsTab::AppsTab(Block& block, bool readOnly, std::set<std::string> fixed,
                 std::function<std::vector<AppChoice>()> installedApps, QWidget* parent)
    : QWidget(parent), block_(block), readOnly_(readOnly), fixed_(std::move(fixed)),
      installedApps_(std::move(installedApps)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(localized(QStringLiteral("Search apps")));
    applyPlainFieldLook(search_);
    column_->addWidget(search_);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    rebuild();
    column_->addStretch(1);
}

void AppsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loaded_) {
        loaded_ = true;
        // The scan runs once the tab is on screen; until then it is empty.
        QTimer::singleShot(0, this, [this] { reload(); });
    }
}

void AppsTab::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (regroupPending_) {
        rebuild();
    }
}

void AppsTab::reload() {
    loaded_ = true;
    apps_ = installedApps_ ? installedApps_() : std::vector<AppChoice>{};
    rebuild();
}

void AppsTab::setFixed(std::set<std::string> fixed) {
    if (fixed == fixed_) {
        return;
    }
    fixed_ = std::move(fixed);
    rebuild();
}

void AppsTab::refresh() {
    rebuild();
}

AccentSwitch* AppsTab::switchFor(const std::string& bundleID) const {
    for (const auto& [id, toggle] : switches_) {
        if (id == bundleID) {
            return toggle;
        }
    }
    return nullptr;
}

void AppsTab::rebuild() {
    regroupPending_ = false;
    auto* group = new RowGroup(this);
    switches_.clear();
    const auto shown = visibleApps(apps_, block_, search_->text(), readOnly_);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const AppChoice app = shown[i];
        auto* row = new AppRow(app, i != 0, group);
        row->toggle->setChecked(isPicked(block_, app.bundleID));
        row->toggle->setEnabled(canSwitch(app, block_, readOnly_, fixed_));
        connect(row->toggle, &AccentSwitch::toggleRequested, this,
                [this, app, toggle = row->toggle](bool on) {
                    setPicked(block_, app, on);
                    if (underMouse()) {
                        // Regrouped now, the list would slide another app's switch
                        // under the pointer: the rows keep their places until it leaves.
                        toggle->setChecked(on);
                        regroupPending_ = true;
                    } else {
                        // The row moves between the groups: rebuild after this click ends.
                        QTimer::singleShot(0, this, [this] { rebuild(); });
                    }
                    emit blockChanged();
                });
        group->addRow(row);
        switches_.emplace_back(app.bundleID, row->toggle);
    }
    if (group_) {
        column_->replaceWidget(group_, group);
        group_->hide();
        group_->deleteLater();
    } else {
        column_->addWidget(group);
    }
    group_ = group;
    group_->show();
}

} // namespace halvenmoor
