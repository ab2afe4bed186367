// The passphrase of a protected SSH key file in the system keyring, for an account that keeps
// its password there: a real GNOME Keyring on a D-Bus session of the test's own
// (tests/config/keyring-session.sh daemon) and OpenSSH's sshd on loopback, which takes one
// protected ed25519 key and no password.

#include "LogCapture.h"
#include "SiteServers.h"
#include "SiteShell.h"
#include "config/PasswordKeyring.h"
#include "core/AppState.h"
#include "publish/SiteConnection.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>

namespace {

const QString kPassphrase = QStringLiteral("Kf-pass-7q");
// The set-up that keyring-session.sh started the run in.
QString Setup() {
    return qEnvironmentVariable("MORVANE_KEYRING_SETUP");
}

const QString kStale = QStringLiteral("old-pass-3z");

// The entry as another client of the Secret Service sees it; empty when there is none.
QString SecretToolLookup(const QString& key) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("lookup"), QStringLiteral("server"), PasswordKeyring::serviceName(),
                QStringLiteral("user"), key});
    if (!tool.waitForFinished(20000))
        qFatal("secret-tool did not finish");
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// What one connection of a command did: connected or not, the passphrase questions, and every
// text the user saw or the log got.
struct Connection {
    bool connected = false;
    QStringList asked;
    QStringList messages;
    QString seen;
};

} // namespace

class TestPassphraseKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void keyringKeepsThePassphrase();
    void staleEntryIsReplaced_data();
    void staleEntryIsReplaced();
    void fileStoreKeepsNothing();
    // Set-up "no-daemon".
    void noKeyringAsksOncePerSession();

private:
    void RequireSetup(const QString& setup);
    // A keys-only sshd that knows the protected key "~/keys/blog key" of the row's home only,
    // and the account that names that key file.
    bool SetUpServer();
    // Connects and disconnects as a command does, with a state and window of its own, as after
    // a start of the program; answers are the passphrases typed when asked (Cancel after them).
    // With session, the connection is one more of that session of the program.
    Connection Connect(bool passwordInKeyring, const QStringList& answers,
                       AppState* session = nullptr);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<AnyServer> m_server;
    Configuration m_config;
    // The key file's path and its keyring entry.
    QString m_key;
    QString m_entry;
};

void TestPassphraseKeyring::initTestCase() {
    const QStringList known = {QStringLiteral("daemon"), QStringLiteral("no-daemon")};
    if (!known.contains(Setup()) ||
        !QDir::homePath().startsWith(QDir::tempPath() + QLatin1Char('/')))
        qFatal("run through tests/config/keyring-session.sh, never against the user's keyring");
    if (Setup() == QLatin1String("daemon")) {
        // The daemon forks before it takes its name on the bus.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                     QStringLiteral("org.freedesktop.secrets")),
                                 10000);
    }
}

void TestPassphraseKeyring::RequireSetup(const QString& setup) {
    if (Setup() != setup)
        QFAIL(qPrintable(
            QStringLiteral("belongs to the set-up %1, run in \"%2\"").arg(setup, Setup())));
}

void TestPassphraseKeyring::init() {
    m_server.reset();
    // No real known_hosts, agent or certificate store takes part.
    m_home = UseRowHome();
}

bool TestPassphraseKeyring::SetUpServer() {
    m_server = std::make_unique<AnyServer>(QStringLiteral("sftp key"), m_home->path());
    if (!m_server->unavailable().isEmpty())
        return false;
    m_server->trustHostKey(m_home->path());
    const QString home = m_home->path();
    // The default key goes: only the protected one logs in.
    QFile::remove(home + QStringLiteral("/.ssh/id_ed25519"));
    QFile::remove(home + QStringLiteral("/.ssh/id_ed25519.pub"));
    QDir().mkpath(home + QStringLiteral("/keys"));
    m_key = home + QStringLiteral("/keys/blog key");
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                  QStringLiteral("-N"), kPassphrase, QStringLiteral("-f"), m_key});
    if (!keygen.waitForFinished(30000) || keygen.exitCode() != 0)
        qFatal("ssh-keygen failed");
    QFile authorized(m_server->sshd()->authorizedKeysPath());
    if (!authorized.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the authorized keys");
    authorized.write(SshTestKeys::ReadFile(m_key + QStringLiteral(".pub")));
    authorized.close();
    QFile::remove(m_key + QStringLiteral(".pub"));

    m_config = Configuration();
    m_server->configure(m_config);
    m_config.password.clear();
    m_config.keyFile = QStringLiteral("~/keys/blog key");
    m_entry = QStringLiteral("sshkey:") + m_key;
    return true;
}

Connection TestPassphraseKeyring::Connect(bool passwordInKeyring, const QStringList& answers,
                                          AppState* session) {
    AppState fresh;
    AppState& state = session ? *session : fresh;
    state.config = m_config;
    state.config.passwordInKeyring = passwordInKeyring;
    SiteShell shell;
    shell.client.setReadTimeout(10000);
    shell.passwordAnswers = answers;
    Connection result;
    QString log;
    {
        const LogCapture capture;
        result.connected = Publish::connectToSite(state, shell, shell.session);
        Publish::disconnectFromSite(shell, shell.session);
        log = LogCapture::text();
    }
    result.asked = shell.passwordReasons;
    result.messages = shell.messages;
    result.seen = (QStringList{log} + shell.statuses + shell.messages + shell.questions +
                   shell.passwordReasons)
                      .join(u'\n');
    return result;
}

// The first connection asks and stores the passphrase under the key file's entry; the next one,
// with nothing of the first left in memory, reads it from there and asks nothing.
void TestPassphraseKeyring::keyringKeepsThePassphrase() {
    RequireSetup(QStringLiteral("daemon"));
    if (!SetUpServer())
        QSKIP(qPrintable(m_server->unavailable()));
    QCOMPARE(PasswordKeyring::keyForKeyFile(m_key), m_entry);
    QCOMPARE(SecretToolLookup(m_entry), QString());

    const Connection first = Connect(true, {kPassphrase});
    QVERIFY2(first.connected, qPrintable(first.seen));
    QCOMPARE(first.asked.size(), 1);
    QVERIFY2(first.asked.first().contains(QStringLiteral("is protected by a passphrase")),
             qPrintable(first.asked.first()));
    QCOMPARE(SecretToolLookup(m_entry), kPassphrase);

    const Connection second = Connect(true, {});
    QVERIFY2(second.connected, qPrintable(second.seen));
    QCOMPARE(second.asked, QStringList());
    QCOMPARE(SecretToolLookup(m_entry), kPassphrase);

    // A wrong passphrase typed first is asked again, and only the one that opened the key is
    // kept.
    QVERIFY(PasswordKeyring::deletePassword(m_entry).outcome == PasswordKeyring::Outcome::Done);
    const Connection typo = Connect(true, {QStringLiteral("not-it"), kPassphrase});
    QVERIFY2(typo.connected, qPrintable(typo.seen));
    QCOMPARE(typo.asked.size(), 2);
    QCOMPARE(SecretToolLookup(m_entry), kPassphrase);

    for (const Connection& connection : {first, second, typo})
        QVERIFY(!connection.seen.contains(kPassphrase));
}

void TestPassphraseKeyring::staleEntryIsReplaced_data() {
    // The passphrases typed when asked; Cancel after them.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("connected");
    // The entry afterwards; empty for none.
    QTest::addColumn<QString>("kept");

    QTest::newRow("new passphrase typed") << QStringList{kPassphrase} << true << kPassphrase;
    QTest::newRow("cancelled") << QStringList() << false << QString();
}

// The key file changed since its passphrase was stored: the stored one is tried once, then the
// user is asked, and the entry is replaced by what opened the key (or removed after Cancel, so
// that it is not tried again).
void TestPassphraseKeyring::staleEntryIsReplaced() {
    QFETCH(QStringList, answers);
    QFETCH(bool, connected);
    QFETCH(QString, kept);
    RequireSetup(QStringLiteral("daemon"));

    if (!SetUpServer())
        QSKIP(qPrintable(m_server->unavailable()));
    QVERIFY(PasswordKeyring::writePassword(m_entry, kStale).outcome ==
            PasswordKeyring::Outcome::Done);

    const Connection stale = Connect(true, answers);
    QCOMPARE(stale.connected, connected);
    QCOMPARE(stale.asked.size(), 1);
    QVERIFY2(stale.asked.first().contains(QStringLiteral("is wrong")),
             qPrintable(stale.asked.first()));
    QCOMPARE(SecretToolLookup(m_entry), kept);
    QVERIFY(!stale.seen.contains(kPassphrase));
    QVERIFY(!stale.seen.contains(kStale));
}

// An account that keeps its password in the file keeps no passphrase anywhere: every start of
// the program asks again.
void TestPassphraseKeyring::fileStoreKeepsNothing() {
    RequireSetup(QStringLiteral("daemon"));
    if (!SetUpServer())
        QSKIP(qPrintable(m_server->unavailable()));
    for (int start = 0; start < 2; ++start) {
        const Connection connection = Connect(false, {kPassphrase});
        QVERIFY2(connection.connected, qPrintable(connection.seen));
        QCOMPARE(connection.asked.size(), 1);
        QCOMPARE(SecretToolLookup(m_entry), QString());
        QVERIFY(!connection.seen.contains(kPassphrase));
    }
}

// An account that would keep its password in the keyring, and no keyring runs: the passphrase
// is asked once in a session, the next connection of the session takes it from memory, and no
// message about the keyring comes up.
void TestPassphraseKeyring::noKeyringAsksOncePerSession() {
    RequireSetup(QStringLiteral("no-daemon"));
    if (!SetUpServer())
        QSKIP(qPrintable(m_server->unavailable()));
    QVERIFY(!PasswordKeyring::serviceAvailable());
    AppState session;
    const Connection first = Connect(true, {kPassphrase}, &session);
    QVERIFY2(first.connected, qPrintable(first.seen));
    QCOMPARE(first.asked.size(), 1);
    const Connection again = Connect(true, {}, &session);
    QVERIFY2(again.connected, qPrintable(again.seen));
    QCOMPARE(again.asked, QStringList());
    // A start of the program asks again.
    const Connection restarted = Connect(true, {kPassphrase});
    QVERIFY2(restarted.connected, qPrintable(restarted.seen));
    QCOMPARE(restarted.asked.size(), 1);
    for (const Connection& connection : {first, again, restarted}) {
        QCOMPARE(connection.messages, QStringList());
        QVERIFY(!connection.seen.contains(kPassphrase));
    }
}

QTEST_GUILESS_MAIN(TestPassphraseKeyring)
#include "tst_passphrase_keyring.moc"
