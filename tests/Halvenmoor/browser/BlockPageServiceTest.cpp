#include "Halvenmoor/browser/BlockPageService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/FileDescriptor.h"
#include "platform/FontMatch.h"
#include "tests/support/AppScopes.h"
#include "tests/support/FreeLoopbackPort.h"

namespace halvenmoor {
namespace {

class BlockPageServiceTest : public ::testing::Test {
  protected:
    int start() {
        BlockPageServer::Options options;
        options.firstPort = static_cast<std::uint16_t>(testing::freeLoopbackPort());
        options.portCount = 1;
        service_ = std::make_unique<BlockPageService>(*defaults_, options);
        service_->start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return service_->port().has_value(); }, 10000));
        EXPECT_EQ(service_->port(), options.firstPort);
        EXPECT_EQ(service_->baseURL(), "http://127.0.0.1:" + std::to_string(options.firstPort) + "/");
        return options.firstPort;
    }

    testing::ScratchDefaults defaults_;
    std::unique_ptr<BlockPageService> service_;
};

TEST_F(BlockPageServiceTest, ShowsTheStoredReasonAndGoalsAsTextAndFollowsTheirChanges) {
    defaults_->setValue(QStringLiteral("onboardingReason"), QStringLiteral("<script>alert(1)</script> & me"));
    defaults_->setValue(
        QStringLiteral("onboardingGoals"),
        QStringList{QStringLiteral("quran"), QStringLiteral("nonsense"), QStringLiteral("focus")});
    const int port = start();

    const std::string page = testing::loopbackGet(port, "/?site=x.test&block=%3Cscript%3E");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(page.find(R"(<html lang="en" dir="ltr">)"), std::string::npos);
    EXPECT_NE(page.find("<title>Blocked by Halven Moor</title>"), std::string::npos);
    EXPECT_NE(page.find("<blockquote dir=\"auto\">&lt;script>alert(1)&lt;/script> &amp; me</blockquote>"
                        "<div class=\"goals\">For Qur'an  \u00b7  Focused time</div>"),
              std::string::npos);
    EXPECT_NE(
        page.find(
            R"(.textContent="Opens left today:"+" "+o+(o>0?". "+"Use one from Halven Moor's icon )"
            R"(in the tray, where your desktop has one, or from the island at the top of the screen.")"),
        std::string::npos);
    // The logo is a PNG.
    EXPECT_NE(page.find(R"(src="data:image/png;base64,iVBORw0KGgo)"), std::string::npos);

    // What the main thread writes reaches the next page.
    defaults_->remove(QStringLiteral("onboardingReason"));
    const std::string changed = testing::loopbackGet(port, "/");
    EXPECT_NE(changed.find("<blockquote dir=\"auto\">For Qur'an  \u00b7  Focused time</blockquote><section>"),
              std::string::npos);
    EXPECT_EQ(changed.find("alert(1)"), std::string::npos);
}

TEST_F(BlockPageServiceTest, SpeaksTheAppLanguage) {
    const testing::LanguageScope arabic(AppLanguage::Choice::arabic);
    defaults_->setValue(QStringLiteral("onboardingGoals"), QStringList{QStringLiteral("salah")});
    const int port = start();
    const std::string page = testing::loopbackGet(port, "/");
    EXPECT_NE(page.find(R"(<html lang="ar" dir="rtl">)"), std::string::npos);
    EXPECT_NE(page.find("<title>حظره Halven Moor</title>"), std::string::npos);
    EXPECT_NE(page.find("<blockquote dir=\"auto\">من أجل \u2068الصلاة\u2069</blockquote>"),
              std::string::npos);
    // Only quotes, without a middle line, in Arabic.
    EXPECT_NE(page.find("<section><p lang=\"ar\" dir=\"rtl\" class=\"ar\">"), std::string::npos);
    EXPECT_EQ(page.find("</p><p>"), std::string::npos);
    // In faces that have the marks, and then the one this system picks.
    const auto family = matchedFontFamily("ar");
    ASSERT_TRUE(family) << "fc-match found no font for Arabic: run scripts/install-deps";
    const std::string faces = *family == "Noto Naskh Arabic" || *family == "Amiri"
                                  ? R"("Noto Naskh Arabic",Amiri,sans-serif)"
                                  : R"("Noto Naskh Arabic",Amiri,")" + *family + R"(",sans-serif)";
    EXPECT_NE(page.find(".ar{font-family:" + faces + ";"), std::string::npos) << faces;
}

TEST_F(BlockPageServiceTest, AnnouncesEachServedPageOnTheMainThreadOnly) {
    const int port = start();
    QSignalSpy served(service_.get(), &BlockPageService::blockPageServed);
    EXPECT_TRUE(testing::loopbackGet(port, "/favicon.ico").starts_with("HTTP/1.1 404 Not Found\r\n"));
    EXPECT_TRUE(testing::loopbackGet(port, "/").starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(testing::loopbackGet(port, "/?x").starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return served.count() >= 2; }, 10000));
    // Notices arrive in the order of the requests: one for the 404 would
    // have come first.
    EXPECT_EQ(served.count(), 2);
}

} // namespace
} // namespace halvenmoor
