#include "Halvenmoor/shell/MenuBarLabel.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTextBoundaryFinder>

#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/look/Typography.h"
#include "Halvenmoor/text/FormatClock.h"
#include "Halvenmoor/text/Localized.h"
#include "Halvenmoor/ui/Drawing.h"
#include "Halvenmoor/ui/Logo.h"

namespace halvenmoor {

QString leadingCharacters(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int taken = 0;
    qsizetype end = 0;
    while (taken < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) {
            return text;
        }
        end = next;
        ++taken;
    }
    return text.left(end);
}

MenuBarLabelContent menuBarLabel(const MenuBarLabelInput& input) {
    if (!input.closing.empty()) {
        const auto soonest = std::min_element(
            input.closing.begin(), input.closing.end(),
            [](const ClosingCountdown& a, const ClosingCountdown& b) { return a.seconds < b.seconds; });
        const auto seconds = static_cast<double>(soonest->seconds);
        return MenuBarLabelContent{
            MenuBarLabelContent::Kind::closing,
            soonest->browserName + QLatin1Char(' ') + formatClock(seconds),
            localized(QStringLiteral("%@ closes in %lld seconds"), {soonest->browserName, soonest->seconds}),
            seconds};
    }
    if (!input.session && input.pass) {
        const Date now = std::max(input.monitorNow, input.clockNow);
        const double left = std::max(0.0, input.pass->until - now);
        return MenuBarLabelContent{MenuBarLabelContent::Kind::timedOpen,
                                   leadingCharacters(input.pass->name, 14) + QLatin1Char(' ') +
                                       formatClock(left),
                                   localized(QStringLiteral("%@ is open"), {input.pass->name}), left};
    }
    if (input.session) {
        const double remaining = std::max(0.0, input.session->endsAt - input.monitorNow);
        const QString clock = formatClock(remaining);
        return MenuBarLabelContent{MenuBarLabelContent::Kind::session, clock, clock, remaining};
    }
    return MenuBarLabelContent{MenuBarLabelContent::Kind::logo, QString(), QStringLiteral("Halven Moor"), 0};
}

QString compactCountdown(double seconds) {
    const auto whole = static_cast<qint64>(std::max(0.0, std::ceil(seconds)));
    if (whole >= 3600) {
        return localized(QStringLiteral("%lldh"), {whole / 3600});
    }
    if (whole >= 60) {
        return localized(QStringLiteral("%lldm"), {(whole + 59) / 60});
    }
    return QString::number(whole);
}

QString menuBarToolTip(const MenuBarLabelContent& label) {
    if (label.kind == MenuBarLabelContent::Kind::logo) {
        return label.accessibilityLabel;
    }
    if (label.accessibilityLabel.isEmpty() || label.accessibilityLabel == label.text) {
        return label.text;
    }
    return label.text + QLatin1Char('\n') + label.accessibilityLabel;
}

namespace {

QPixmap drawIcon(const MenuBarLabelContent& label, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A badge in the accent colour reads on light and dark panels alike; a
    // browser about to be closed gets the warning colour.
    const PaletteColor fill =
        label.kind == MenuBarLabelContent::Kind::closing ? PaletteColor::warning : PaletteColor::accent;
    const QRectF badge(0.5, 0.5, size - 1, size - 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(paletteColor(fill).dark());
    painter.drawPath(continuousRoundedRect(badge, size * 0.24));
    if (label.kind == MenuBarLabelContent::Kind::logo) {
        const qreal mark = size * 0.78;
        painter.drawPixmap(QPointF((size - mark) / 2, (size - mark) / 2), Logo::pixmap(mark, Qt::white, 1.0));
        return pixmap;
    }
    const QString text = compactCountdown(label.seconds);
    QFont font = systemFont(size * 0.5, QFont::Bold);
    // Shrinks the text until it fits the badge.
    for (int pixels = qRound(size * 0.5); pixels > 5; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(text) <= size - 3) {
            break;
        }
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

QIcon menuBarIcon(const MenuBarLabelContent& label) {
    QIcon icon;
    for (const int size : {16, 22, 32, 48}) {
        icon.addPixmap(drawIcon(label, size));
    }
    return icon;
}

} // namespace halvenmoor
