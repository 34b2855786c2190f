#include "platform/desktop/DesktopAnimations.h"

#include <map>
#include <optional>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/platform/desktop/EventLoopWait.h"

namespace halvenmoor {
namespace {

// Environment variables set for one test (and so for the gsettings it
// starts), put back afterwards; an empty value unsets.
class EnvironmentScope {
  public:
    explicit EnvironmentScope(const std::map<QByteArray, QByteArray>& values) {
        for (const auto& [name, value] : values) {
            before_[name] = qEnvironmentVariableIsSet(name.constData())
                                ? std::optional<QByteArray>(qgetenv(name.constData()))
                                : std::nullopt;
            if (value.isEmpty()) {
                qunsetenv(name.constData());
            } else {
                qputenv(name.constData(), value);
            }
        }
    }
    ~EnvironmentScope() {
        for (const auto& [name, value] : before_) {
            if (value) {
                qputenv(name.constData(), *value);
            } else {
                qunsetenv(name.constData());
            }
        }
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

  private:
    std::map<QByteArray, std::optional<QByteArray>> before_;
};

// What the desktop answers, waited for.
std::optional<bool> ask(const QString& program = QStringLiteral("gsettings")) {
    QObject context;
    std::optional<std::optional<bool>> answer;
    readDesktopAnimations(
        &context, [&answer](std::optional<bool> value) { answer = value; }, program);
    if (!testing::waitUntil([&] { return answer.has_value(); })) {
        ADD_FAILURE() << "no answer";
        return std::nullopt;
    }
    return *answer;
}

// GNOME's own settings, kept by the key-file backend in a folder of the test.
class DesktopAnimationsTest : public ::testing::Test {
  protected:
    void writeSettings(const char* text) {
        QDir(folder_.path()).mkpath(QStringLiteral("glib-2.0/settings"));
        QFile file(folder_.filePath(QStringLiteral("glib-2.0/settings/keyfile")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::map<QByteArray, QByteArray> keyFileBackend() const {
        return {{"GSETTINGS_BACKEND", "keyfile"},
                {"XDG_CONFIG_HOME", folder_.path().toUtf8()},
                {"GSETTINGS_SCHEMA_DIR", {}}};
    }

    QTemporaryDir folder_;
};

TEST_F(DesktopAnimationsTest, ReadsGnomesSetting) {
    EnvironmentScope environment(keyFileBackend());
    writeSettings("[org/gnome/desktop/interface]\nenable-animations=false\n");
    EXPECT_EQ(ask(), false);
    writeSettings("[org/gnome/desktop/interface]\nenable-animations=true\n");
    EXPECT_EQ(ask(), true);
    // Never set: the schema's default.
    writeSettings("");
    EXPECT_EQ(ask(), true);
}

TEST_F(DesktopAnimationsTest, AnswersNoneWithoutTheSetting) {
    QTemporaryDir noSchemas;
    auto values = keyFileBackend();
    values["XDG_DATA_DIRS"] = noSchemas.path().toUtf8();
    values["XDG_DATA_HOME"] = noSchemas.path().toUtf8();
    {
        EnvironmentScope environment(values);
        EXPECT_EQ(ask(), std::nullopt);
    }
    EXPECT_EQ(ask(folder_.filePath(QStringLiteral("no-such-program"))), std::nullopt);
    // A program that says something else.
    EXPECT_EQ(ask(QStringLiteral("/bin/echo")), std::nullopt);
}

TEST_F(DesktopAnimationsTest, SaysNothingOnceItsContextIsGone) {
    EnvironmentScope environment(keyFileBackend());
    bool answered = false;
    {
        QObject context;
        readDesktopAnimations(&context, [&answered](std::optional<bool>) { answered = true; });
    }
    // Long enough for gsettings to have answered, had anyone listened.
    testing::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace halvenmoor
