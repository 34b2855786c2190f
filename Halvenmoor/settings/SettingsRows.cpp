#include "Halvenmoor/settings/SettingsRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/FormRow.h"
#include "Halvenmoor/ui/PillChoice.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/SettingsGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

// The permission states of the location source.
constexpr int notDetermined = 0;
constexpr int authorized = 3;

// A group holding one labelled row with a choice of pills.
RowGroup* pillRow(QWidget* owner, const QString& label, PillChoice* choice) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new RowGroup(owner);
    // The pills keep their own width at the row's trailing end.
    choice->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    group->addRow(new FormRow(label, false, choice, group));
    layout->addWidget(group);
    return group;
}

// "On" with a check mark, in the success colour.
class OnLabel : public QWidget {
  public:
    explicit OnLabel(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        auto* mark = new QLabel(this);
        row->addWidget(mark, 0, Qt::AlignVCenter);
        row->addWidget(new TextLabel(text("On"), systemFont(13, QFont::Medium), PaletteColor::success, this),
                       0, Qt::AlignVCenter);
        followLookAndLanguage(this, [this, mark] {
            mark->setPixmap(symbolPixmap(QStringLiteral("checkmark.circle.fill"), QSizeF(13, 13),
                                         color(PaletteColor::success), devicePixelRatioF()));
        });
        setAccessibleName(text("On"));
    }
};

} // namespace

LanguageRow::LanguageRow(QWidget* parent) : QWidget(parent) {
    using Choice = AppLanguage::Choice;
    // Each name in its own language, never looked up.
    choice_ = new PillChoice({{QStringLiteral("English"), QVariant::fromValue(int(Choice::english))},
                              {QStringLiteral("العربية"), QVariant::fromValue(int(Choice::arabic))}},
                             QVariant::fromValue(int(AppLanguage::shared().current())));
    pillRow(this, text("Language"), choice_);
    connect(choice_, &PillChoice::selectionChanged, this, [](const QVariant& value) {
        const auto choice = static_cast<Choice>(value.toInt());
        // The language already chosen is not written again.
        if (choice != AppLanguage::shared().current()) {
            AppLanguage::shared().setCurrent(choice);
        }
    });
    connect(&AppLanguage::shared(), &AppLanguage::currentChanged, choice_,
            [this](Choice choice) { choice_->setSelection(QVariant::fromValue(int(choice))); });
}

AppearanceRow::AppearanceRow(QWidget* parent) : QWidget(parent) {
    using Choice = AppAppearance::Choice;
    choice_ = new PillChoice({{text("Dark"), QVariant::fromValue(int(Choice::dark))},
                              {text("Light"), QVariant::fromValue(int(Choice::light))}},
                             QVariant::fromValue(int(AppAppearance::shared().current())));
    pillRow(this, text("Appearance"), choice_);
    connect(choice_, &PillChoice::selectionChanged, this, [](const QVariant& value) {
        const auto choice = static_cast<Choice>(value.toInt());
        if (choice != AppAppearance::shared().current()) {
            AppAppearance::shared().setCurrent(choice);
        }
    });
    connect(&AppAppearance::shared(), &AppAppearance::currentChanged, choice_,
            [this](Choice choice) { choice_->setSelection(QVariant::fromValue(int(choice))); });
}

PrivateWindowsRow::PrivateWindowsRow(QSettings& defaults, QWidget* parent)
    : ToggleRow(text("Close private windows"),
                text("While a block with adult sites is on. Works in Chrome, Edge, Brave, Vivaldi, Opera and "
                     "Arc; Safari doesn't let other apps see its private windows."),
                true, defaults.value(QLatin1String(key), false).toBool(), std::nullopt, parent) {
    connect(this, &ToggleRow::isOnChanged, this,
            [&defaults](bool on) { defaults.setValue(QLatin1String(key), on); });
}

LocationSection::LocationSection(LocationServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new SettingsGroup(text("Location"), this);
    auto* trailing = new QWidget(group);
    auto* stack = new QHBoxLayout(trailing);
    stack->setContentsMargins(0, 0, 0, 0);
    on_ = new OnLabel(trailing);
    button_ = new SheetButton(
        QString(), true, true,
        [this] {
            if (services_.requestAccess) {
                services_.requestAccess();
            }
        },
        trailing);
    stack->addWidget(on_);
    stack->addWidget(button_);
    group->addRow(new FormRow(text("Location access"), false, trailing, group));
    auto* helpBox = new QWidget(group);
    auto* helpRow = new QVBoxLayout(helpBox);
    helpRow->setContentsMargins(14, 0, 14, 12);
    help_ = new TextLabel(QString(), systemFont(12), PaletteColor::inkMuted, helpBox);
    help_->setWordWrap(true);
    helpRow->addWidget(help_);
    group->addRow(helpBox);
    layout->addWidget(group);
    if (services_.follow) {
        services_.follow(this, [this] { refresh(); });
    }
    refresh();
}

QString LocationSection::helpText(int authorization) {
    if (authorization == authorized) {
        return text("Used only for blocks with a location lock. Where your Mac is never leaves it.");
    }
    if (authorization == notDetermined) {
        return text("Needed only for blocks with a location lock.");
    }
    return text(
        "Turn on Halven Moor in Privacy & Security › Location Services. If Location Services is off at "
        "the top, turn that on too.");
}

void LocationSection::refresh() {
    const int status = services_.authorization ? services_.authorization() : notDetermined;
    if (services_.available && !services_.available()) {
        on_->setVisible(false);
        button_->setVisible(false);
        help_->setText(
            text("This computer has no location service, so location locks can't work here. On "
                 "Debian, install the %@ package.",
                 {services_.servicePackage ? services_.servicePackage() : QStringLiteral("geoclue-2.0")}));
        return;
    }
    on_->setVisible(status == authorized);
    const bool openable =
        status == notDetermined || !services_.canOpenSettings || services_.canOpenSettings();
    button_->setVisible(status != authorized && openable);
    button_->setText(status == notDetermined ? text("Allow") : text("Open System Settings"));
    button_->setAccessibleName(button_->text());
    button_->updateGeometry();
    help_->setText(helpText(status));
}

} // namespace halvenmoor
