#include "Keychain.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>

namespace {

std::mutex threadMutex;
QThread* keychainThread = nullptr;
QObject* keychainContext = nullptr;
std::atomic<bool> storeSilent{false};
std::atomic<double> timeoutSeconds{5.0};

void stopThread() {
    std::lock_guard lock(threadMutex);
    if (!keychainThread) return;
    keychainThread->quit();
    keychainThread->wait();
    delete keychainThread;
    keychainThread = nullptr;
    keychainContext = nullptr;
}

// QtKeychain's jobs and the Secret Service's replies run on this thread's event loop, so a
// caller on the main thread can wait for them without running its own loop re-entrantly.
QObject* context() {
    std::lock_guard lock(threadMutex);
    if (!keychainThread) {
        keychainThread = new QThread;
        keychainThread->setObjectName(QStringLiteral("Keychain"));
        keychainContext = new QObject;
        keychainContext->moveToThread(keychainThread);
        QObject::connect(keychainThread, &QThread::finished, keychainContext, &QObject::deleteLater);
        keychainThread->start();
        if (QCoreApplication::instance()) qAddPostRoutine(stopThread);
    }
    return keychainContext;
}

struct JobResult {
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

enum class JobKind { Read, Write, Delete };

JobResult run(JobKind kind, const QString& service, const QString& account, const QString& password) {
    if (storeSilent) return {};
    auto promise = std::make_shared<std::promise<JobResult>>();
    std::future<JobResult> answer = promise->get_future();
    QMetaObject::invokeMethod(
        context(),
        [kind, service, account, password, promise] {
            QKeychain::Job* job = nullptr;
            switch (kind) {
                case JobKind::Read:
                    job = new QKeychain::ReadPasswordJob(service);
                    break;
                case JobKind::Write: {
                    auto* write = new QKeychain::WritePasswordJob(service);
                    write->setTextData(password);
                    job = write;
                    break;
                }
                case JobKind::Delete:
                    job = new QKeychain::DeletePasswordJob(service);
                    break;
            }
            job->setKey(account);
            // Never the library's fallback of a plain settings file.
            job->setInsecureFallback(false);
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [kind, promise](QKeychain::Job* done) {
                JobResult result;
                result.error = done->error();
                if (kind == JobKind::Read && result.error == QKeychain::NoError)
                    result.text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
                promise->set_value(std::move(result));
            });
            job->start();
        },
        Qt::QueuedConnection);
    const auto limit = std::chrono::milliseconds(static_cast<long long>(std::lround(timeoutSeconds.load() * 1000)));
    if (answer.wait_for(limit) != std::future_status::ready) {
        // A store that hangs (a prompt nobody can answer, a daemon that stopped) is treated as
        // absent from now on; the job left behind finishes or dies with the process.
        storeSilent = true;
        return {};
    }
    return answer.get();
}

QString text(const Ref<NSString>& s) { return s ? s->qString() : QString(); }

KeychainStatus statusOf(QKeychain::Error error) {
    switch (error) {
        case QKeychain::NoError:
            return KeychainStatus::Success;
        case QKeychain::EntryNotFound:
            return KeychainStatus::ItemNotFound;
        default:
            return KeychainStatus::Unavailable;
    }
}

}  // namespace

KeychainStatus Keychain::setPassword(const Ref<NSString>& service, const Ref<NSString>& account,
                                     const Ref<NSString>& password) {
    return statusOf(run(JobKind::Write, text(service), text(account), text(password)).error);
}

KeychainStatus Keychain::passwordForService(const Ref<NSString>& service, const Ref<NSString>& account,
                                            Ref<NSString>* password) {
    JobResult result = run(JobKind::Read, text(service), text(account), QString());
    const KeychainStatus status = statusOf(result.error);
    if (status == KeychainStatus::Success && password) *password = NSStr(result.text);
    return status;
}

KeychainStatus Keychain::deletePassword(const Ref<NSString>& service, const Ref<NSString>& account) {
    const KeychainStatus status = statusOf(run(JobKind::Delete, text(service), text(account), QString()).error);
    return status == KeychainStatus::ItemNotFound ? KeychainStatus::Success : status;
}

void Keychain::setTimeoutForTesting(double seconds) {
    timeoutSeconds = seconds;
    storeSilent = false;
}
