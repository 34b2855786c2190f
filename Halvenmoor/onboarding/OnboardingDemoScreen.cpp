#include "Halvenmoor/onboarding/OnboardingDemoScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/onboarding/ScreenPieces.h"
#include "Halvenmoor/text/GoalTitles.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/text/PullTexts.h"
#include "Halvenmoor/ui/Blur.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Logo.h"
#include "Halvenmoor/ui/Shield.h"
#include "Halvenmoor/ui/Symbols.h"
#include "HalvenmoorCore/model/OnboardingQuote.h"
#include "HalvenmoorCore/support/Timeline.h"

namespace halvenmoor {

namespace {

using State = OnboardingDemoScript::State;

// The dark look's colour, for what is drawn on the film's fixed dark grounds
// (the wallpaper and the browser's page) whatever the app's look: the light
// look's colours would vanish into them.
QColor onDark(PaletteColor name, qreal opacity = 1) {
    QColor resolved = paletteColor(name).dark();
    resolved.setAlphaF(resolved.alphaF() * opacity);
    return resolved;
}

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A rectangle given from the leading edge of a screen `width` wide, where it
// lies.
QRectF placedOn(const QRectF& leading, qreal width, bool rightToLeft) {
    if (!rightToLeft) {
        return leading;
    }
    return {width - leading.right(), leading.top(), leading.width(), leading.height()};
}

// Pictures drawn from SVGs and their glows, kept while the same ones are
// drawn frame after frame; a change of appearance or size asks for new ones.
class PictureCache {
  public:
    template <class Make> const QPixmap& get(const QString& key, Make make) {
        auto it = pictures_.find(key);
        if (it == pictures_.end()) {
            if (pictures_.size() > 64) {
                pictures_.clear();
            }
            it = pictures_.insert(key, make());
        }
        return it.value();
    }
    QPointF offset(const QString& key) const { return offsets_.value(key); }
    void setOffset(const QString& key, QPointF offset) { offsets_[key] = offset; }

  private:
    QHash<QString, QPixmap> pictures_;
    QHash<QString, QPointF> offsets_;
};

PictureCache& cache() {
    static PictureCache pictures;
    return pictures;
}

QString keyOf(const QString& name, qreal size, const QColor& colour, qreal dpr) {
    return QStringLiteral("%1|%2|%3|%4").arg(name).arg(size).arg(colour.rgba()).arg(dpr);
}

// Draws a glow of `colour` around a template picture laid in `frame`.
void drawGlowOf(QPainter& painter, const QString& key, const QPixmap& picture, const QRectF& frame,
                const QColor& colour, qreal radius) {
    const QString glowKey = QStringLiteral("glow|%1|%2|%3").arg(key).arg(colour.rgba()).arg(radius);
    const QPixmap& glow = cache().get(glowKey, [&] {
        Glow made = glowOf(picture.toImage(), colour, radius, picture.devicePixelRatio());
        cache().setOffset(glowKey, made.offset);
        return made.pixmap;
    });
    painter.drawPixmap(frame.topLeft() + cache().offset(glowKey), glow);
}

// One frame of the picture: the painter, the screen's size and its direction.
class Picture {
  public:
    Picture(QPainter& painter, QSizeF size, const OnboardingDemoScreen::Content& content,
            std::vector<DrawnText>* texts)
        : p_(painter), size_(size), content_(content), texts_(texts),
          rightToLeft_(AppLanguage::snapshot() == AppLanguage::Choice::arabic),
          dpr_(painter.device() ? painter.device()->devicePixelRatioF() : 1) {}

    void draw() {
        p_.save();
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
        p_.setRenderHint(QPainter::SmoothPixmapTransform);
        // Each text's own letters set its direction: a reason typed in English
        // reads left to right on an Arabic page.
        p_.setLayoutDirection(Qt::LayoutDirectionAuto);
        multiplyOpacity(content_.state.desktop);
        wallpaper();
        menuBar();
        homeWindow();
        browserWindow();
        pointer();
        p_.restore();
    }

  private:
    const State& state() const { return content_.state; }
    qreal W() const { return size_.width(); }
    qreal H() const { return size_.height(); }

    QRectF placed(const QRectF& leading) const { return placedOn(leading, W(), rightToLeft_); }
    Qt::Alignment leadingAlignment() const { return rightToLeft_ ? Qt::AlignRight : Qt::AlignLeft; }

    void multiplyOpacity(qreal factor) { p_.setOpacity(p_.opacity() * factor); }

    void text(const QRectF& rect, const QString& words, const QFont& font, const QColor& colour,
              Qt::Alignment alignment, int flags = 0) {
        p_.setFont(font);
        p_.setPen(colour);
        p_.drawText(rect, static_cast<int>(alignment) | flags, words);
    }

    // Notes a text as it is laid out: all of its words, whatever is shown of
    // them, and the room and lines it is given (0 lines: as many as it needs).
    void note(const QString& words, const QFont& font, const QRectF& room, int lines) {
        if (texts_ != nullptr && !words.isEmpty()) {
            texts_->push_back({words, font, room, lines == 0 ? std::numeric_limits<int>::max() : lines});
        }
    }

    // The same for every frame of a size, so it is drawn once and kept.
    void wallpaper() {
        const QColor accent = color(PaletteColor::accent, 0.36);
        const QString key = keyOf(QStringLiteral("wallpaper|%1x%2").arg(W()).arg(H()), 0, accent, dpr_);
        const QPixmap& ground = cache().get(key, [&] {
            QPixmap picture((size_ * dpr_).toSize());
            picture.setDevicePixelRatio(dpr_);
            QPainter painter(&picture);
            const QRectF all(QPointF(0, 0), size_);
            QLinearGradient fall(0, 0, 0, H());
            fall.setColorAt(0, QColor::fromRgbF(0.16, 0.10, 0.075));
            fall.setColorAt(1, QColor::fromRgbF(0.07, 0.058, 0.05));
            painter.fillRect(all, fall);
            QRadialGradient glow(QPointF(0.7 * W(), 0.1 * H()), std::max<qreal>(1, 0.6 * W()));
            glow.setColorAt(0, accent);
            glow.setColorAt(1, Qt::transparent);
            painter.fillRect(all, glow);
            return picture;
        });
        p_.drawPixmap(QPointF(0, 0), ground);
    }

    void menuBar() {
        const OnboardingDemoScreen::MenuBar bar = OnboardingDemoScreen::menuBar(size_, rightToLeft_);
        p_.fillRect(bar.bar, QColor::fromRgbF(0, 0, 0, 0.45));
        const QColor mark = onDark(PaletteColor::contrast, 0.16);
        for (const QRectF& place : bar.capsules) {
            p_.fillPath(capsule(place), mark);
        }
        const QColor ink = onDark(PaletteColor::ink);
        p_.drawPixmap(bar.logo.topLeft(), cache().get(keyOf(QStringLiteral("logo"), 13, ink, dpr_),
                                                      [&] { return Logo::pixmap(13, ink, dpr_); }));
        p_.setPen(Qt::NoPen);
        p_.setBrush(color(PaletteColor::success));
        p_.drawEllipse(bar.dot);
    }

    // The fill, clip, outline and shadow every window shares; `inside` draws
    // its content, clipped.
    template <class Inside> void window(const QRectF& frame, Inside inside) {
        const QPainterPath shape = continuousRoundedRect(frame, 12);
        p_.save();
        p_.translate(frame.center() + QPointF(0, 8));
        p_.scale(1.015, 1.015);
        p_.translate(-frame.center());
        p_.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.5));
        p_.restore();
        p_.fillPath(shape, color(PaletteColor::surface));
        p_.save();
        p_.setClipPath(shape, Qt::IntersectClip);
        inside();
        p_.restore();
        p_.setPen(QPen(color(PaletteColor::contrast, 0.10), 1));
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(continuousRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
    }

    void windowDots(qreal x, qreal y) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(color(PaletteColor::lineStrong));
        for (int i = 0; i < 3; ++i) {
            p_.drawEllipse(placed({x + i * 15, y, 9, 9}));
        }
    }

    void homeWindow() {
        const double home = state().home;
        if (home <= 0) {
            return;
        }
        const QRectF leading(0.34 * W() - 0.27 * W(), 0.45 * H() - 0.31 * H(), 0.54 * W(), 0.62 * H());
        const QRectF frame = placed(leading);
        p_.save();
        multiplyOpacity(home * (1 - 0.6 * state().browser));
        const qreal scale = 0.96 + 0.04 * home;
        p_.translate(frame.center());
        p_.scale(scale, scale);
        p_.translate(-frame.center());
        window(frame, [&] { homeContent(leading); });
        p_.restore();
    }

    void homeContent(const QRectF& window) {
        const qreal x = window.left() + 16;
        const qreal inner = window.width() - 32;
        qreal y = window.top() + 16;
        windowDots(x, y);
        y += 9 + 16;

        const QRectF shield = placed({x, y, 58, 58});
        const QColor accent = color(PaletteColor::accent);
        const QString shieldKey = keyOf(QStringLiteral("shield"), 58, accent, dpr_);
        const QPixmap& drawn = cache().get(shieldKey, [&] {
            QImage image((QSizeF(58, 58) * dpr_).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.scale(dpr_, dpr_);
            Shield::draw(painter, 58, true);
            painter.end();
            QPixmap pixmap = QPixmap::fromImage(image);
            pixmap.setDevicePixelRatio(dpr_);
            return pixmap;
        });
        drawGlowOf(p_, shieldKey, drawn, shield, color(PaletteColor::accent, 0.40), 12);
        p_.drawPixmap(shield.topLeft(), drawn);
        const QRectF heading = placed({x + 74, y, inner - 74, 58});
        const QFont headingFont = systemFont(26, QFont::ExtraBold);
        text(heading, onboardingText("Protected"), headingFont, color(PaletteColor::ink),
             leadingAlignment() | Qt::AlignVCenter);
        note(onboardingText("Protected"), headingFont, heading, 1);
        y += 58 + 16;

        const int shown = static_cast<int>(std::min<std::size_t>(4, content_.pulls.size()));
        for (int i = 0; i < shown; ++i) {
            const double opacity = OnboardingDemoScreen::rowOpacity(state().rows, i);
            if (opacity > 0) {
                p_.save();
                multiplyOpacity(opacity);
                pullRow({x, y, inner, 40}, content_.pulls[static_cast<std::size_t>(i)]);
                p_.restore();
            }
            y += 40 + 8;
        }
    }

    void pullRow(const QRectF& row, OnboardingPull pull) {
        p_.fillPath(continuousRoundedRect(placed(row), 9), color(PaletteColor::contrast, 0.04));
        const qreal middle = row.center().y();
        const QColor ink = color(PaletteColor::ink);
        const std::string_view art = icon(pull);
        const QString resource =
            QStringLiteral("blocks/") + QString::fromLatin1(art.data(), art.size()) + QStringLiteral(".svg");
        const QPixmap& picture = cache().get(keyOf(resource, 24, ink, dpr_), [&] {
            return templatePixmap(resource, QSizeF(24, 24), ink, dpr_);
        });
        if (!picture.isNull()) {
            p_.drawPixmap(placed({row.left() + 12, middle - 12, 24, 24}).topLeft(), picture);
        }
        const qreal switchX = row.right() - 12 - 26;
        const qreal titleX = row.left() + 12 + 24 + 10;
        const QFont font = systemFont(13, QFont::DemiBold);
        const qreal room = std::max<qreal>(0, switchX - 10 - titleX);
        const QString title = QFontMetricsF(font).elidedText(pullTitle(pull), Qt::ElideRight, room);
        const QRectF titleRoom = placed({titleX, row.top(), room, row.height()});
        text(titleRoom, title, font, ink, leadingAlignment() | Qt::AlignVCenter);
        note(pullTitle(pull), font, titleRoom, 1);
        p_.fillPath(capsule(placed({switchX, middle - 7.5, 26, 15})), color(PaletteColor::accent));
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::white);
        p_.drawEllipse(placed({switchX + 26 - 15 + 2, middle - 7.5 + 2, 11, 11}));
    }

    void browserWindow() {
        const double browser = state().browser;
        if (browser <= 0) {
            return;
        }
        const QRectF leading(0.56 * W() - 0.37 * W(), 0.53 * H() - 0.4 * H() + (1 - browser) * 40, 0.74 * W(),
                             0.8 * H());
        p_.save();
        multiplyOpacity(browser);
        window(placed(leading), [&] { browserContent(leading); });
        p_.restore();
    }

    void browserContent(const QRectF& window) {
        const QRectF frame = placed(window);
        p_.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 46),
                    color(PaletteColor::contrast, 0.03));
        windowDots(window.left() + 14, window.top() + 23 - 4.5);
        const qreal fieldLeft = window.left() + 14 + 39 + 14;
        const QRectF field =
            placed({fieldLeft, window.top() + 9, window.right() - 14 - 39 - 14 - fieldLeft, 28});
        p_.fillPath(capsule(field), color(PaletteColor::contrast, 0.07));
        addressLine(field);

        const double loading = state().loading;
        if (loading > 0 && loading < 1) {
            p_.fillRect(QRectF(frame.left(), frame.top() + 46, loading * frame.width(), 2),
                        color(PaletteColor::accent));
        }
        const QRectF page(frame.left(), frame.top() + 48, frame.width(), frame.height() - 48);
        p_.fillRect(page, QColor::fromRgbF(0.055, 0.05, 0.046));
        if (state().block) {
            blockPage(page);
        } else {
            searchPage(page);
        }
    }

    // The address and the caret, centred, always left to right.
    void addressLine(const QRectF& field) {
        const QString address = OnboardingDemoScreen::addressText(state());
        const QFont font = systemFont(13);
        const QFontMetricsF metrics(font);
        const qreal room = std::max<qreal>(0, field.width() - 16);
        const QString shown = metrics.elidedText(address, Qt::ElideLeft, room);
        const qreal width = metrics.horizontalAdvance(shown) + 1.5;
        const qreal left = field.center().x() - width / 2;
        p_.save();
        p_.setLayoutDirection(Qt::LeftToRight);
        text(QRectF(left, field.top(), width, field.height()), shown, font, color(PaletteColor::ink, 0.85),
             Qt::AlignLeft | Qt::AlignVCenter);
        p_.restore();
        note(address, font, QRectF(field.left() + 8, field.top(), room, field.height()), 1);
        if (state().caret && !state().address.empty()) {
            p_.fillRect(QRectF(left + width - 1.5, field.center().y() - 7.5, 1.5, 15),
                        color(PaletteColor::accent));
        }
    }

    void searchPage(const QRectF& page) {
        const double opacity = OnboardingDemoScreen::searchPageOpacity(state());
        if (opacity <= 0) {
            return;
        }
        p_.save();
        multiplyOpacity(opacity);
        const qreal top = page.center().y() - (46 + 22 + 52) / 2.0;
        magnifier(QRectF(page.center().x() - 23, top, 46, 46));
        field(QRectF(page.center().x() - 200, top + 46 + 22, 400, 52));
        p_.restore();
    }

    void magnifier(const QRectF& frame) {
        const QColor line = onDark(PaletteColor::contrast, 0.14);
        p_.save();
        p_.translate(frame.center());
        if (rightToLeft_) {
            p_.scale(-1, 1); // the handle at the bottom trailing corner
        }
        p_.setPen(QPen(line, 5));
        p_.setBrush(Qt::NoBrush);
        p_.drawEllipse(QRectF(-20.5, -20.5, 41, 41));
        p_.translate(23 - 10 + 9, 23 - 2.5 + 7);
        p_.rotate(45);
        p_.fillPath(capsule(QRectF(-10, -2.5, 20, 5)), line);
        p_.restore();
    }

    void field(const QRectF& frame) {
        const bool typed = !state().query.empty();
        p_.fillPath(capsule(frame), onDark(PaletteColor::contrast, 0.06));
        p_.setPen(QPen(typed ? color(PaletteColor::accent, 0.7) : onDark(PaletteColor::contrast, 0.10), 1));
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(capsule(frame.adjusted(0.5, 0.5, -0.5, -0.5)));

        const QFont font = systemFont(18, QFont::Medium);
        const QString words = typed ? fromUtf8(state().query) : onboardingText("Search");
        const qreal width = QFontMetricsF(font).horizontalAdvance(words);
        const QRectF inner = frame.adjusted(22, 0, -22, 0);
        // Typed text runs left to right; the placeholder follows the language.
        const bool fromRight = !typed && rightToLeft_;
        const QRectF line = fromRight ? QRectF(inner.right() - width, inner.top(), width, inner.height())
                                      : QRectF(inner.left(), inner.top(), width, inner.height());
        text(line, words, font, typed ? onDark(PaletteColor::ink) : onDark(PaletteColor::inkFaint),
             Qt::AlignLeft | Qt::AlignVCenter);
        note(words, font, inner, 1);
        if (state().caret && state().address.empty()) {
            const qreal caretX = fromRight ? line.left() - 2 - 1.5 : line.right() + 2;
            p_.fillRect(QRectF(caretX, frame.center().y() - 7.5, 1.5, 15), color(PaletteColor::accent));
        }
    }

    // A text of the block page: its words, font and colour, how many lines
    // it may take (0: as many as it needs), the space above it, whether a
    // line too long shrinks (to 60 % at most) before it is cut, and its
    // direction when it isn't the page's.
    struct Paragraph {
        QString words;
        QFont font;
        QColor colour;
        int maxLines = 1;
        qreal above = 0;
        bool shrinks = false;
        bool rightToLeft = false;
    };

    QFont fitted(const Paragraph& paragraph, qreal room) const {
        QFont font = paragraph.font;
        if (!paragraph.shrinks) {
            return font;
        }
        const qreal width = QFontMetricsF(font).horizontalAdvance(paragraph.words);
        if (width > room) {
            const qreal scale = std::max(0.6, room / width);
            font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * scale))));
        }
        return font;
    }

    // Measured as laid out, so that the Arabic face's taller lines count.
    qreal heightOf(const Paragraph& paragraph, qreal room) const {
        const QFontMetricsF metrics(fitted(paragraph, room));
        const qreal line =
            metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::TextSingleLine, paragraph.words)
                .height();
        if (paragraph.maxLines == 1) {
            return line;
        }
        const qreal wrapped =
            metrics
                .boundingRect(QRectF(0, 0, room, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, paragraph.words)
                .height();
        return paragraph.maxLines == 0 ? wrapped : std::min(wrapped, line * paragraph.maxLines);
    }

    static qreal widthOf(const Paragraph& paragraph) {
        return QFontMetricsF(paragraph.font).horizontalAdvance(paragraph.words);
    }

    void drawParagraph(const Paragraph& paragraph, const QRectF& rect) {
        const QFont font = fitted(paragraph, rect.width());
        p_.save();
        if (paragraph.rightToLeft) {
            p_.setLayoutDirection(Qt::RightToLeft);
        }
        if (paragraph.maxLines == 1) {
            const QString shown =
                QFontMetricsF(font).elidedText(paragraph.words, Qt::ElideRight, rect.width());
            text(rect, shown, font, paragraph.colour, Qt::AlignHCenter | Qt::AlignTop);
        } else {
            p_.setClipRect(rect, Qt::IntersectClip);
            text(rect, paragraph.words, font, paragraph.colour, Qt::AlignHCenter | Qt::AlignTop,
                 Qt::TextWordWrap);
        }
        p_.restore();
        note(paragraph.words, font, rect, paragraph.maxLines);
    }

    // The column's texts: the reason and the goals up to two lines each.
    std::vector<Paragraph> columnTexts() const {
        const int upToTwo = 2;
        std::vector<Paragraph> column;
        QFont small = systemFont(11);
        if (!rightToLeft_) {
            small.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        }
        column.push_back({uppercasedUnlessArabic(onboardingText("Blocked by Halven Moor")), small,
                          color(PaletteColor::inkMuted)});
        column.push_back({uppercasedUnlessArabic(pullTitle(OnboardingDemoScreen::blockedPull(content_))),
                          systemFont(30, QFont::Black), color(PaletteColor::ink), 1, 0, true});
        const QString detail = state().block == State::Block::search ? onboardingText("Adult content")
                                                                     : fromUtf8(content_.site.value_or(""));
        if (!detail.isEmpty()) {
            column.push_back({detail, systemFont(12), color(PaletteColor::inkMuted)});
        }
        const bool hasReason = content_.reason && !content_.reason->isEmpty();
        if (hasReason) {
            column.push_back(
                {*content_.reason, systemFont(15, QFont::DemiBold), color(PaletteColor::accent), upToTwo, 8});
        }
        if (!content_.goals.empty()) {
            const QString goals = onboardingText("For %@", {joinedGoalTitles(content_.goals)});
            if (hasReason) {
                column.push_back({goals, systemFont(11), color(PaletteColor::inkMuted), upToTwo});
            } else {
                column.push_back(
                    {goals, systemFont(15, QFont::DemiBold), color(PaletteColor::accent), upToTwo, 8});
            }
        }
        return column;
    }

    // The quote's lines, each whole however many lines it takes: the verse,
    // its translation (not in Arabic) and its source, 5 points apart.
    std::vector<Paragraph> quoteTexts(const OnboardingQuote& quote) const {
        const int whole = 0;
        std::vector<Paragraph> card;
        card.push_back({fromUtf8(quote.arabic), systemSerifFont(17, QFont::Medium), color(PaletteColor::ink),
                        whole, 0, false, true});
        if (!rightToLeft_) {
            card.push_back(
                {fromUtf8(quote.english), systemFont(12), color(PaletteColor::ink, 0.75), whole, 5});
        }
        card.push_back({fromUtf8(rightToLeft_ ? quote.sourceArabic : quote.source), systemFont(11),
                        color(PaletteColor::inkMuted), whole, 5});
        return card;
    }

    // The card's inner width: its widest line, within the room.
    qreal cardWidth(const std::vector<Paragraph>& card, qreal room) const {
        qreal widest = 0;
        for (const Paragraph& paragraph : card) {
            widest = std::max(widest, widthOf(paragraph));
        }
        return std::min(widest + 1, std::max<qreal>(1, room - 40));
    }

    qreal stackHeight(const std::vector<Paragraph>& stack, qreal width, qreal spacing) const {
        qreal height = 0;
        for (const Paragraph& paragraph : stack) {
            height += spacing + paragraph.above + heightOf(paragraph, width);
        }
        return height;
    }

    void blockPage(const QRectF& page) {
        p_.save();
        multiplyOpacity(std::min(state().blockAge / 0.18, 1.0));
        p_.fillRect(page, color(PaletteColor::canvas));
        const qreal room = std::max<qreal>(1, page.width() - 48);
        const auto& quote = OnboardingQuote::tomorrow();

        // The column as tall as its texts want.
        const std::vector<Paragraph> column = columnTexts();
        const std::vector<Paragraph> card = quote ? quoteTexts(*quote) : std::vector<Paragraph>{};
        const qreal inner = cardWidth(card, room);
        qreal total = 58 + 8 + stackHeight(column, room, 8);
        if (quote) {
            total += 8 + 10 + 24 + stackHeight(card, inner, 0);
        }
        // Too tall for the page: the whole column shrinks to fit rather than
        // lose a word.
        const qreal fits = (page.height() - 16) / total;
        if (fits < 1) {
            p_.setClipRect(page, Qt::IntersectClip);
            p_.translate(page.center());
            p_.scale(fits, fits);
            p_.translate(-page.center());
        }
        qreal y = page.center().y() - total / 2;
        const qreal middle = page.center().x();

        const qreal grow = 0.9 + 0.1 * std::min(state().blockAge / 0.35, 1.0);
        const QRectF logo(middle - 29, y, 58, 58);
        const QColor ink = color(PaletteColor::ink);
        const QString logoKey = keyOf(QStringLiteral("logo"), 58, ink, dpr_);
        const QPixmap& mark = cache().get(logoKey, [&] { return Logo::pixmap(58, ink, dpr_); });
        p_.save();
        p_.translate(logo.center());
        p_.scale(grow, grow);
        p_.translate(-logo.center());
        drawGlowOf(p_, logoKey, mark, logo, color(PaletteColor::accent, 0.55), 18);
        p_.drawPixmap(logo.topLeft(), mark);
        p_.restore();
        y += 58 + 8;

        for (const Paragraph& paragraph : column) {
            y += 8 + paragraph.above;
            const qreal height = heightOf(paragraph, room);
            drawParagraph(paragraph, QRectF(middle - room / 2, y, room, height));
            y += height;
        }
        if (quote) {
            y += 8 + 10;
            const QRectF frame(middle - inner / 2 - 20, y, inner + 40, 24 + stackHeight(card, inner, 0));
            fillWithBorder(p_, frame, 10, color(PaletteColor::surface), color(PaletteColor::line));
            qreal line = frame.top() + 12;
            for (const Paragraph& paragraph : card) {
                line += paragraph.above;
                const qreal height = heightOf(paragraph, inner);
                drawParagraph(paragraph, QRectF(middle - inner / 2, line, inner, height));
                line += height;
            }
        }
        p_.restore();
    }

    void pointer() {
        const auto& cursor = state().cursor;
        if (!cursor) {
            return;
        }
        const QPointF tip = OnboardingDemoScreen::pointerTip(*cursor, size_, rightToLeft_);
        if (state().click > 0) {
            const qreal diameter = 14 + 16 * state().click;
            p_.setPen(QPen(color(PaletteColor::contrast, (1 - state().click) * 0.35), 2));
            p_.setBrush(Qt::NoBrush);
            p_.drawEllipse(tip, diameter / 2 - 1, diameter / 2 - 1);
        }
        static const QPolygonF arrow{{0, 0},    {0, 16},     {4, 12.4},   {6.6, 18.2},
                                     {9, 17.1}, {6.4, 11.4}, {11.6, 11.2}};
        p_.save();
        p_.translate(tip);
        p_.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.7), 1));
        p_.setBrush(Qt::white);
        p_.drawPolygon(arrow);
        p_.restore();
    }

    QPainter& p_;
    QSizeF size_;
    const OnboardingDemoScreen::Content& content_;
    std::vector<DrawnText>* texts_;
    bool rightToLeft_;
    qreal dpr_;
};

} // namespace

OnboardingDemoScreen::OnboardingDemoScreen(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    followLookAndLanguage(this, [this] { update(); });
}

void OnboardingDemoScreen::setContent(Content content) {
    content_ = std::move(content);
    update();
}

void OnboardingDemoScreen::paint(QPainter& painter, const QSizeF& size, const Content& content,
                                 std::vector<DrawnText>* texts) {
    Picture(painter, size, content, texts).draw();
}

void OnboardingDemoScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, size(), content_);
}

double OnboardingDemoScreen::rowOpacity(double rows, int row) {
    return clamp01(rows - row);
}

QString OnboardingDemoScreen::addressText(const OnboardingDemoScript::State& state) {
    if (!state.address.empty()) {
        return fromUtf8(state.address);
    }
    return state.query.empty() ? QString() : QStringLiteral("search");
}

double OnboardingDemoScreen::searchPageOpacity(const OnboardingDemoScript::State& state) {
    if (!state.address.empty()) {
        return 0;
    }
    return state.loading > 0 ? 0.35 : 1;
}

OnboardingPull OnboardingDemoScreen::blockedPull(const Content& content) {
    if (content.state.block == State::Block::search) {
        return OnboardingPull::adult;
    }
    if (content.sitePull) {
        return *content.sitePull;
    }
    return content.pulls.empty() ? OnboardingPull::social : content.pulls.front();
}

OnboardingDemoScreen::MenuBar OnboardingDemoScreen::menuBar(QSizeF size, bool rightToLeft) {
    const auto placed = [&](const QRectF& leading) { return placedOn(leading, size.width(), rightToLeft); };
    MenuBar bar;
    bar.bar = QRectF(0, 0, size.width(), 0.052 * size.height());
    const qreal middle = bar.bar.height() / 2;
    qreal x = 16;
    for (const qreal width : {46.0, 30.0, 38.0}) {
        bar.capsules.push_back(placed({x, middle - 3, width, 6}));
        x += width + 14;
    }
    const qreal last = size.width() - 16 - 40;
    bar.capsules.push_back(placed({last, middle - 3, 40, 6}));
    const qreal group = last - 14 - (13 + 5 + 6);
    bar.logo = placed({group, middle - 6.5, 13, 13});
    bar.dot = placed({group + 18, middle - 3, 6, 6});
    return bar;
}

QPointF OnboardingDemoScreen::pointerTip(OnboardingDemoScript::Point cursor, QSizeF size, bool rightToLeft) {
    const double x = rightToLeft ? 1 - cursor.x : cursor.x;
    return {x * size.width(), cursor.y * size.height()};
}

} // namespace halvenmoor
