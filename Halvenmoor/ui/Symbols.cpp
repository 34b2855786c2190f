#include "Halvenmoor/ui/Symbols.h"

#include <map>
#include <memory>

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "HalvenmoorCore/support/Resources.h"

namespace halvenmoor {

namespace {

const std::map<QString, QString>& symbolTable() {
    static const std::map<QString, QString> table{
        {QStringLiteral("house"), QStringLiteral("house")},
        {QStringLiteral("timer"), QStringLiteral("timer")},
        {QStringLiteral("shield"), QStringLiteral("shield")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("chart.bar"), QStringLiteral("chart-bar")},
        {QStringLiteral("gearshape"), QStringLiteral("gearshape")},
        {QStringLiteral("lock.fill"), QStringLiteral("lock-fill")},
        {QStringLiteral("lock.open"), QStringLiteral("lock-open")},
        {QStringLiteral("xmark"), QStringLiteral("xmark")},
        {QStringLiteral("chevron.up.chevron.down"), QStringLiteral("chevron-up-chevron-down")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("exclamationmark-triangle-fill")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("square-and-arrow-down")},
        {QStringLiteral("list.bullet"), QStringLiteral("list-bullet")},
        {QStringLiteral("hourglass"), QStringLiteral("hourglass")},
        {QStringLiteral("keyboard"), QStringLiteral("keyboard")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("arrow-clockwise")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("arrow-counterclockwise")},
        {QStringLiteral("checkmark"), QStringLiteral("checkmark")},
        {QStringLiteral("key"), QStringLiteral("key")},
        {QStringLiteral("location.fill"), QStringLiteral("location-fill")},
        {QStringLiteral("bolt.fill"), QStringLiteral("bolt-fill")},
        {QStringLiteral("lightbulb"), QStringLiteral("lightbulb")},
        {QStringLiteral("lock"), QStringLiteral("lock")},
        {QStringLiteral("map"), QStringLiteral("map")},
        {QStringLiteral("info.circle"), QStringLiteral("info-circle")},
        {QStringLiteral("location.slash"), QStringLiteral("location-slash")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("checkmark-circle-fill")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("lock.open.fill"), QStringLiteral("lock-open")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("magnifyingglass")},
        {QStringLiteral("gamecontroller.fill"), QStringLiteral("gamecontroller-fill")},
        {QStringLiteral("message.fill"), QStringLiteral("message-fill")},
        {QStringLiteral("music.note"), QStringLiteral("music-note")},
        {QStringLiteral("photo"), QStringLiteral("photo")},
        {QStringLiteral("plus"), QStringLiteral("plus")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("arrow-down-circle-fill")},
        {QStringLiteral("chevron.backward"), QStringLiteral("chevron-backward")},
        {QStringLiteral("minus"), QStringLiteral("minus")},
        {QStringLiteral("person.fill"), QStringLiteral("person-fill")},
        {QStringLiteral("figure.and.child.holdinghands"), QStringLiteral("figure-and-child-holdinghands")},
        {QStringLiteral("figure.2.and.child.holdinghands"),
         QStringLiteral("figure-2-and-child-holdinghands")},
        {QStringLiteral("scope"), QStringLiteral("scope")},
        {QStringLiteral("briefcase.fill"), QStringLiteral("briefcase-fill")},
        {QStringLiteral("graduationcap.fill"), QStringLiteral("graduationcap-fill")},
        {QStringLiteral("bed.double.fill"), QStringLiteral("bed-double-fill")},
        {QStringLiteral("book.fill"), QStringLiteral("book-fill")},
        {QStringLiteral("moon.stars.fill"), QStringLiteral("moon-stars-fill")},
        {QStringLiteral("heart.fill"), QStringLiteral("heart-fill")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("checkmark-seal-fill")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("hand-raised-fill")},
        {QStringLiteral("hand.point.up.left.fill"), QStringLiteral("hand-point-up-left-fill")},
        {QStringLiteral("circle.lefthalf.filled"), QStringLiteral("circle-lefthalf-filled")},
    };
    return table;
}

// Parsed SVGs, kept for the process: the main thread draws them again on
// every change of appearance.
QSvgRenderer* renderer(const QString& resourceName) {
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto it = renderers.find(resourceName);
    if (it == renderers.end()) {
        std::unique_ptr<QSvgRenderer> made;
        if (const auto path = resourcePath(resourceName.toStdString())) {
            made = std::make_unique<QSvgRenderer>(QString::fromStdString(path->string()));
            if (!made->isValid()) {
                made.reset();
            }
        }
        it = renderers.emplace(resourceName, std::move(made)).first;
    }
    return it->second.get();
}

} // namespace

QString symbolResource(const QString& symbolName) {
    const auto it = symbolTable().find(symbolName);
    return it == symbolTable().end() ? QString()
                                     : QStringLiteral("icons/") + it->second + QStringLiteral(".svg");
}

QPixmap templatePixmap(const QString& resourceName, QSizeF points, const QColor& color,
                       qreal devicePixelRatio) {
    QSvgRenderer* svg = resourceName.isEmpty() ? nullptr : renderer(resourceName);
    const QSize pixels = (points * devicePixelRatio).toSize();
    if (svg == nullptr || pixels.isEmpty()) {
        return {};
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fit the artwork's aspect into the frame, centred.
        QSizeF art = svg->viewBoxF().size();
        if (art.isEmpty()) {
            art = QSizeF(svg->defaultSize());
        }
        const QSizeF fitted = art.scaled(QSizeF(pixels), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((pixels.width() - fitted.width()) / 2, (pixels.height() - fitted.height()) / 2), fitted);
        svg->render(&painter, target);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap symbolPixmap(const QString& symbolName, QSizeF points, const QColor& color, qreal devicePixelRatio) {
    return templatePixmap(symbolResource(symbolName), points, color, devicePixelRatio);
}

} // namespace halvenmoor
