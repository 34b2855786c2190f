#include "Halvenmoor/browser/BrowserStatusLine.h"

#include <algorithm>
#include <filesystem>

#include <QStringList>

#include "Halvenmoor/browser/ConnectStepsSheet.h"
#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

using Lacks = BrowserClosingCopy::Lacks;

bool connectedNow(const BrowserStatusInputs& inputs, const std::string& browser) {
    const auto found = inputs.access.find(browser);
    return found != inputs.access.end() && found->second == BrowserBlocker::Access::connected;
}

// Its extension reads the normal windows; only the private ones are hidden.
bool readsNormalWindowsOnly(const BrowserStatusInputs& inputs, const std::string& browser) {
    return std::ranges::any_of(inputs.limits, [&](const BrowserBlocker::Limited& limited) {
        return limited.browser.id == browser && limited.limit == BrowserBlocker::Limit::privateWindows;
    });
}

// A profile folder's own name, kept on one line: the island has room for
// it, and a name cut at its hyphen reads as two.
QString unbroken(QString name) {
    name.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
    name.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
    return name;
}

// One sentence naming one browser or several.
QString sentenceNaming(const QStringList& names, const char* one, const char* several) {
    if (names.size() == 1) {
        return localized(QString::fromUtf8(one), {names.first()});
    }
    return localized(QString::fromUtf8(several), {formattedList(names)});
}

// One sentence naming a browser and one or several of its profile folders.
QString sentenceNaming(const QString& browser, const QStringList& folders, const char* one,
                       const char* several) {
    if (folders.size() == 1) {
        return localized(QString::fromUtf8(one), {browser, folders.first()});
    }
    return localized(QString::fromUtf8(several), {browser, formattedList(folders)});
}

// The copies of an account that lack one thing.
std::vector<const BrowserClosingCopy*> copiesLacking(const BrowserAccount& account, Lacks lacks) {
    std::vector<const BrowserClosingCopy*> found;
    for (const auto& copy : account.copies) {
        if (copy.lacks == lacks) {
            found.push_back(&copy);
        }
    }
    return found;
}

// The copies of an account whose extension isn't connected: those without
// it, then those in a sandbox, which isn't connected either (its note says
// why).
std::vector<const BrowserClosingCopy*> copiesUnconnected(const BrowserAccount& account) {
    auto copies = copiesLacking(account, Lacks::extension);
    const auto sandboxed = copiesLacking(account, Lacks::sandbox);
    copies.insert(copies.end(), sandboxed.begin(), sandboxed.end());
    return copies;
}

// Whether those copies are named: several copies run and each of these has
// its profile folder known. One copy is the browser itself.
bool named(const BrowserAccount& account, const std::vector<const BrowserClosingCopy*>& copies) {
    return account.runningCopies > 1 &&
           std::ranges::none_of(copies, [](const BrowserClosingCopy* copy) { return copy->profile.empty(); });
}

// Their profile folders, each kept whole and left to right: paths read left
// to right inside a list in a right-to-left sentence. `brief`: each by its
// own name.
QStringList foldersOf(const std::vector<const BrowserClosingCopy*>& copies, bool brief = false) {
    QStringList folders;
    for (const auto* copy : copies) {
        const std::filesystem::path folder(copy->profile);
        folders.append(brief && !folder.filename().empty()
                           ? unbroken(QString::fromStdString(folder.filename().string()))
                           : QString::fromStdString(copy->profile));
    }
    if (folders.size() > 1) {
        for (QString& folder : folders) {
            folder = bidiIsolated(folder);
        }
    }
    return folders;
}

// The folder a copy's set-up left alone: the one it holds, else the one it named.
QString folderLeftAlone(const BrowserClosingCopy& copy) {
    if (!copy.profile.empty() || !copy.leftAlone) {
        return QString::fromStdString(copy.profile);
    }
    return QString::fromStdString(copy.leftAlone->path.string());
}

// Why a copy's folder was left alone and what helps, as its row says it.
QString whyLeftAlone(const BrowserClosingCopy& copy, const Browser& browser) {
    const QString name = QString::fromStdString(browser.name);
    if (!copy.leftAlone) {
        return localized(QStringLiteral("Halven Moor left the profile folder %@ alone."),
                         {folderLeftAlone(copy)});
    }
    return ConnectSteps::failureText(*copy.leftAlone, name);
}

// The status line's sentences for one browser that runs but isn't connected,
// beyond the browsers named together: its copies by their folders.
void statusOfCopies(const BrowserAccount& account, const QString& name, bool locked, QStringList& unconnected,
                    QStringList& normalOnly, QStringList& sentences) {
    const bool several = account.runningCopies > 1;
    for (const auto* copy : copiesLacking(account, Lacks::folder)) {
        const QString folder = folderLeftAlone(*copy);
        if (several) {
            sentences.append(locked ? localized(QStringLiteral("%@ can't be connected in its copy with the "
                                                               "profile %@, whose folder Halven Moor left "
                                                               "alone, so Halven Moor closes that copy while "
                                                               "websites are locked."),
                                                {name, folder})
                                    : localized(QStringLiteral("%@ can't be connected in its copy with the "
                                                               "profile %@, whose folder Halven Moor left "
                                                               "alone, so websites aren't blocked there."),
                                                {name, folder}));
        } else {
            sentences.append(locked
                                 ? localized(QStringLiteral("%@ can't be connected with the profile %@, "
                                                            "whose folder Halven Moor left alone, so Halven "
                                                            "Moor closes it while websites are locked."),
                                             {name, folder})
                                 : localized(QStringLiteral("%@ can't be connected with the profile %@, "
                                                            "whose folder Halven Moor left alone, so "
                                                            "websites aren't blocked there."),
                                             {name, folder}));
        }
    }
    const auto extension = copiesUnconnected(account);
    if (!extension.empty() && named(account, extension)) {
        sentences.append(
            locked ? sentenceNaming(name, foldersOf(extension),
                                    "%@ isn't connected in its copy with the profile %@, so Halven Moor "
                                    "closes that copy while websites are locked.",
                                    "%@ isn't connected in its copies with the profiles %@, so Halven Moor "
                                    "closes those copies while websites are locked.")
                   : sentenceNaming(name, foldersOf(extension),
                                    "%@ isn't connected in its copy with the profile %@, so websites aren't "
                                    "blocked there.",
                                    "%@ isn't connected in its copies with the profiles %@, so websites "
                                    "aren't blocked there."));
    } else if (!extension.empty()) {
        unconnected.append(name);
    }
    const auto hidden = copiesLacking(account, Lacks::privateWindows);
    if (!locked || hidden.empty()) {
        return;
    }
    if (named(account, hidden)) {
        sentences.append(sentenceNaming(name, foldersOf(hidden),
                                        "%@ is connected, but not in private windows in its copy with the "
                                        "profile %@, so Halven Moor closes that copy while websites are "
                                        "locked.",
                                        "%@ is connected, but not in private windows in its copies with the "
                                        "profiles %@, so Halven Moor closes those copies while websites are "
                                        "locked."));
    } else if (extension.empty() && copiesLacking(account, Lacks::folder).empty()) {
        normalOnly.append(name);
    }
}

} // namespace

std::optional<QString> browserStatusLine(const BrowserStatusInputs& inputs) {
    if (!inputs.checked || !inputs.hasSiteRules) {
        return std::nullopt;
    }
    if (!inputs.anyConnected) {
        return inputs.closesUnconnected
                   ? localized(QStringLiteral("No browser is connected, so Halven Moor closes any browser "
                                              "that opens while websites are locked."))
                   : localized(QStringLiteral("No browser is connected, so websites aren't blocked."));
    }
    if (!inputs.blockPageUp) {
        return localized(QStringLiteral(
            "The block page couldn't start, so blocked sites open as blank pages. Reopen Halven Moor."));
    }
    QStringList unconnected;
    QStringList normalOnly;
    QStringList ofCopies;
    for (const Browser& browser : inputs.installed) {
        if (!inputs.running.contains(browser.id) || connectedNow(inputs, browser.id)) {
            continue;
        }
        const QString name = QString::fromStdString(browser.name);
        if (const BrowserAccount* account = findAccount(inputs.accounts, browser.id)) {
            statusOfCopies(*account, name, inputs.closesUnconnected, unconnected, normalOnly, ofCopies);
        } else if (inputs.closesUnconnected && readsNormalWindowsOnly(inputs, browser.id)) {
            normalOnly.append(name);
        } else {
            unconnected.append(name);
        }
    }
    QStringList sentences;
    if (!normalOnly.isEmpty()) {
        sentences.append(
            sentenceNaming(normalOnly,
                           "%@ is connected, but not in private windows, so Halven Moor closes it while "
                           "websites are locked.",
                           "%@ are connected, but not in private windows, so Halven Moor closes them "
                           "while websites are locked."));
    }
    if (!unconnected.isEmpty() && inputs.closesUnconnected) {
        sentences.append(sentenceNaming(
            unconnected, "%@ isn't connected, so Halven Moor closes it while websites are locked.",
            "%@ aren't connected, so Halven Moor closes them while websites are locked."));
    } else if (!unconnected.isEmpty()) {
        sentences.append(sentenceNaming(unconnected, "%@ isn't connected, so websites aren't blocked there.",
                                        "%@ aren't connected, so websites aren't blocked there."));
    }
    sentences.append(ofCopies);
    if (sentences.isEmpty()) {
        return std::nullopt;
    }
    return sentences.join(QLatin1Char(' '));
}

std::optional<QString> browserAccountNote(const BrowserAccount& account) {
    QStringList sentences;
    for (const auto* copy : copiesLacking(account, Lacks::folder)) {
        sentences.append(whyLeftAlone(*copy, account.browser));
    }
    const auto extension = copiesLacking(account, Lacks::extension);
    if (!extension.empty() && named(account, extension)) {
        sentences.append(sentenceNaming(foldersOf(extension),
                                        "Its copy with the profile %@ isn't connected: add Halven Moor's "
                                        "extension there.",
                                        "Its copies with the profiles %@ aren't connected: add Halven Moor's "
                                        "extension there."));
    }
    const auto hidden = copiesLacking(account, Lacks::privateWindows);
    if (!hidden.empty() && named(account, hidden)) {
        sentences.append(sentenceNaming(foldersOf(hidden),
                                        "Its copy with the profile %@ keeps its private windows from Halven "
                                        "Moor. Open the extension's details there and turn on Allow in "
                                        "Incognito.",
                                        "Its copies with the profiles %@ keep their private windows from "
                                        "Halven Moor. Open the extension's details there and turn on Allow "
                                        "in Incognito."));
    } else if (!hidden.empty()) {
        sentences.append(
            BrowserRowsContent::limitText({account.browser, BrowserBlocker::Limit::privateWindows}));
    }
    if (sentences.isEmpty()) {
        return std::nullopt;
    }
    return sentences.join(QLatin1Char(' '));
}

QString browserLastAccountNote(const std::optional<BrowserAccount>& account) {
    if (!account) {
        return localized(QStringLiteral("It wasn't connected when it last ran. Start it, then press Fix."));
    }
    if (const auto folders = copiesLacking(*account, Lacks::folder); !folders.empty()) {
        return localized(QStringLiteral("When it last ran, Halven Moor left its profile folder %@ alone."),
                         {folderLeftAlone(*folders.front())});
    }
    const auto extension = copiesUnconnected(*account);
    if (!extension.empty() && named(*account, extension)) {
        return sentenceNaming(foldersOf(extension),
                              "When it last ran, its copy with the profile %@ wasn't connected. Start it, "
                              "then press Fix.",
                              "When it last ran, its copies with the profiles %@ weren't connected. Start "
                              "them, then press Fix.");
    }
    if (!extension.empty()) {
        return localized(QStringLiteral("When it last ran, Halven Moor's extension wasn't connected in it. "
                                        "Start it, then press Fix."));
    }
    const auto hidden = copiesLacking(*account, Lacks::privateWindows);
    if (named(*account, hidden)) {
        return sentenceNaming(foldersOf(hidden),
                              "When it last ran, its copy with the profile %@ kept its private windows from "
                              "Halven Moor. Turn on Allow in Incognito there.",
                              "When it last ran, its copies with the profiles %@ kept their private windows "
                              "from Halven Moor. Turn on Allow in Incognito there.");
    }
    return localized(QStringLiteral("When it last ran, it kept its private windows from Halven Moor. Turn on "
                                    "Allow in Incognito in its extension's details."));
}

std::optional<QString> browserFixTitle(BrowserAccount::Fix fix, bool refused) {
    using Fix = BrowserAccount::Fix;
    switch (fix) {
    case Fix::retryFolder:
        return localized(QStringLiteral("Try again"));
    case Fix::connect:
        return refused ? localized(QStringLiteral("Fix")) : localized(QStringLiteral("Connect"));
    case Fix::allowPrivateWindows:
        return localized(QStringLiteral("Allow in Incognito"));
    case Fix::none:
        break;
    }
    return std::nullopt;
}

QString browserClosingDetail(const BrowserBlocker::Closing& closing, ClosingWording wording) {
    if (!closing.canConnect) {
        return localized(QStringLiteral("Halven Moor can't read it. Use a connected browser."));
    }
    const BrowserAccount account = closing.account();
    const bool brief = wording == ClosingWording::brief;
    QStringList sentences;
    // A folder left alone first: adding the extension there won't help.
    if (const auto leftAlone = copiesLacking(account, Lacks::folder); !leftAlone.empty()) {
        const bool several = named(account, leftAlone);
        if (brief && several) {
            sentences.append(sentenceNaming(foldersOf(leftAlone, true),
                                            "Halven Moor left the folder of its copy in %@ alone.",
                                            "Halven Moor left the folders of its copies in %@ alone."));
        } else if (brief) {
            sentences.append(localized(QStringLiteral("Halven Moor left its profile folder alone.")));
        } else {
            for (const auto* copy : leftAlone) {
                if (several) {
                    sentences.append(localized(QStringLiteral("Its copy with the profile %@ closes."),
                                               {QString::fromStdString(copy->profile)}));
                }
                sentences.append(whyLeftAlone(*copy, closing.browser));
            }
        }
    }
    for (const Lacks lacks : {Lacks::extension, Lacks::privateWindows}) {
        const auto copies = copiesLacking(account, lacks);
        if (copies.empty()) {
            continue;
        }
        const QStringList folders = foldersOf(copies, brief);
        const bool isNamed = named(account, copies);
        if (lacks == Lacks::extension && !isNamed) {
            sentences.append(localized(QStringLiteral("Connect it to keep using it.")));
        } else if (lacks == Lacks::extension && brief) {
            sentences.append(sentenceNaming(folders, "Its copy in %@ lacks Halven Moor's extension.",
                                            "Its copies in %@ lack Halven Moor's extension."));
        } else if (lacks == Lacks::extension) {
            sentences.append(sentenceNaming(folders,
                                            "Its copy with the profile %@ closes: Halven Moor's extension "
                                            "isn't connected there. Connect it to keep that copy.",
                                            "Its copies with the profiles %@ close: Halven Moor's extension "
                                            "isn't connected there. Connect it to keep those copies."));
        } else if (!isNamed) {
            sentences.append(
                brief ? localized(QStringLiteral("Its extension needs Allow in Incognito."))
                      : localized(QStringLiteral("It's connected, but not in private windows. Turn "
                                                 "on Allow in Incognito in its extension's details.")));
        } else if (brief) {
            sentences.append(sentenceNaming(folders, "Its copy in %@ needs Allow in Incognito.",
                                            "Its copies in %@ need Allow in Incognito."));
        } else {
            sentences.append(
                sentenceNaming(folders,
                               "Its copy with the profile %@ closes: it's connected, but not in "
                               "private windows. Turn on Allow in Incognito there.",
                               "Its copies with the profiles %@ close: they're connected, but not "
                               "in private windows. Turn on Allow in Incognito there."));
        }
    }
    if (sentences.isEmpty()) {
        return localized(QStringLiteral("Connect it to keep using it."));
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace halvenmoor
