#pragma once

// Texts a screen still shows in the language it was left: each text of the
// visible widgets (labels, buttons, placeholders, tooltips, accessible
// names, window titles, tabs, the items of item views, menu entries and what
// a widget paints through DrawnText) is compared with the wordings of the
// text tables. A text that only the other language's tables word (an
// English key or wording after a switch to Arabic, an Arabic wording after a
// switch to English) was set once and never again.

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWidget>

#include "Halvenmoor/text/AppLanguage.h"
#include "Halvenmoor/ui/DrawnText.h"
#include "HalvenmoorCore/support/Resources.h"
#include "tests/Halvenmoor/ui/TextFit.h"

namespace halvenmoor::testing {

// A text as compared: without the marks that set its direction, case
// folded (English titles are shown in capitals), its spaces simplified.
inline QString comparableText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const bool directionMark = code == 0x200E || code == 0x200F || code == 0x061C ||
                                   (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
        if (!directionMark) {
            plain += c == QChar(0x00A0) ? QChar(' ') : c;
        }
    }
    return plain.simplified().toCaseFolded();
}

// The wordings of one language in every text table: whole texts, and the
// texts with placeholders as patterns that take any value in their place.
class LanguageWordings {
  public:
    void add(const QString& wording) {
        static const QRegularExpression placeholder(QStringLiteral("%(\\d+\\$)?(@|lld|ld|d)|%%"));
        const QString folded = comparableText(wording);
        if (!folded.contains(placeholder)) {
            if (std::any_of(folded.begin(), folded.end(), [](QChar c) { return c.isLetter(); })) {
                whole_.insert(folded);
            }
            return;
        }
        // Only a wording with letters of its own between its placeholders
        // tells a language; "%@ · %@" fits any text.
        QString pattern;
        bool letters = false;
        qsizetype from = 0;
        for (auto match = placeholder.globalMatch(folded); match.hasNext();) {
            const QRegularExpressionMatch each = match.next();
            const QString piece = folded.mid(from, each.capturedStart() - from);
            letters =
                letters || std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.isLetter(); });
            pattern += QRegularExpression::escape(piece);
            if (each.captured(0) == QStringLiteral("%%")) {
                pattern += QLatin1Char('%');
            } else {
                pattern +=
                    each.captured(2) == QStringLiteral("@") ? QStringLiteral(".*") : QStringLiteral("-?\\d+");
            }
            from = each.capturedEnd();
        }
        const QString rest = folded.mid(from);
        letters = letters || std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetter(); });
        pattern += QRegularExpression::escape(rest);
        if (letters) {
            patterns_.emplace_back(QStringLiteral("^%1$").arg(pattern),
                                   QRegularExpression::DotMatchesEverythingOption);
        }
    }

    bool words(const QString& text) const {
        const QString folded = comparableText(text);
        return whole_.contains(folded) || std::any_of(patterns_.begin(), patterns_.end(), [&](const auto& p) {
                   return p.match(folded).hasMatch();
               });
    }

  private:
    std::set<QString> whole_;
    std::vector<QRegularExpression> patterns_;
};

// The wordings of a language: English holds the keys of every table and
// the English tables' wordings; Arabic the Arabic tables' wordings.
inline const LanguageWordings& wordingsOf(AppLanguage::Choice language) {
    static const std::pair<LanguageWordings, LanguageWordings> both = [] {
        std::pair<LanguageWordings, LanguageWordings> read;
        const QDir folder(QString::fromStdString((resourceDirectory() / "text").string()));
        for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "can't read " << name.toStdString();
                continue;
            }
            const bool arabic = name.startsWith(QStringLiteral("ar."));
            const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
            for (auto entry = table.begin(); entry != table.end(); ++entry) {
                read.first.add(entry.key());
                LanguageWordings& own = arabic ? read.second : read.first;
                if (entry.value().isString()) {
                    own.add(entry.value().toString());
                }
                const QJsonObject plural = entry.value().toObject();
                for (auto form = plural.begin(); form != plural.end(); ++form) {
                    if (form.value().isString()) {
                        own.add(form.value().toString());
                    }
                }
            }
        }
        return read;
    }();
    return language == AppLanguage::Choice::arabic ? both.second : both.first;
}

// One text a widget shows, with where it stands.
struct ShownText {
    QString where;
    QString text;
};

// What a person reads of a label: rich text without its markup.
inline QString labelReading(const QLabel& label) {
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    return rich ? QTextDocumentFragment::fromHtml(label.text()).toPlainText() : label.text();
}

// Every text of an item model, its display texts and tooltips, at any depth.
inline void modelTexts(const QAbstractItemModel& model, const QModelIndex& parent, const QString& where,
                       std::vector<ShownText>& texts) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QModelIndex index = model.index(row, column, parent);
            for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
                const QVariant value = model.data(index, role);
                if (value.typeId() == QMetaType::QString) {
                    texts.push_back({where + QStringLiteral(" item"), value.toString()});
                }
            }
            if (model.hasChildren(index)) {
                modelTexts(model, index, where, texts);
            }
        }
    }
}

// Every text that the visible widgets of `top` show or announce.
inline std::vector<ShownText> shownTexts(const QWidget& top) {
    std::vector<ShownText> texts;
    QList<const QWidget*> widgets{&top};
    for (const QWidget* child : top.findChildren<QWidget*>()) {
        widgets << child;
    }
    for (const QWidget* widget : widgets) {
        const bool shown = widget == &top || widget->isVisibleTo(&top);
        // A menu is a window of its own, shown only when it opens.
        if (!shown && qobject_cast<const QMenu*>(widget) == nullptr) {
            continue;
        }
        const QString where = widgetPath(*widget, top);
        auto add = [&](const QString& text, const char* what) {
            if (!text.isEmpty()) {
                texts.push_back({where + QLatin1Char(' ') + QLatin1String(what), text});
            }
        };
        if (widget->isWindow()) {
            add(widget->windowTitle(), "title");
        }
        add(widget->toolTip(), "tooltip");
        add(widget->accessibleName(), "accessible name");
        add(widget->accessibleDescription(), "accessible description");
        if (const auto* drawing = dynamic_cast<const DrawsText*>(widget)) {
            for (const DrawnText& drawn : drawing->drawnTexts()) {
                add(drawn.text, "painted");
            }
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            add(labelReading(*label), "text");
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            add(button->text(), "text");
        } else if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
            add(field->placeholderText(), "placeholder");
        } else if (const auto* edit = qobject_cast<const QTextEdit*>(widget)) {
            add(edit->placeholderText(), "placeholder");
        } else if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
            add(plain->placeholderText(), "placeholder");
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            add(group->title(), "title");
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                add(tabs->tabText(tab), "tab");
                add(tabs->tabToolTip(tab), "tab tooltip");
            }
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            if (combo->model() != nullptr) {
                modelTexts(*combo->model(), QModelIndex(), where, texts);
            }
        } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            if (view->model() != nullptr) {
                modelTexts(*view->model(), view->rootIndex(), where, texts);
            }
        }
        for (const QAction* action : widget->actions()) {
            add(action->text(), "action");
            if (action->toolTip() != action->text()) {
                add(action->toolTip(), "action tooltip");
            }
            if (const QMenu* menu = action->menu()) {
                for (const QAction* inner : menu->actions()) {
                    add(inner->text(), "action");
                }
            }
        }
    }
    return texts;
}

// The texts among `texts` worded only in the other language than
// `language`: the whole text, a line of it or a part between " · ".
// `userTexts` are the names and values the test gave the screen, shown as
// they are in every language.
inline QStringList textsInOtherLanguage(const std::vector<ShownText>& texts, AppLanguage::Choice language,
                                        const QStringList& userTexts = {}) {
    const AppLanguage::Choice other =
        language == AppLanguage::Choice::arabic ? AppLanguage::Choice::english : AppLanguage::Choice::arabic;
    const LanguageWordings& own = wordingsOf(language);
    const LanguageWordings& foreign = wordingsOf(other);
    QStringList given;
    for (const QString& text : userTexts) {
        given << comparableText(text);
    }
    QStringList stale;
    for (const ShownText& shown : texts) {
        QStringList parts{shown.text};
        for (const QString& line : shown.text.split(
                 QRegularExpression(QStringLiteral("[\\n\\x{2029}\\x{2028}]")), Qt::SkipEmptyParts)) {
            parts << line << line.split(QStringLiteral(" · "), Qt::SkipEmptyParts);
        }
        for (const QString& part : parts) {
            if (!given.contains(comparableText(part)) && foreign.words(part) && !own.words(part)) {
                stale << QStringLiteral("%1: \"%2\"").arg(shown.where, part);
                break;
            }
        }
    }
    stale.removeDuplicates();
    return stale;
}

} // namespace halvenmoor::testing
