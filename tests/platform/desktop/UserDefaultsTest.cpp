#include "platform/desktop/UserDefaults.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSettings>

#include <gtest/gtest.h>

#include "HalvenmoorCore/support/DamagedFile.h"
#include "HalvenmoorCore/support/JsonFileStore.h"
#include "tests/support/TempFolder.h"

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;
using testing::fileContents;
using testing::TempFolder;

const std::string sound = "[General]\nonboardingComplete=true\ntourSeen=true\n";

// The settings a QSettings finds in `file` now, as the app opens it.
QStringList keysIn(const fs::path& file) {
    const QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
    EXPECT_EQ(settings.status(), QSettings::NoError) << file;
    return settings.allKeys();
}

std::vector<std::string> copiesIn(const fs::path& folder) {
    std::vector<std::string> copies;
    if (!fs::exists(folder)) {
        return copies;
    }
    for (const std::string& name : testing::folderNames(folder)) {
        if (name.starts_with("Halvenmoor.conf.damaged-")) {
            copies.push_back(name);
        }
    }
    return copies;
}

TEST(UserDefaultsTest, AFileThatCantServeIsSetAsideAndTheSettingsStartAfresh) {
    struct Case {
        const char* what;
        // Lays the file down; what a damaged copy must hold (none: a folder).
        std::function<std::optional<std::string>(const fs::path& file)> make;
        bool setAside;
        int pauses; // the retry's
    };
    const auto writing = [](std::string bytes) {
        return [bytes](const fs::path& file) -> std::optional<std::string> {
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << bytes;
            return bytes;
        };
    };
    const std::vector<Case> cases{
        {"sound", writing(sound), false, 0},
        {"empty", writing(""), false, 0},
        {"missing", [](const fs::path&) { return std::optional<std::string>(); }, false, 0},
        {"an unclosed section", writing("[General\nonboardingComplete=true\n"), true, 0},
        {"a line that is no setting", writing(sound + "onboardingComplete\n"), true, 0},
        {"not text", writing(std::string("\x01\x02\xff\xfe\0garbage", 12)), true, 0},
        // Bytes that yield no setting: QSettings would write nothing over them.
        {"a lone section of numbers", writing("[0,0,0,0]"), true, 0},
        {"a section without settings", writing("[General]\n"), true, 0},
        {"blank lines", writing("\n\n"), true, 0},
        {"a folder in its place",
         [](const fs::path& file) {
             fs::create_directories(file / "inside");
             return std::optional<std::string>();
         },
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder home;
        const fs::path file = home / "Halvenmoor" / "Halvenmoor.conf";
        const auto bytes = c.make(file);
        int pauses = 0;
        bool heard = false;
        const DamagedFileWatch counted([&heard] { heard = true; });
        std::unique_ptr<QSettings> reader;
        const auto copy = setAsideUnreadableDefaults(
            file,
            [&pauses](std::chrono::microseconds pause) {
                EXPECT_EQ(pause, JsonFileBase::retryPause);
                ++pauses;
            },
            &reader);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(copy.has_value(), c.setAside);
        EXPECT_EQ(heard, c.setAside) << "counted as a damaged file";
        // What read a sound file is handed over, holding what it read.
        EXPECT_EQ(reader != nullptr, !c.setAside && bytes.has_value());
        if (reader) {
            EXPECT_EQ(reader->allKeys(), keysIn(file));
        }
        if (!c.setAside) {
            if (bytes) {
                EXPECT_EQ(fileContents(file), *bytes) << "left as it was";
            }
            EXPECT_TRUE(copiesIn(file.parent_path()).empty());
            continue;
        }
        ASSERT_TRUE(copy);
        EXPECT_EQ(copiesIn(file.parent_path()), std::vector<std::string>{copy->filename().string()});
        if (bytes) {
            EXPECT_EQ(fileContents(*copy), *bytes) << "the user's bytes, whole";
        } else {
            EXPECT_TRUE(fs::is_directory(*copy / "inside"));
        }
        // A clean start, and the first setting written makes a new file.
        EXPECT_FALSE(fs::exists(file));
        {
            QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
            EXPECT_TRUE(settings.allKeys().isEmpty());
            settings.setValue(QStringLiteral("tourSeen"), true);
        }
        EXPECT_EQ(keysIn(file), QStringList{QStringLiteral("tourSeen")});
        EXPECT_TRUE(fs::exists(*copy));
    }
}

// The app's own file is under a kilobyte; QSettings reads one whole at every
// start and writes it back whole.
TEST(UserDefaultsTest, AFileOverTheCapIsSetAsideUnreadAndOneUpToItIsRead) {
    EXPECT_LE(userDefaultsSizeLimit, std::size_t{2} << 20);
    TempFolder home;
    const fs::path file = home / "Halvenmoor" / "Halvenmoor.conf";
    std::string full = sound;
    for (int i = 0; full.size() + 32 < userDefaultsSizeLimit; ++i) {
        full += "k" + std::to_string(i) + "=1\n";
    }
    // The last setting's value fills it to the cap exactly.
    full += "last=" + std::string(userDefaultsSizeLimit - full.size() - 6, 'x') + "\n";
    home.write("Halvenmoor/Halvenmoor.conf", full);
    EXPECT_FALSE(setAsideUnreadableDefaults(file, [](std::chrono::microseconds) {}));
    EXPECT_EQ(fs::file_size(file), userDefaultsSizeLimit);

    home.write("Halvenmoor/Halvenmoor.conf", sound);
    // Sparse: its length costs nothing here, and nothing in it is read.
    fs::resize_file(file, userDefaultsSizeLimit + 1);
    int pauses = 0;
    const auto copy = setAsideUnreadableDefaults(file, [&pauses](std::chrono::microseconds) { ++pauses; });
    ASSERT_TRUE(copy);
    EXPECT_EQ(pauses, 0) << "too large is not retried";
    EXPECT_EQ(fs::file_size(*copy), userDefaultsSizeLimit + 1);
    EXPECT_FALSE(fs::exists(file));
}

// What QSettings writes once the last setting is gone is read back as sound.
TEST(UserDefaultsTest, AFileWhoseSettingsWereAllRemovedIsKept) {
    TempFolder home;
    const fs::path file = home / "Halvenmoor" / "Halvenmoor.conf";
    home.write("Halvenmoor/Halvenmoor.conf", sound);
    {
        QSettings settings(QString::fromStdString(file.string()), QSettings::NativeFormat);
        settings.clear();
    }
    ASSERT_TRUE(fs::exists(file));
    const std::string left = fileContents(file);
    EXPECT_FALSE(setAsideUnreadableDefaults(file, [](std::chrono::microseconds) {}));
    EXPECT_EQ(fileContents(file), left);
    EXPECT_TRUE(copiesIn(file.parent_path()).empty());
}

TEST(UserDefaultsTest, AReadThatFailsOnceIsTriedAgainBeforeTheFileIsSetAside) {
    TempFolder home;
    const fs::path file = home / "Halvenmoor" / "Halvenmoor.conf";
    fs::create_directories(file);
    // Whatever held the file's place is gone by the second read.
    const auto copy = setAsideUnreadableDefaults(file, [&](std::chrono::microseconds) {
        fs::remove(file);
        home.write("Halvenmoor/Halvenmoor.conf", sound);
    });
    EXPECT_FALSE(copy);
    EXPECT_EQ(fileContents(file), sound);
    EXPECT_TRUE(copiesIn(file.parent_path()).empty());
}

TEST(UserDefaultsTest, TheNewestCopiesStayAsTheStoresKeepTheirs) {
    TempFolder home;
    const fs::path file = home / "Halvenmoor" / "Halvenmoor.conf";
    std::optional<fs::path> last;
    for (std::size_t i = 1; i <= keptDamagedCopies + 2; ++i) {
        home.write("Halvenmoor/Halvenmoor.conf", "broken " + std::to_string(i) + "\n");
        last = setAsideUnreadableDefaults(file, [](std::chrono::microseconds) {});
        ASSERT_TRUE(last);
    }
    EXPECT_EQ(copiesIn(file.parent_path()).size(), keptDamagedCopies);
    EXPECT_EQ(fileContents(*last), "broken " + std::to_string(keptDamagedCopies + 2) + "\n");
}

TEST(UserDefaultsTest, TheFileIsFoundWhereQSettingsKeepsIt) {
    // The test program points QSettings' user scope at a folder of its own.
    EXPECT_EQ(userDefaultsFile(), fs::path(userDefaults().fileName().toStdString()));
}

} // namespace
} // namespace halvenmoor
