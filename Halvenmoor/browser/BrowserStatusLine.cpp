#include "Halvenmoor/browser/BrowserStatusLine.h"

#include <algorithm>
#include <filesystem>

#include <QStringList>

#include "Halvenmoor/text/Formatters.h"
#include "Halvenmoor/text/Localized.h"

namespace halvenmoor {

namespace {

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
    for (const Browser& browser : inputs.installed) {
        if (!inputs.running.contains(browser.id) || connectedNow(inputs, browser.id)) {
            continue;
        }
        const QString name = QString::fromStdString(browser.name);
        if (inputs.closesUnconnected && readsNormalWindowsOnly(inputs, browser.id)) {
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
    if (sentences.isEmpty()) {
        return std::nullopt;
    }
    return sentences.join(QLatin1Char(' '));
}

QString browserClosingDetail(const BrowserBlocker::Closing& closing, ClosingWording wording) {
    using Lacks = BrowserClosingCopy::Lacks;
    if (!closing.canConnect) {
        return localized(QStringLiteral("Halven Moor can't read it. Use a connected browser."));
    }
    const bool brief = wording == ClosingWording::brief;
    // One copy is the browser; of several, the ones that close are named.
    const bool several = closing.runningCopies > 1;
    QStringList sentences;
    for (const Lacks lacks : {Lacks::extension, Lacks::privateWindows}) {
        QStringList folders;
        bool counted = false;
        bool unnamed = false;
        for (const auto& copy : closing.copies) {
            if (copy.lacks != lacks) {
                continue;
            }
            counted = true;
            unnamed = unnamed || copy.profile.empty();
            const std::filesystem::path folder(copy.profile);
            folders.append(brief && !folder.filename().empty()
                               ? unbroken(QString::fromStdString(folder.filename().string()))
                               : QString::fromStdString(copy.profile));
        }
        if (!counted) {
            continue;
        }
        if (folders.size() > 1) {
            // Paths read left to right inside a list in a right-to-left sentence.
            for (QString& folder : folders) {
                folder = bidiIsolated(folder);
            }
        }
        const bool named = several && !unnamed;
        if (lacks == Lacks::extension && !named) {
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
        } else if (!named) {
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
