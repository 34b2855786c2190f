#pragma once

// Pictures of screens for a person to look at, taken the same way by every
// screen test: once the layout has settled, into <build>/screens (or
// $HALVENMOOR_SCREENS when set). A screen test also fails when a text it
// showed is missing from a text table, in either language, and when a text
// on a screen it draws is cut short. A screen switched to the other
// language while open fails for each text still in the language it left.

#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include "Halvenmoor/look/AppAppearance.h"
#include "Halvenmoor/look/AppLook.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/text/Localized.h"
#include "HalvenmoorCore/model/Block.h"
#include "tests/Halvenmoor/ui/LanguageFollow.h"
#include "tests/Halvenmoor/ui/TextFit.h"
#include "tests/platform/desktop/EventLoopWait.h"

namespace halvenmoor::testing {

inline QDir screensFolder() {
    const QByteArray configured = qgetenv("HALVENMOOR_SCREENS");
    QDir folder(configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../screens")
                                     : QString::fromLocal8Bit(configured));
    folder.mkpath(QStringLiteral("."));
    return folder;
}

// One look of the app: a language and an appearance.
struct Look {
    AppLanguage::Choice language;
    AppAppearance::Choice appearance;
    QString name() const {
        return AppLanguage::rawValue(language) + QLatin1Char('-') + AppAppearance::rawValue(appearance);
    }
};

// Every look: English and Arabic, light and dark.
inline std::vector<Look> allLooks() {
    std::vector<Look> looks;
    for (const auto language : AppLanguage::allChoices) {
        for (const auto appearance : AppAppearance::allChoices) {
            looks.push_back({language, appearance});
        }
    }
    return looks;
}

// Where every visible widget of `top` stands.
inline std::vector<std::pair<const QWidget*, QRect>> widgetPlaces(const QWidget& top) {
    std::vector<std::pair<const QWidget*, QRect>> places{{&top, top.geometry()}};
    for (const QWidget* child : top.findChildren<QWidget*>()) {
        places.emplace_back(child, child->isVisible() ? child->geometry() : QRect());
    }
    return places;
}

// Notes each layout request delivered to a widget of `window` while it
// lives: the parents of a pictured widget lay it out too.
class LayoutRequestWatch : public QObject {
  public:
    explicit LayoutRequestWatch(const QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~LayoutRequestWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    LayoutRequestWatch(const LayoutRequestWatch&) = delete;
    LayoutRequestWatch& operator=(const LayoutRequestWatch&) = delete;

    // Whether one was delivered since the last call.
    bool takeSeen() { return std::exchange(seen_, false); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType() &&
            static_cast<const QWidget*>(watched)->window() == window_) {
            seen_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const QWidget* window_;
    bool seen_ = false;
};

// Waits until a pass of the event loop moves, resizes, shows or hides no
// widget of `top` any more and delivers no layout request: a layout whose
// heights follow its widths takes several passes to settle, and a grown size
// hint climbs to the parent that has room one pass at a time, with nothing
// moving until it comes back down.
inline bool waitForLayout(const QWidget& top) {
    LayoutRequestWatch requests(top.window());
    std::optional<std::vector<std::pair<const QWidget*, QRect>>> last;
    return waitUntil([&] {
        const bool quiet = !requests.takeSeen();
        auto now = widgetPlaces(top);
        const bool settled = quiet && last && *last == now;
        last = std::move(now);
        return settled;
    });
}

// Once its layout has settled, fails for each text of the screen that is
// cut short.
inline void expectTextsFit(QWidget& widget, const QString& name) {
    ASSERT_TRUE(waitForLayout(widget)) << name.toStdString();
    const QStringList cut = cutTexts(widget);
    EXPECT_TRUE(cut.isEmpty()) << name.toStdString() << ": text cut short:\n"
                               << cut.join(QLatin1Char('\n')).toStdString();
}

// Saves a picture of a widget once its layout has settled; fails when it
// came out blank or a text on it is cut short.
inline void saveScreen(QWidget& widget, const QString& name) {
    expectTextsFit(widget, name);
    const QPixmap picture = widget.grab();
    ASSERT_FALSE(picture.isNull()) << name.toStdString();
    ASSERT_TRUE(picture.save(screensFolder().filePath(name + QStringLiteral(".png")))) << name.toStdString();
}

// Once its layout has settled after a change of language: the window takes
// the language's direction, no text is left in the other language, none is
// cut short, and a picture is saved. `userTexts` are the names the test gave
// the screen, which no change of language touches even where a table holds
// the same words.
inline void expectInLanguage(QWidget& window, const QString& name, const QStringList& userTexts = {}) {
    const AppLanguage::Choice language = AppLanguage::shared().current();
    ASSERT_TRUE(waitForLayout(window)) << name.toStdString();
    EXPECT_EQ(window.layoutDirection(),
              language == AppLanguage::Choice::arabic ? Qt::RightToLeft : Qt::LeftToRight)
        << name.toStdString();
    const QStringList stale = textsInOtherLanguage(shownTexts(window), language, userTexts);
    EXPECT_TRUE(stale.isEmpty()) << name.toStdString() << ": text left in the other language:\n"
                                 << stale.join(QLatin1Char('\n')).toStdString();
    saveScreen(window, name);
}

// Switches the language while `window` is open, to the other one and back,
// as the settings do, and expects the window in each language after the
// switch ("<name>-to-ar", then "<name>-to-en").
inline void expectLanguageFollows(QWidget& window, const QString& name, const QStringList& userTexts = {}) {
    using Choice = AppLanguage::Choice;
    const Choice opened = AppLanguage::shared().current();
    for (const Choice language : {opened == Choice::arabic ? Choice::english : Choice::arabic, opened}) {
        AppLanguage::shared().setCurrent(language);
        expectInLanguage(window, name + QStringLiteral("-to-") + AppLanguage::rawValue(language), userTexts);
    }
}

// The texts looked up while it lives that a table lacked, with the language
// and the table ("en", "ar", "ar.Onboarding").
class MissingTexts {
  public:
    MissingTexts() {
        setMissingTextObserver(
            [this](const QString& key, AppLanguage::Choice language, const QString& table) {
                QString where = AppLanguage::rawValue(language);
                if (!table.isEmpty()) {
                    where += QLatin1Char('.') + table;
                }
                const std::lock_guard lock(mutex_);
                missing_.insert(where + QStringLiteral(": ") + key);
            });
    }
    ~MissingTexts() { setMissingTextObserver({}); }
    MissingTexts(const MissingTexts&) = delete;
    MissingTexts& operator=(const MissingTexts&) = delete;

    QStringList all() const {
        const std::lock_guard lock(mutex_);
        return QStringList(missing_.begin(), missing_.end());
    }

  private:
    mutable std::mutex mutex_;
    std::set<QString> missing_;
};

// The base of the screen tests: no animations, the app's look, and no text
// missing from a table.
// A block to show: a website in it unless `empty`.
inline Block sampleBlock(const char* name, bool empty) {
    Block block;
    block.id = Uuid::random();
    block.name = name;
    if (!empty) {
        block.websites.push_back(WebsiteRule{"example.com", false});
    }
    return block;
}

class ScreenTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setAnimationsEnabled(false);
        installAppLook();
    }
    static void TearDownTestSuite() { setAnimationsEnabled(true); }
    void TearDown() override {
        EXPECT_TRUE(missing_.all().isEmpty()) << "texts missing from a table:\n"
                                              << missing_.all().join(QLatin1Char('\n')).toStdString();
    }

    static void save(QWidget& widget, const QString& name) { saveScreen(widget, name); }

  private:
    MissingTexts missing_;
};

} // namespace halvenmoor::testing
