/*
 * Works entirely through Qt signals, so a test must keep the event loop turning while it waits for
 * an answer. A new connection is hooked up to read, which gathers bytes per socket until the
 * request header ends, looks the path up among the served pages, writes one response and closes.
 * The lookup happens at each request, so a page can be replaced between two of them.
 */
#pragma once

// A loopback HTTP server for the update tests: each path answers with the
// status, extra header lines and body given for it (404 otherwise), and the
// server counts the requests it read.

#include <map>
#include <string>

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace halvenmoor::testing {

class FeedServer {
  public:
    struct Page {
        int status = 200;
        std::string headers; // extra lines, each ending in "\r\n"
        std::string body;
    };

    FeedServer() {
        // No port is given, so the system picks a free one and url reads it back.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    void serve(const std::string& path, Page page) { pages_[path] = std::move(page); }
    int requests() const { return requests_; }

  private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // A header can arrive in pieces; until the blank line shows up, the bytes wait for the
        // next readyRead.
        if (end < 0) {
            return;
        }
        ++requests_;
        // "GET /feed.xml HTTP/1.1" gives "/feed.xml".
        const std::string path = buffer.left(end).split(' ').value(1).toStdString();
        // buffer refers into this map, so the path is copied out before the erase.
        buffers_.erase(socket);
        const auto found = pages_.find(path);
        const Page page = found != pages_.end() ? found->second : Page{404, "", "missing"};
        const std::string response = "HTTP/1.1 " + std::to_string(page.status) + " Answer\r\n" +
                                     page.headers + "Content-Length: " + std::to_string(page.body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + page.body;
        socket->write(response.data(), static_cast<qint64>(response.size()));
        // Closes only once the bytes written above have been sent.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<std::string, Page> pages_;
    std::map<QTcpSocket*, QByteArray> buffers_;
    int requests_ = 0;
};

} // namespace halvenmoor::testing
