#include "platform/desktop/QtKeychainStore.h"

#include <QCoreApplication>
#include <QString>
#include <qt6keychain/keychain.h>

namespace halvenmoor {

namespace {

// Starts the job, which deletes itself once it has finished. `finished`
// reads the job's outcome when it ends; what it gives back is handed to
// `report` from the event loop afterwards, never from inside start(), and
// not at all when `context` is gone by then.
template <class Job, class Outcome>
void run(Job* job, const std::string& account, QObject* context, Outcome (*finished)(const Job&),
         std::function<void(Outcome)> report) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(QString::fromStdString(account));
    QObject* receiver = context != nullptr ? context : QCoreApplication::instance();
    QObject::connect(job, &QKeychain::Job::finished, receiver,
                     [job, receiver, finished, report = std::move(report)](QKeychain::Job*) {
                         QMetaObject::invokeMethod(
                             receiver, [outcome = finished(*job), report] { report(outcome); },
                             Qt::QueuedConnection);
                     });
    job->start();
}

std::optional<Bytes> readOutcome(const QKeychain::ReadPasswordJob& job) {
    if (job.error() != QKeychain::NoError) {
        return std::nullopt;
    }
    const QByteArray data = job.binaryData();
    return Bytes(data.begin(), data.end());
}

bool writeOutcome(const QKeychain::WritePasswordJob& job) {
    return job.error() == QKeychain::NoError;
}

bool removeOutcome(const QKeychain::DeletePasswordJob&) {
    return true;
}

} // namespace

void QtKeychainStore::read(const std::string& service, const std::string& account, QObject* context,
                           ReadDone done) {
    run<QKeychain::ReadPasswordJob, std::optional<Bytes>>(
        new QKeychain::ReadPasswordJob(QString::fromStdString(service)), account, context, &readOutcome,
        std::move(done));
}

void QtKeychainStore::write(const std::string& service, const std::string& account, const Bytes& value,
                            QObject* context, WriteDone done) {
    auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service));
    job->setBinaryData(
        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    run<QKeychain::WritePasswordJob, bool>(job, account, context, &writeOutcome, std::move(done));
}

void QtKeychainStore::remove(const std::string& service, const std::string& account, QObject* context,
                             RemoveDone done) {
    run<QKeychain::DeletePasswordJob, bool>(new QKeychain::DeletePasswordJob(QString::fromStdString(service)),
                                            account, context, &removeOutcome,
                                            [done = std::move(done)](bool) { done(); });
}

} // namespace halvenmoor
