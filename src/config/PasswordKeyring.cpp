#include "config/PasswordKeyring.h"

#include "config/ConfigFile.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <qt6keychain/keychain.h>

#include <memory>

namespace PasswordKeyring {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// The bus names of the keyrings that QtKeychain speaks to: the Secret Service (GNOME Keyring,
// KeePassXC, recent KWallet) and KWallet's own.
const QStringList& keyringBusNames() {
    static const QStringList names = {kSecretService, QStringLiteral("org.kde.kwalletd6"),
                                      QStringLiteral("org.kde.kwalletd5")};
    return names;
}

// A D-Bus call to the running Secret Service that waits a short while at most: it only asks how
// things stand and never makes the keyring prompt.
QDBusMessage callSecretService(const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kSecretService, path, interface, method);
    call.setArguments(arguments);
    constexpr int kTimeoutMs = 5000;
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kTimeoutMs);
}

// Whether the Secret Service runs and its default collection, where new entries go, is locked.
// It is never started for this question.
bool defaultCollectionLocked() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kSecretService).value())
        return false;
    const QDBusMessage alias =
        callSecretService(QStringLiteral("/org/freedesktop/secrets"),
                          QStringLiteral("org.freedesktop.Secret.Service"),
                          QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.type() != QDBusMessage::ReplyMessage || alias.arguments().isEmpty())
        return false;
    const QString collection = qdbus_cast<QDBusObjectPath>(alias.arguments().constFirst()).path();
    if (collection.isEmpty() || collection == QLatin1String("/"))
        return false;
    const QDBusMessage locked = callSecretService(
        collection, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    if (locked.type() != QDBusMessage::ReplyMessage || locked.arguments().isEmpty())
        return false;
    return qdbus_cast<QDBusVariant>(locked.arguments().constFirst()).variant().toBool();
}

// Starts the job and waits for its end in an event loop of the calling thread. Only the calls
// that wait use it, which never run on the window's thread during a command (the configuration's
// load and save there use the calls that do not wait); on a command worker's thread the loop
// serves that thread alone.
void runToEnd(QKeychain::Job& job) {
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// libsecret, which QtKeychain opens at run time, keeps one connection to the Secret Service for
// the whole process, with the encryption session it opened there. A keyring daemon that was
// stopped and started again knows neither, and every call on that connection fails ("The
// session does not exist", "The session wrapping the secret does not exist") for as long as the
// program runs. secret_service_disconnect drops it; the next call opens a new one.
bool dropSecretServiceConnection() {
    using Disconnect = void (*)();
    const auto disconnect = reinterpret_cast<Disconnect>(
        QLibrary::resolve(QStringLiteral("secret-1"), 0, "secret_service_disconnect"));
    if (disconnect == nullptr)
        return false;
    disconnect();
    return true;
}

// An error that is not the keyring's answer about the entry (none there, access refused, no
// keyring at all): the connection to the keyring may be what failed.
bool mayBeConnectionFailure(QKeychain::Error error) {
    switch (error) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
    case QKeychain::NoBackendAvailable:
        return false;
    default:
        return true;
    }
}

// Starts a job that setUp prepares and hands it to finish once it has ended, without waiting.
// When it fails in a way that a stale connection explains, the connection to the keyring is opened
// anew and a fresh job tries once more. finish is not called once context is gone.
template <typename Job, typename SetUp, typename Finish>
void startJob(SetUp setUp, QObject* context, Finish finish, bool retry = true) {
    auto* job = new Job(serviceName());
    setUp(*job);
    // The job goes once it has ended, also when its context went before: a job is never
    // deleted while the keyring still works on it.
    job->setAutoDelete(false);
    QObject::connect(
        job, &QKeychain::Job::finished, job,
        [job, setUp, context = QPointer<QObject>(context), finish, retry] {
            job->deleteLater();
            if (!context)
                return;
            if (retry && mayBeConnectionFailure(job->error()) && dropSecretServiceConnection()) {
                startJob<Job>(setUp, context, finish, false);
                return;
            }
            finish(*job);
        },
        Qt::SingleShotConnection);
    job->start();
}

// Runs a job that setUp prepares. When it fails in a way that a stale connection explains, the
// connection to the keyring is opened anew and a fresh job tries once more.
template <typename Job, typename SetUp> std::unique_ptr<Job> runJob(SetUp setUp) {
    auto job = std::make_unique<Job>(serviceName());
    setUp(*job);
    runToEnd(*job);
    if (mayBeConnectionFailure(job->error()) && dropSecretServiceConnection()) {
        job = std::make_unique<Job>(serviceName());
        setUp(*job);
        runToEnd(*job);
    }
    return job;
}

// What a finished job's error means for the user. QtKeychain's codes are not enough on their
// own: through libsecret, a keyring that is not running reads as "other error", and a lookup in a
// locked collection whose unlock prompt was dismissed reads as "not found".
Result resultOf(const QKeychain::Job& job) {
    Result result;
    result.detail = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
        result.outcome = Outcome::Done;
        result.detail.clear();
        break;
    case QKeychain::EntryNotFound:
        result.outcome = defaultCollectionLocked() ? Outcome::Locked : Outcome::NotFound;
        break;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        result.outcome = Outcome::Locked;
        break;
    case QKeychain::NoBackendAvailable:
        result.outcome = Outcome::NoService;
        break;
    default:
        result.outcome = !serviceAvailable()         ? Outcome::NoService
                         : defaultCollectionLocked() ? Outcome::Locked
                                                     : Outcome::Failed;
        break;
    }
    return result;
}

} // namespace

QString serviceName() {
    return QStringLiteral("morvane");
}

QString keyFor(const Configuration& config) {
    QString host = config.host.toLower();
    // A host written in brackets already ("[::1]", as the settings take an IPv6 address) keeps
    // them; only a bare address gets them.
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (host.contains(QLatin1Char(':')) && !bracketed)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString key = ConfigFile::protocolName(config.protocol) + QStringLiteral("://") +
                  QString::fromLatin1(QUrl::toPercentEncoding(config.user)) + QLatin1Char('@') +
                  host;
    if (config.port > 0)
        key += QLatin1Char(':') + QString::number(config.port);
    return key;
}

QString keyForKeyFile(const QString& keyFile) {
    return QStringLiteral("sshkey:") + QFileInfo(keyFile).absoluteFilePath();
}

bool serviceAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    for (const QString& name : keyringBusNames())
        if (names->isServiceRegistered(name).value())
            return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    if (!activatable.isValid())
        return false;
    for (const QString& name : keyringBusNames())
        if (activatable.value().contains(name))
            return true;
    return false;
}

Result readPassword(const QString& key) {
    const auto job = runJob<QKeychain::ReadPasswordJob>(
        [&key](QKeychain::ReadPasswordJob& made) { made.setKey(key); });
    Result result = resultOf(*job);
    if (result.outcome == Outcome::Done)
        result.password = job->textData();
    return result;
}

Result writePassword(const QString& key, const QString& password) {
    const auto job =
        runJob<QKeychain::WritePasswordJob>([&key, &password](QKeychain::WritePasswordJob& made) {
            made.setKey(key);
            made.setTextData(password);
        });
    return resultOf(*job);
}

Result deletePassword(const QString& key) {
    const auto job = runJob<QKeychain::DeletePasswordJob>(
        [&key](QKeychain::DeletePasswordJob& made) { made.setKey(key); });
    return resultOf(*job);
}

void readPassword(const QString& key, QObject* context, Answered answered) {
    startJob<QKeychain::ReadPasswordJob>(
        [key](QKeychain::ReadPasswordJob& made) { made.setKey(key); }, context,
        [answered = std::move(answered)](const QKeychain::ReadPasswordJob& job) {
            Result result = resultOf(job);
            if (result.outcome == Outcome::Done)
                result.password = job.textData();
            answered(result);
        });
}

void writePassword(const QString& key, const QString& password, QObject* context,
                   Answered answered) {
    startJob<QKeychain::WritePasswordJob>(
        [key, password](QKeychain::WritePasswordJob& made) {
            made.setKey(key);
            made.setTextData(password);
        },
        context,
        [answered = std::move(answered)](const QKeychain::WritePasswordJob& job) {
            answered(resultOf(job));
        });
}

} // namespace PasswordKeyring
