// The try-it and done steps: connect a browser, open a sample site and see
// it blocked; then the last screen.

#include "Halvenmoor/onboarding/TryItScreens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/OnboardingArrive.h"
#include "Halvenmoor/onboarding/OnboardingButton.h"
#include "Halvenmoor/onboarding/OnboardingQuestion.h"
#include "Halvenmoor/onboarding/SerifFont.h"
#include "Halvenmoor/onboarding/TryItContent.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/Logo.h"
#include "Halvenmoor/ui/RowGroup.h"
#include "Halvenmoor/ui/SheetButton.h"
#include "Halvenmoor/ui/Symbols.h"
#include "Halvenmoor/ui/TextLabel.h"

namespace halvenmoor {

namespace {

const QColor skyInk(0x3B, 0x2A, 0x22);
const QColor skyInkSoft(0x4A, 0x3A, 0x32);

// The accent of the light look, which the sky's steps are drawn in.
QColor skyAccent() {
    return paletteColor(PaletteColor::accent).light();
}

// A row that centres a widget of a fixed width in `column` between
// stretches, not by alignment: a column measures an aligned widget's
// wrapping lines at its own width, not at the widget's.
QHBoxLayout* centringRow(QVBoxLayout* column) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

// Puts `widget` in the row's middle, in place of the one there.
void replaceCentred(QHBoxLayout* row, QWidget* old, QWidget* widget) {
    if (old != nullptr) {
        row->removeWidget(old);
        old->deleteLater();
    }
    row->insertWidget(1, widget);
}

QWidget* browserRows(const OnboardingScreenContext& context) {
    auto* group = new RowGroup;
    if (context.services.makeBrowserRows) {
        group->addRow(context.services.makeBrowserRows());
    }
    group->setMaximumWidth(480);
    group->setMinimumWidth(480);
    return group;
}

// How ready the user's browser is for the plan's lock.
TryItBrowser readiness(const OnboardingServices& services) {
    if (services.browserReadiness) {
        return services.browserReadiness();
    }
    return services.connectedBrowser && services.connectedBrowser() ? TryItBrowser::ready
                                                                    : TryItBrowser::none;
}

TextLabel* note(const QString& key) {
    auto* label = new TextLabel(onboardingText(key), systemFont(13), PaletteColor::inkMuted);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    // Its lines, all of them, at the panel's width.
    label->setFixedWidth(480);
    label->setMinimumHeight(label->heightForWidth(480));
    return label;
}

// The try-it screen, drawn again whenever what it shows changes.
class TryItScreen : public QWidget {
  public:
    explicit TryItScreen(const OnboardingScreenContext& context) : context_(context) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        centre_ = centringRow(layout_);
        QObject::connect(&context_.model, &OnboardingModel::changed, this, [this] { refresh(); });
        if (context_.services.onBrowsersChanged) {
            context_.services.onBrowsersChanged(this, [this] { refresh(); });
        }
        refresh();
    }

  private:
    void refresh() {
        const auto browser =
            context_.services.connectedBrowser ? context_.services.connectedBrowser() : std::nullopt;
        const TryItContent content = TryItContent::of(
            context_.model.flow(), browser ? TryItBrowser::ready : readiness(context_.services),
            context_.model.demoHost());
        const std::optional<std::string> browserID = browser ? std::optional(browser->id) : std::nullopt;
        if (shown_ && content == *shown_ && browserID == browserID_) {
            return;
        }
        shown_ = content;
        browserID_ = browserID;
        QWidget* old = question_;
        question_ = new OnboardingQuestion(
            onboardingText(content.title),
            content.detail ? std::optional(onboardingText(*content.detail)) : std::nullopt, body(content));
        replaceCentred(centre_, old, question_);
    }

    QWidget* body(const TryItContent& content) {
        if (content.seal) {
            auto* seal = new QLabel;
            seal->setObjectName(QStringLiteral("seal"));
            seal->setFixedSize(64, 64);
            seal->setPixmap(symbolPixmap(QStringLiteral("checkmark.seal.fill"), QSizeF(64, 64),
                                         color(PaletteColor::accent), seal->devicePixelRatioF()));
            return seal;
        }
        auto* panel = new QWidget;
        panel->setFixedWidth(480);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(browserRows(context_), 0, Qt::AlignHCenter);
        if (content.noBrowserNote) {
            column->addWidget(note(QStringLiteral("Nothing is blocked until a browser is connected.")));
        }
        if (content.whileLockedNote) {
            column->addWidget(note(QStringLiteral(
                                  "While locked, a browser that isn't connected is closed after a minute.")),
                              0, Qt::AlignHCenter);
        }
        if (content.skipNote) {
            column->addWidget(
                note(QStringLiteral(
                    "Skip this and the lock isn't set. Set it later from the lock on any block.")),
                0, Qt::AlignHCenter);
        }
        if (content.openHost && browserID_) {
            OnboardingModel* model = &context_.model;
            const DemoSiteServices services = context_.services.demoSite;
            const std::string id = *browserID_;
            auto* open = new SheetButton(onboardingText(QStringLiteral("Open %@"), {*content.openHost}), true,
                                         true, [model, services, id] { model->openDemoSite(id, services); });
            open->setObjectName(QStringLiteral("openDemoSite"));
            pressesOnReturn(open);
            column->addWidget(open, 0, Qt::AlignHCenter);
        }
        return panel;
    }

    OnboardingScreenContext context_;
    QVBoxLayout* layout_;
    QHBoxLayout* centre_;
    QWidget* question_ = nullptr;
    std::optional<TryItContent> shown_;
    std::optional<std::string> browserID_;
};

// The done screen: all set when a browser is connected, else one more ask:
// to let it see private windows, or to connect one.
class DoneScreen : public QWidget {
  public:
    explicit DoneScreen(const OnboardingScreenContext& context) : context_(context) {
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 60);
        centre_ = centringRow(layout_);
        if (context_.services.onBrowsersChanged) {
            context_.services.onBrowsersChanged(this, [this] { refresh(); });
        }
        refresh();
    }

  private:
    void refresh() {
        const TryItBrowser browser = readiness(context_.services);
        if (shown_ && *shown_ == browser) {
            return;
        }
        shown_ = browser;
        QWidget* old = screen_;
        switch (browser) {
        case TryItBrowser::ready:
            screen_ = allSet();
            break;
        case TryItBrowser::privateWindowsHidden:
            screen_ =
                oneMoreAsk(QStringLiteral("privateWindows"), QStringLiteral("Allow private windows too"),
                           QStringLiteral("Websites are blocked in your browser, but not in its private "
                                          "windows. Press Allow in Incognito and switch it on in the "
                                          "page that opens, before you lock anything."));
            break;
        case TryItBrowser::none:
            screen_ = oneMoreAsk(QStringLiteral("connectBrowser"), QStringLiteral("Connect your browser"),
                                 QStringLiteral("Nothing is blocked until a browser is connected."));
            break;
        }
        replaceCentred(centre_, old, screen_);
    }

    QWidget* allSet() {
        auto* screen = new QWidget;
        screen->setObjectName(QStringLiteral("allSet"));
        screen->setFixedWidth(760);
        auto* column = new QVBoxLayout(screen);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(new Logo(58, false, PaletteColor::accent), 0, Qt::AlignHCenter);
        column->addSpacing(30);
        QFont title = serifFont(88);
        const bool arabic = AppLanguage::shared().isArabic();
        if (!arabic) {
            title.setLetterSpacing(QFont::AbsoluteSpacing, -1.4);
        }
        auto* heading = new QLabel(
            QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3\">.</span>")
                .arg(skyInk.name(), onboardingText(QStringLiteral("You're all set")).toHtmlEscaped(),
                     skyAccent().name()));
        heading->setTextFormat(Qt::RichText);
        heading->setFont(title);
        heading->setAlignment(Qt::AlignHCenter);
        column->addWidget(arriving(heading, 0.1), 0, Qt::AlignHCenter);
        column->addSpacing(10);
        column->addWidget(arriving(skyLabel(onboardingText(QStringLiteral("Nothing leaves this Mac.")),
                                            systemFont(21, QFont::Medium), skyInkSoft),
                                   0.2));
        column->addSpacing(38);
        auto complete = context_.complete;
        auto* button =
            new OnboardingSkyButton(onboardingText(QStringLiteral("Continue")), [complete] { complete(); });
        pressesOnReturn(button);
        column->addWidget(arriving(button, 0.3), 0, Qt::AlignHCenter);
        return screen;
    }

    // A title and a line above the browser rows, then "Finish".
    QWidget* oneMoreAsk(const QString& name, const QString& titleKey, const QString& lineKey) {
        auto* screen = new QWidget;
        screen->setObjectName(name);
        screen->setFixedWidth(760);
        auto* column = new QVBoxLayout(screen);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        QFont title = serifFont(64);
        if (!AppLanguage::shared().isArabic()) {
            title.setLetterSpacing(QFont::AbsoluteSpacing, -1.0);
        }
        column->addWidget(skyLabel(onboardingText(titleKey), title, skyInk));
        column->addSpacing(10);
        // The whole width, so its height is measured where it stands.
        column->addWidget(skyLabel(onboardingText(lineKey), systemFont(17, QFont::Medium), skyInkSoft));
        column->addSpacing(28);
        centringRow(column)->insertWidget(1, arriving(browserRows(context_), 0.15));
        column->addSpacing(30);
        auto complete = context_.complete;
        auto* button =
            new OnboardingSkyButton(onboardingText(QStringLiteral("Finish")), [complete] { complete(); });
        pressesOnReturn(button);
        column->addWidget(button, 0, Qt::AlignHCenter);
        return screen;
    }

    OnboardingScreenContext context_;
    QVBoxLayout* layout_;
    QHBoxLayout* centre_;
    QWidget* screen_ = nullptr;
    std::optional<TryItBrowser> shown_;
};

} // namespace

QWidget* tryItScreen(const OnboardingScreenContext& context) {
    return new TryItScreen(context);
}

QWidget* doneScreen(const OnboardingScreenContext& context) {
    return new DoneScreen(context);
}

} // namespace halvenmoor
