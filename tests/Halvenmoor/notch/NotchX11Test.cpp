// The island's window on a real X server without a compositing manager, bare
// and under openbox: it shows only the island (what it doesn't cover shows
// the desktop, not black), only the island takes the pointer, and with
// nothing to show no window of it sits at the top of the screen. The test
// starts Xvfb (and openbox) and runs this program again as an X client.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/notch/NotchController.h"
#include "Halvenmoor/notch/NotchModel.h"
#include "Halvenmoor/notch/NotchSettings.h"
#include "tests/platform/desktop/EventLoopWait.h"
#include "tests/support/AppScopes.h"
#include "tests/support/ChildModes.h"
#include "tests/support/ProcessTestSupport.h"

namespace halvenmoor {
namespace {

using namespace std::chrono_literals;
using testing::childCheck;

xcb_connection_t* xConnection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// Whether some client owns a selection (a window manager owns WM_S0).
bool selectionOwned(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    if (atom == nullptr) {
        return false;
    }
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return owned;
}

// Whether the X server, with the pointer at a point of the screen, finds a
// top-level window under it (the one its input goes to, as its shape
// allows; none over the bare desktop) as expected, within a few seconds.
bool pointerFindsWindow(QPoint point, bool expected) {
    QCursor::setPos(point);
    xcb_connection_t* connection = xConnection();
    return testing::waitUntil(
        [&] {
            xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
                connection, xcb_query_pointer(connection, rootWindow(connection)), nullptr);
            const bool there = reply != nullptr && reply->root_x == point.x() && reply->root_y == point.y();
            const bool found = reply != nullptr && reply->child != XCB_WINDOW_NONE;
            std::free(reply);
            return there && found == expected;
        },
        3s);
}

// The screen as the X server shows it (Xvfb's root is white: -wr).
QImage screenImage() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool isBlack(QRgb pixel) {
    return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

bool isDesktop(QRgb pixel) {
    return qRed(pixel) > 215 && qGreen(pixel) > 215 && qBlue(pixel) > 215;
}

int islandOnX11(int argc, char** argv) {
    QApplication application(argc, argv);
    const bool withManager = argc >= 3 && std::string(argv[2]) == "openbox";
    bool ok = true;
    xcb_connection_t* connection = xConnection();
    if (!childCheck(connection != nullptr, "on an X server")) {
        return 1;
    }
    if (withManager &&
        !childCheck(testing::waitUntil([&] { return selectionOwned(connection, "WM_S0"); }, 10s),
                    "openbox manages the screen")) {
        return 1;
    }
    setAnimationsEnabled(false);
    testing::ScratchDefaults defaults;
    defaults->setValue(QStringLiteral("notchTipShown"), true);
    NotchSettings settings(*defaults);
    settings.setValue(NotchSettings::onAnyDisplayKey, true);
    NotchModel::Services modelServices;
    modelServices.settings = &settings;
    NotchModel model(std::move(modelServices));
    std::optional<Session> session;
    QTimer changes;
    NotchController::Services services;
    services.view.model = &model;
    services.view.settings = &settings;
    services.view.session = [&] { return session; };
    services.view.progress = [] { return 0.2; };
    services.view.remaining = [&] { return session ? 1200.0 : 0.0; };
    services.view.follow = [&](QObject* context, std::function<void()> changed) {
        QObject::connect(&changes, &QTimer::timeout, context, changed);
    };
    NotchController controller(services);
    controller.start();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int middle = screen.center().x();

    // Nothing to show: no window of ours at the top of the screen.
    QTest::qWait(300);
    ok &= childCheck(!controller.window() || !controller.window()->isVisible(),
                     "no window while nothing shows");
    ok &= childCheck(pointerFindsWindow(QPoint(middle, 2), false), "the top of the screen is the desktop's");
    // Out of the island's way until the test moves it there.
    QCursor::setPos(QPoint(middle, 500));

    session = Session{};
    session->blockName = "Deep work";
    session->tier = Tier::firm;
    session->startedAt = Date::now() - 300;
    session->endsAt = session->startedAt + 1500;
    emit changes.timeout({});
    if (!childCheck(
            testing::waitUntil([&] { return controller.window() && controller.window()->isVisible(); }, 10s),
            "the session's island shows")) {
        return 1;
    }
    NotchWindow& window = *controller.window();
    NotchView& view = *window.view();
    ok &= childCheck(!window.composited(), "no compositing manager runs");
    const QRect panel = window.geometry();
    auto onScreen = [&](QPointF inPanel) { return panel.topLeft() + inPanel.toPoint(); };

    // The compact island: black over the notch, the desktop beside and
    // below it, in its 12-point margins and outside its rounded corners.
    auto compactShows = [&] {
        const QImage image = screenImage();
        const QRectF island = view.islandRect();
        const QPoint gap = onScreen(QPointF(island.center().x(), 8));
        const QPoint beside = onScreen(QPointF(island.left() - 6, 8));
        const QPoint below = onScreen(QPointF(island.center().x(), island.bottom() + 20));
        const QPoint corner = onScreen(QPointF(island.left() + 1, island.bottom() - 1));
        return isBlack(image.pixel(gap)) && isDesktop(image.pixel(beside)) && isDesktop(image.pixel(below)) &&
               isDesktop(image.pixel(corner));
    };
    ok &= childCheck(testing::waitUntil(compactShows, 5s), "the compact island alone is drawn");
    ok &= childCheck(pointerFindsWindow(onScreen(QPointF(view.islandRect().center().x(), 150)), false),
                     "below the island the pointer reaches the desktop");
    ok &= childCheck(pointerFindsWindow(onScreen(QPointF(view.islandRect().left() - 6, 8)), false),
                     "beside the island the pointer reaches the desktop");
    // On the island the pointer opens it; away from it, it closes again.
    ok &= childCheck(pointerFindsWindow(onScreen(view.islandRect().center()), true),
                     "the island takes the pointer");
    ok &= childCheck(testing::waitUntil([&] { return model.hovering(); }, 5s), "the pointer on it opens it");
    QCursor::setPos(QPoint(middle, 500));
    ok &= childCheck(testing::waitUntil([&] { return !model.hovering() && compactShows(); }, 5s),
                     "the pointer gone, it closes");

    // It opens and closes again with motion: every frame the window is cut
    // to the island as drawn then, and at rest to the compact island.
    setAnimationsEnabled(true);
    bool cut = true;
    int frames = 0;
    QObject::connect(&view, &NotchView::outlineChanged, &view, [&] {
        ++frames;
        const QRect drawn = view.drawnOutline().boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
        cut = cut && (window.mask().isEmpty() || drawn.contains(window.mask().boundingRect()));
    });
    model.setHovering(true);
    ok &= childCheck(testing::waitUntil([&] { return !view.isAnimating(); }, 5s), "the island opens");
    const QRectF card = view.islandRect();
    auto cardShows = [&] {
        const QImage image = screenImage();
        return isBlack(image.pixel(onScreen(QPointF(card.center().x(), card.bottom() - 3)))) &&
               isDesktop(image.pixel(onScreen(QPointF(card.right() + 6, 10)))) &&
               isDesktop(image.pixel(onScreen(QPointF(card.center().x(), card.bottom() + 30))));
    };
    ok &= childCheck(testing::waitUntil(cardShows, 5s), "the open card alone is drawn");
    model.setHovering(false);
    ok &= childCheck(testing::waitUntil([&] { return !view.isAnimating(); }, 5s), "the island closes");
    ok &= childCheck(frames > 2 && cut, "every frame is cut to the island as drawn");
    auto shrunk = [&] {
        const QImage image = screenImage();
        return compactShows() &&
               isDesktop(image.pixel(onScreen(QPointF(card.center().x(), card.bottom() - 3))));
    };
    ok &= childCheck(testing::waitUntil(shrunk, 5s), "closed, it leaves no black where the card was");

    // The session ends: the window goes, and nothing catches clicks there.
    session.reset();
    emit changes.timeout({});
    ok &= childCheck(testing::waitUntil([&] { return !window.isVisible(); }, 5s),
                     "the window goes with the island");
    ok &= childCheck(pointerFindsWindow(QPoint(middle, 2), false), "the top of the screen is free again");
    return ok ? 0 : 1;
}

const bool registered = testing::registerChildMode("--island-x11", islandOnX11);

// An X server of the test's own, gone with it.
class XServer {
  public:
    XServer() {
        started_ = testing::startProcess(
            {program("Xvfb"), "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-wr"},
            {});
        ::close(started_.in);
        std::string number;
        char c = 0;
        while (::read(started_.out, &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        display_ = ":" + number;
    }
    ~XServer() {
        ::kill(started_.pid, SIGTERM);
        ::waitpid(started_.pid, nullptr, 0);
        ::close(started_.out);
        ::close(started_.err);
    }
    const std::string& display() const { return display_; }
    bool running() const { return display_.size() > 1; }

    static std::string program(const std::string& name) {
        for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
            if (::access((folder + name).c_str(), X_OK) == 0) {
                return folder + name;
            }
        }
        return name;
    }

  private:
    testing::Started started_;
    std::string display_;
};

TEST(NotchX11Test, WithoutACompositorOnlyTheIslandIsDrawnAndTakesThePointer) {
    for (const std::string manager : {"none", "openbox"}) {
        SCOPED_TRACE(manager);
        for (const char* tool : {"Xvfb", "openbox"}) {
            ASSERT_EQ(::access(XServer::program(tool).c_str(), X_OK), 0)
                << tool << " is missing: scripts/install-deps installs it";
        }
        XServer server;
        ASSERT_TRUE(server.running());
        std::optional<testing::Started> openbox;
        if (manager == "openbox") {
            openbox = testing::startProcess({XServer::program("openbox"), "--sm-disable"},
                                            {"DISPLAY=" + server.display()});
            ::close(openbox->in);
        }
        const testing::ProcessResult result =
            testing::runProcess({testing::testProgram(), "--island-x11", manager}, "",
                                {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb"});
        if (openbox) {
            ::kill(openbox->pid, SIGTERM);
            ::waitpid(openbox->pid, nullptr, 0);
            ::close(openbox->out);
            ::close(openbox->err);
        }
        EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0) << result.err;
    }
}

} // namespace
} // namespace halvenmoor
