/*
 * Checks how desktop entry files are read and how their Exec lines become arguments. The text
 * passes through two layers, and each has its own escapes: readGroup undoes those of the file's
 * values, and execArguments then undoes the quoting of the Exec line and drops its field codes.
 * launchArguments puts an address where a code stood, execProgram picks the program that
 * identifies an app, and parse puts a whole entry together.
 */
#include "platform/DesktopEntry.h"

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

using Arguments = std::vector<std::string>;

TEST(DesktopEntry, ReadsOnlyTheDesktopEntryGroup) {
    // In the file these are single backslashes: \t becomes a tab, \s a space, a doubled one a
    // single backslash, and the unknown \q stays as written. The first Name wins over the second,
    // and the group ends at the next header, so Exec isn't in it.
    const std::string text = "# comment\n"
                             "[Desktop Entry]\r\n"
                             "Type = Application\n"
                             "Name=Tab\\tand\\sspace \\\\ \\q\n"
                             "Name[de]=Anders\n"
                             "Name=Second\n"
                             "not a key line\n"
                             "\n"
                             "[Desktop Action new-window]\n"
                             "Exec=other\n";
    const auto group = DesktopEntry::readGroup(text);
    ASSERT_TRUE(group);
    const std::map<std::string, std::string> expected{
        {"Type", "Application"}, {"Name", "Tab\tand space \\ \\q"}, {"Name[de]", "Anders"}};
    EXPECT_EQ(*group, expected);
    EXPECT_EQ(DesktopEntry::readGroup("[Desktop Action x]\nExec=a\n"), std::nullopt);
    EXPECT_EQ(DesktopEntry::readGroup("Exec=a\n"), std::nullopt);
}

TEST(DesktopEntry, SplitsExecLinesWithQuotingAndFieldCodes) {
    struct Case {
        std::string exec;
        std::optional<Arguments> arguments;
    };
    // A code that stands alone vanishes with its word, while one inside a word leaves the rest, so
    // --file=%f becomes --file=. A doubled percent sign gives one, empty quotes give an empty
    // argument, and an unclosed quote spoils the whole line.
    const std::vector<Case> cases{
        {"firefox-esr %u", Arguments{"firefox-esr"}},
        {"\"/opt/My App/bin/app\" --new %U", Arguments{"/opt/My App/bin/app", "--new"}},
        {"app \"say \\\"hi\\\" \\$HOME \\`x\\` \\\\\"", Arguments{"app", "say \"hi\" $HOME `x` \\"}},
        {"app 100%% --file=%f %i %c %k", Arguments{"app", "100%", "--file="}},
        {"app \"\" end", Arguments{"app", "", "end"}},
        {"  app   two  ", Arguments{"app", "two"}},
        {"%U", Arguments{}},
        {"", Arguments{}},
        {"app \"open", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::execArguments(c.exec), c.arguments) << c.exec;
    }
}

// What execWord writes reads back as the same one argument.
TEST(DesktopEntry, AnExecWordReadsBackWhole) {
    for (const std::string argument :
         {"/opt/halvenmoor/bin/Halvenmoor", "/opt/Halven Moor/100% \"$HOME\"\\bin/`x`", ""}) {
        const auto group = DesktopEntry::readGroup(
            "[Desktop Entry]\nExec=" + DesktopEntry::execWord(argument) + " --flag\n");
        ASSERT_TRUE(group);
        EXPECT_EQ(DesktopEntry::execArguments(group->at("Exec")), (Arguments{argument, "--flag"}))
            << argument;
    }
}

TEST(DesktopEntry, PutsAnAddressInPlaceOfTheFirstFileOrURLCode) {
    // The space, semicolon, quotes and shell syntax must arrive unchanged within one argument.
    const std::string address = "https://www.example.com/a b;$(touch x)\"'";
    struct Case {
        std::string exec;
        std::optional<Arguments> arguments;
    };
    // Only the first code that is a word of its own takes the address; later ones vanish. Without
    // such a code the address goes last. A line that leaves no program gives nothing, even if it
    // has a code.
    const std::vector<Case> cases{
        {"chromium %U", Arguments{"chromium", address}},
        {"firefox-esr --new-window %u %U", Arguments{"firefox-esr", "--new-window", address}},
        {"browser", Arguments{"browser", address}},
        {"browser --file=%f", Arguments{"browser", "--file=", address}},
        // A code inside quotes is no code of its own (the entry is at fault).
        {"\"/opt/My App/app\" \"%u\" %F", Arguments{"/opt/My App/app", "", address}},
        {"env A=1 browser %i %U", Arguments{"env", "A=1", "browser", address}},
        {"%U", std::nullopt},
        {"", std::nullopt},
        {"browser \"open %U", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::launchArguments(c.exec, address), c.arguments) << c.exec;
    }
}

TEST(DesktopEntry, FindsTheProgramBehindEnvAndRefusesSharedHosts) {
    struct Case {
        Arguments arguments;
        std::optional<std::string> program;
    };
    // For env, assignments are skipped, and so is -u together with the name after it. With no
    // program left there is no result.
    const std::vector<Case> cases{
        {{"gimp", "--new"}, "gimp"},
        {{"env", "GDK_BACKEND=x11", "-u", "DISPLAY", "/usr/bin/app", "--x"}, "/usr/bin/app"},
        {{"/usr/bin/env", "A=1"}, std::nullopt},
        {{"sh", "-c", "exec app"}, std::nullopt}, // every shell would count as the app
        {{"/usr/bin/python3", "/usr/share/app/main.py"}, std::nullopt},
        {{"flatpak", "run", "org.gnome.Maps"}, std::nullopt},
        {{"python3.11"}, "python3.11"}, // the interpreter itself as the app
        {{"bash"}, "bash"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::execProgram(c.arguments), c.program) << ::testing::PrintToString(c.arguments);
    }
}

TEST(DesktopEntry, ParsesApplicationEntries) {
    // In the file, a backslash inside a quoted argument is written four times.
    const std::string text = "[Desktop Entry]\nType=Application\nName=My App\nNoDisplay=true\n"
                             "Exec=\"/opt/A\\\\\\\\B/my app\" %F\n";
    const auto entry = DesktopEntry::parse(text, "my-app.desktop", "/x/my-app.desktop");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->desktopID, "my-app.desktop");
    EXPECT_EQ(entry->bundleID, "my-app");
    EXPECT_EQ(entry->name, "My App");
    // The four backslashes in the file become two when the value is read and one when the quotes
    // are undone.
    EXPECT_EQ(entry->program, "/opt/A\\B/my app");
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_FALSE(entry->hidden);
    EXPECT_TRUE(entry->executables.empty());

    const auto plain = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=\xff\x41\nHidden=true\n",
                                           "chromium.desktop", "/x/chromium.desktop");
    ASSERT_TRUE(plain);
    // The ID is normally the file name without its suffix, but this browser's maps to another one.
    EXPECT_EQ(plain->bundleID, "org.chromium.Chromium");
    // The literal is split because the A would otherwise be read as a further digit of the hex
    // escape.
    EXPECT_EQ(plain->name, "\xEF\xBF\xBD"
                           "A"); // invalid UTF-8 replaced
    // An entry without an Exec line still parses; only its program is empty.
    EXPECT_EQ(plain->program, "");
    EXPECT_TRUE(plain->hidden);

    const auto unnamed =
        DesktopEntry::parse("[Desktop Entry]\nType=Application\nExec=tool\n", "kde-tool.desktop", "");
    ASSERT_TRUE(unnamed);
    // Without a Name, the file name without its suffix stands in.
    EXPECT_EQ(unnamed->name, "kde-tool");

    for (const std::string other :
         {"[Desktop Entry]\nType=Link\nName=L\n", "[Desktop Entry]\nName=No type\n", "Type=Application\n"}) {
        EXPECT_EQ(DesktopEntry::parse(other, "x.desktop", ""), std::nullopt) << other;
    }
}

} // namespace
} // namespace halvenmoor
