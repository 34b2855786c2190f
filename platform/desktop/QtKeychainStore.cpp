#include "platform/desktop/QtKeychainStore.h"

#include <QEventLoop>
#include <QString>
#include <qt6keychain/keychain.h>

namespace halvenmoor {

namespace {

// Starts the job and waits for it; the job stays owned by the caller.
void runToEnd(QKeychain::Job& job, const std::string& account) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(QString::fromStdString(account));
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

std::optional<Bytes> QtKeychainStore::read(const std::string& service, const std::string& account) {
    QKeychain::ReadPasswordJob job(QString::fromStdString(service));
    runToEnd(job, account);
    if (job.error() != QKeychain::NoError) {
        return std::nullopt;
    }
    const QByteArray data = job.binaryData();
    return Bytes(data.begin(), data.end());
}

bool QtKeychainStore::write(const std::string& service, const std::string& account, const Bytes& value) {
    QKeychain::WritePasswordJob job(QString::fromStdString(service));
    job.setBinaryData(
        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    runToEnd(job, account);
    return job.error() == QKeychain::NoError;
}

void QtKeychainStore::remove(const std::string& service, const std::string& account) {
    QKeychain::DeletePasswordJob job(QString::fromStdString(service));
    runToEnd(job, account);
}

} // namespace halvenmoor
