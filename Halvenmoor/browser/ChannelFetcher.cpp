#include "Halvenmoor/browser/ChannelFetcher.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace halvenmoor {

NetworkChannelFetcher::NetworkChannelFetcher(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), timeout_(timeout) {
    // The manager has no cache unless one is set, and none is; cookies are
    // neither loaded into requests nor saved from answers (below).
}

void NetworkChannelFetcher::get(const std::string& address, Done done) {
    QNetworkRequest request(QUrl(QString::fromStdString(address)));
    request.setTransferTimeout(static_cast<int>(timeout_.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done(std::nullopt);
            return;
        }
        const QByteArray body = reply->readAll();
        done(body.toStdString());
    });
}

} // namespace halvenmoor
