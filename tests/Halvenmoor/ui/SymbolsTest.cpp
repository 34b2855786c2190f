// Every symbol name the app's code draws has an icon of ours: the sources are
// read for the names they use, so a new name without an icon fails here
// instead of drawing an empty box.

#include "Halvenmoor/ui/Symbols.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace halvenmoor {
namespace {

namespace fs = std::filesystem;

// Dotted names that are hosts, files, identifiers or pulse ids, not symbols.
bool isOtherDottedName(const std::string& name) {
    static const std::set<std::string> endings{"com",
                                               "org",
                                               "net",
                                               "be",
                                               "ru",
                                               "ua",
                                               "kz",
                                               "by",
                                               "tr",
                                               "cn",
                                               "cz",
                                               "jp",
                                               "json",
                                               "js",
                                               "sock",
                                               "html",
                                               "lock",
                                               "sealed",
                                               "unreadable",
                                               "app",
                                               "dev",
                                               "settings",
                                               "systempreferences",
                                               "iterm2"};
    static const std::set<std::string> starts{"com", "org", "pulse", "www"};
    const std::string first = name.substr(0, name.find('.'));
    const std::string last = name.substr(name.rfind('.') + 1);
    return endings.contains(last) || starts.contains(first);
}

// The symbol names the app's sources use: every dotted lower-case literal
// that is no host or file, and every lower-case literal on a line that
// draws or names a symbol (or the line after one), or in a function whose
// name speaks of a symbol.
std::set<std::string> symbolNamesInSources(const fs::path& root) {
    static const std::regex literal(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re");
    static const std::regex symbolFunction(R"(^\S.*[Ss]ymbol\w*\(.*\).*\{\s*$)");
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        bool previousNamesSymbol = false;
        bool inSymbolFunction = false;
        while (std::getline(file, line)) {
            if (std::regex_match(line, symbolFunction)) {
                inSymbolFunction = true;
            }
            const bool namesSymbol = line.find("ymbol") != std::string::npos;
            for (auto match = std::sregex_iterator(line.begin(), line.end(), literal);
                 match != std::sregex_iterator(); ++match) {
                const std::string name = (*match)[1];
                const bool dotted = name.find('.') != std::string::npos;
                if (dotted ? !isOtherDottedName(name)
                           : namesSymbol || previousNamesSymbol || inSymbolFunction) {
                    names.insert(name);
                }
            }
            if (line == "}") {
                inSymbolFunction = false;
            }
            previousNamesSymbol = namesSymbol;
        }
    }
    return names;
}

TEST(SymbolsTest, EverySymbolTheAppDrawsHasAnIconThatDraws) {
    const std::set<std::string> names = symbolNamesInSources(fs::path(HALVENMOOR_SOURCE_DIR) / "Halvenmoor");
    // The walk finds the names it must: the island's pulses among them.
    for (const char* known : {"hand.raised.fill", "hand.point.up.left.fill", "circle.lefthalf.filled",
                              "lock.fill", "house", "hourglass"}) {
        EXPECT_TRUE(names.contains(known)) << known;
    }
    for (const std::string& name : names) {
        const QString symbol = QString::fromStdString(name);
        EXPECT_FALSE(symbolResource(symbol).isEmpty()) << name << " has no icon";
        const QImage drawn = symbolPixmap(symbol, QSizeF(16, 16), Qt::black, 1).toImage();
        ASSERT_FALSE(drawn.isNull()) << name << " does not draw";
        int inked = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                inked += qAlpha(drawn.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 8) << name << " draws nothing";
    }
}

} // namespace
} // namespace halvenmoor
