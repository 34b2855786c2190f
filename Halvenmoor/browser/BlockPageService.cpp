#include "Halvenmoor/browser/BlockPageService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QtDebug>

#include "Halvenmoor/browser/AppBlockPageContent.h"
#include "Halvenmoor/look/Palette.h"
#include "Halvenmoor/ui/Logo.h"
#include "HalvenmoorCore/support/Base64.h"

namespace halvenmoor {

namespace {

// The logo is shown at 120 pixels; drawn at twice that for dense screens.
constexpr qreal logoPoints = 120;
constexpr qreal logoScale = 2;

std::string drawLogo() {
    const QImage image = Logo::pixmap(logoPoints, color(PaletteColor::accent), logoScale).toImage();
    if (image.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return {};
    }
    return base64Encode(Bytes(png.begin(), png.end()));
}

} // namespace

BlockPageService::BlockPageService(const QSettings& defaults, BlockPageServer::Options options,
                                   QObject* parent)
    : QObject(parent) {
    const QPointer<BlockPageService> self(this);
    auto page = std::make_unique<BlockPage>(std::make_unique<AppBlockPageContent>(defaults), logo());
    server_ = std::make_unique<BlockPageServer>(
        std::move(page),
        [self] {
            // On the server's thread; the notice goes out on the main thread,
            // where nothing happens once this service is gone.
            QMetaObject::invokeMethod(
                qApp,
                [self] {
                    if (self) {
                        emit self->blockPageServed();
                    }
                },
                Qt::QueuedConnection);
        },
        options);
}

// The server's thread ends first, so no notice is queued afterwards.
BlockPageService::~BlockPageService() = default;

void BlockPageService::start() {
    try {
        server_->start();
    } catch (const std::system_error& error) {
        qWarning("The block page couldn't start: %s", error.what());
    }
}

const std::string& BlockPageService::logo() {
    static const std::string encoded = drawLogo();
    return encoded;
}

} // namespace halvenmoor
