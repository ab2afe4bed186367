#include "publish/Session.h"

#include "core/AppState.h"
#include "core/Shell.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <future>
#include <type_traits>

namespace Publish {

// Runs every call of the wrapped site on a thread of its own while the caller's thread waits in
// a local event loop. The calls keep their order and their step-by-step shape; only the waiting
// moves off the caller's thread.
class OffThreadSite : public RemoteSite {
public:
    OffThreadSite(RemoteSite& inner, QObject* relay) : m_inner(inner), m_relay(relay) {
        m_thread.setObjectName(QStringLiteral("network"));
        m_thread.start();
        m_worker.moveToThread(&m_thread);
    }
    ~OffThreadSite() override {
        m_thread.quit();
        m_thread.wait();
    }
    OffThreadSite(const OffThreadSite&) = delete;
    OffThreadSite& operator=(const OffThreadSite&) = delete;

    void setAccount(const SiteAccount& account) override {
        call([&] { m_inner.setAccount(account); });
    }
    void setWorkEvents(WorkEvents events) override { m_inner.setWorkEvents(std::move(events)); }
    void connect() override {
        call([this] { m_inner.connect(); });
    }
    bool connected() override {
        return call([this] { return m_inner.connected(); });
    }
    void disconnect() override {
        call([this] { m_inner.disconnect(); });
    }
    void changeDir(const QString& path) override {
        call([&] { m_inner.changeDir(path); });
    }
    void makeDir(const QString& name) override {
        call([&] { m_inner.makeDir(name); });
    }
    void remove(const QString& name) override {
        call([&] { m_inner.remove(name); });
    }
    void rename(const QString& from, const QString& to) override {
        call([&] { m_inner.rename(from, to); });
    }
    void list(QStringList& names) override {
        call([&] { m_inner.list(names); });
    }
    QStringList listFiles() override {
        return call([this] { return m_inner.listFiles(); });
    }
    QList<RemoteFile> listFileDetails() override {
        return call([this] { return m_inner.listFileDetails(); });
    }
    bool listingComplete() override {
        return call([this] { return m_inner.listingComplete(); });
    }
    std::int64_t size(const QString& name) override {
        return call([&] { return m_inner.size(name); });
    }
    void get(const QString& remoteName, const QString& localPath) override {
        call([&] { m_inner.get(remoteName, localPath); });
    }
    void put(const QString& localPath, const QString& remoteName) override {
        call([&] { m_inner.put(localPath, remoteName); });
    }
    void setTransferType(TransferType type) override {
        call([&] { m_inner.setTransferType(type); });
    }
    void abort() override {
        call([this] { m_inner.abort(); });
    }
    void requestAbort() override { m_inner.requestAbort(); }
    void clearAbortRequest() override { m_inner.clearAbortRequest(); }

private:
    template <typename Call> std::invoke_result_t<Call> call(Call work) {
        using Result = std::invoke_result_t<Call>;
        std::promise<Result> promise;
        std::future<Result> result = promise.get_future();
        QEventLoop loop;
        QMetaObject::invokeMethod(
            &m_worker,
            [&] {
                try {
                    if constexpr (std::is_void_v<Result>) {
                        work();
                        promise.set_value();
                    } else {
                        promise.set_value(work());
                    }
                } catch (...) {
                    promise.set_exception(std::current_exception());
                }
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        loop.exec();
        // The work events that the call sent are shown before the command goes on.
        QCoreApplication::sendPostedEvents(m_relay, QEvent::MetaCall);
        return result.get();
    }

    RemoteSite& m_inner;
    QObject* m_relay;
    QThread m_thread;
    QObject m_worker;
};

void ProtocolSite::setAccount(const SiteAccount& account) {
    const bool useSftp = account.protocol == SiteProtocol::Sftp;
    // A connection of the other protocol ends before the account changes hands.
    if (useSftp != m_useSftp)
        current().disconnect();
    m_useSftp = useSftp;
    current().setAccount(account);
}

void ProtocolSite::setWorkEvents(WorkEvents events) {
    m_ftp.setWorkEvents(events);
    m_sftp.setWorkEvents(std::move(events));
}

void ProtocolSite::requestAbort() {
    m_ftp.requestAbort();
    m_sftp.requestAbort();
}

void ProtocolSite::clearAbortRequest() {
    m_ftp.clearAbortRequest();
    m_sftp.clearAbortRequest();
}

Session::Session()
    : m_relay(std::make_unique<QObject>()),
      m_site(std::make_unique<OffThreadSite>(m_protocolSite, m_relay.get())) {}

Session::~Session() = default;

RemoteSite& Session::site() {
    return *m_site;
}

RemoteSite& Session::siteFor(WindowStatus& window) {
    // The events come on the network thread; the window takes them on its own.
    QObject* relay = m_relay.get();
    m_protocolSite.setWorkEvents(
        {[relay, &window](std::int64_t expected) {
             QMetaObject::invokeMethod(
                 relay, [&window, expected] { window.transferStarted(expected); },
                 Qt::QueuedConnection);
         },
         [relay, &window](std::int64_t done) {
             QMetaObject::invokeMethod(
                 relay, [&window, done] { window.transferProgressed(done); }, Qt::QueuedConnection);
         },
         [relay, &window] {
             QMetaObject::invokeMethod(
                 relay, [&window] { window.transferFinished(); }, Qt::QueuedConnection);
         }});
    return *m_site;
}

void Session::requestCancel() {
    m_cancelRequested = true;
    m_protocolSite.requestAbort();
}

void Session::clearCancel() {
    m_cancelRequested = false;
    m_protocolSite.clearAbortRequest();
}

void Session::pause(int milliseconds) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Checked now and then, so that a cancel ends the pause.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_cancelRequested)
            loop.quit();
    });
    timer.start(milliseconds);
    poll.start(50);
    loop.exec();
}

PublishRecord& Session::publishRecord(const AppState& state) {
    if (!m_record)
        m_record = std::make_unique<PublishRecord>(state.blogDir, state.config);
    return *m_record;
}

} // namespace Publish
