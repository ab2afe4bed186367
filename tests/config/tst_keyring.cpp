#include "ConfigShell.h"
#include "KeyringSession.h"
#include "TempBlog.h"
#include "config/ConfigFile.h"
#include "config/PasswordKeyring.h"
#include "ui/FtpConfigDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>

// The password in the system keyring, against a real GNOME Keyring on a D-Bus session of the
// test's own. keyring-session.sh starts each run in a temporary home and names its set-up in
// MORVANE_KEYRING_SETUP:
//   daemon     a session bus with gnome-keyring-daemon, its login keyring unlocked with "testpw"
//   no-daemon  a session bus on which no keyring runs or can be started
//   no-bus     no session bus at all
// Every test says which set-ups it belongs to; run without one, the program refuses to start, so
// that it never touches the keyring of the user who runs it.

namespace {

const QString kPassword = QStringLiteral("pä ss#1 \"x\"");

Configuration Account(const QString& user) {
    Configuration config;
    config.user = user;
    config.host = QStringLiteral("ftp.example.org");
    config.directory = QStringLiteral("www");
    config.password = kPassword;
    config.name = QStringLiteral("Keyring blog");
    config.publicUrl = QStringLiteral("http://example.org/");
    config.protocol = SiteProtocol::Sftp;
    config.port = 2222;
    config.widthStep = config.qualityStep = 4;
    config.alignment = config.styleSheet = QStringLiteral("none");
    return config;
}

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

// The process id of the keyring daemon that holds the Secret Service's name; 0 when none does.
uint KeyringDaemonPid() {
    QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    const QDBusReply<uint> pid = names->servicePid(QStringLiteral("org.freedesktop.secrets"));
    return pid.isValid() ? pid.value() : 0;
}

// A secret as the Secret Service passes it: (session, parameters, value, content type).
struct TransferredSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace

Q_DECLARE_METATYPE(TransferredSecret)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const TransferredSecret& secret) {
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, TransferredSecret& secret) {
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

// Unlocks the login keyring with its password, as the desktop's unlock prompt does once the user
// typed it: GNOME Keyring takes the password over a plain session of this connection.
bool UnlockKeyring() {
    qDBusRegisterMetaType<TransferredSecret>();
    QDBusMessage open = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = QDBusConnection::sessionBus().call(open);
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return false;
    const TransferredSecret secret{opened.arguments().at(1).value<QDBusObjectPath>(),
                                   {},
                                   QByteArrayLiteral("testpw"),
                                   QStringLiteral("text/plain")};
    QDBusMessage unlock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
        QStringLiteral("UnlockWithMasterPassword"));
    unlock << QVariant::fromValue(
                  QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login")))
           << QVariant::fromValue(secret);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(unlock);
    if (reply.type() != QDBusMessage::ReplyMessage)
        qWarning() << reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool FileHoldsPassword(const QByteArray& content, const QString& password) {
    return content.contains(password.toUtf8()) ||
           content.contains(ConfigFile::scramblePassword(password).toUtf8()) ||
           content.contains("PW=");
}

} // namespace

class TestKeyring : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // daemon
    void storeAndLoad();
    void oldFileLoadsUnchangedAndMovesIntoKeyring();
    // daemon, in a session of its own: the keyring stays locked
    void lockedKeyring();
    // daemon, after lockedKeyring: locked at the load, unlocked before the save
    void unknownPasswordIsNeverStored();
    // daemon, in a session of its own: the daemon is stopped and started again
    void restartedKeyring();
    // no-daemon and no-bus
    void noKeyringService();

private:
    void RequireSetup(const QStringList& setups);
    // Stops the keyring daemon and starts a new one, its login keyring unlocked.
    void RestartKeyring();

    std::unique_ptr<QProcess> m_daemon;
};

void TestKeyring::RequireSetup(const QStringList& setups) {
    if (!setups.contains(Setup()))
        QFAIL(qPrintable(QStringLiteral("belongs to the set-ups %1, run in \"%2\"")
                             .arg(setups.join(QLatin1Char(' ')), Setup())));
}

void TestKeyring::initTestCase() {
    const QStringList known = {QStringLiteral("daemon"), QStringLiteral("no-daemon"),
                               QStringLiteral("no-bus")};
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

void TestKeyring::storeAndLoad() {
    RequireSetup({QStringLiteral("daemon")});
    QVERIFY(PasswordKeyring::serviceAvailable());

    TempBlog blog;
    ConfigShell shell;
    blog.state.config = Account(QStringLiteral("blogger"));
    blog.state.config.passwordInKeyring = true;
    ConfigFile::writeConfig(blog.state, shell, blog.path("k.ini"));

    // The file says where the password is and holds nothing of it; it is private all the same.
    const QByteArray content = blog.read("k.ini");
    QVERIFY2(content.contains("PasswordStore=keyring\r\n"), content.constData());
    QVERIFY2(!FileHoldsPassword(content, kPassword), content.constData());
    QCOMPARE(QFile::permissions(blog.path("k.ini")) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    const QString key = QStringLiteral("sftp://blogger@ftp.example.org:2222");
    QCOMPARE(PasswordKeyring::keyFor(blog.state.config), key);
    QCOMPARE(SecretToolLookup(key), kPassword);
    QVERIFY(shell.questions.isEmpty());
    QCOMPARE(shell.caption, QStringLiteral("Keyring blog"));

    // Loaded into a fresh start: the password comes from the keyring without a question, and the
    // account is usable.
    TempBlog other;
    ConfigShell loader;
    loader.openFileAnswer = blog.path("k.ini");
    ConfigFile::loadConfig(other.state, loader);
    QCOMPARE(other.state.config, blog.state.config);
    QVERIFY(loader.passwordReasons.isEmpty());
    QVERIFY(loader.enabled[MenuCommand::UploadComplete]);

    // Saved again with another password: the entry follows, the file still holds none.
    other.state.config.password = QStringLiteral("second");
    ConfigFile::writeConfig(other.state, loader, blog.path("k.ini"));
    QCOMPARE(SecretToolLookup(key), QStringLiteral("second"));
    QVERIFY(!FileHoldsPassword(blog.read("k.ini"), QStringLiteral("second")));

    // A file that points into the keyring for an account that has no entry there: the user is
    // asked, and told why.
    blog.write("missing.ini", "[FTP]\r\nUser=nobody\r\nHost=ftp.example.org\r\n"
                              "PasswordStore=keyring\r\n");
    ConfigShell asked;
    asked.passwordAnswers = {QStringLiteral("typed")};
    ConfigFile::readConfig(other.state, asked, blog.path("missing.ini"));
    QCOMPARE(
        asked.passwordReasons,
        QStringList({"The system keyring holds no password for ftp://nobody@ftp.example.org."}));
    QCOMPARE(other.state.config.password, QStringLiteral("typed"));
    QVERIFY(other.state.config.passwordInKeyring);

    // Cancelled, the password stays empty and the account is not usable.
    ConfigShell cancelled;
    cancelled.openFileAnswer = blog.path("missing.ini");
    ConfigFile::loadConfig(other.state, cancelled);
    QCOMPARE(cancelled.passwordReasons.size(), 1);
    QCOMPARE(other.state.config.password, QString());
    QVERIFY(!cancelled.enabled[MenuCommand::UploadComplete]);

    QCOMPARE(PasswordKeyring::deletePassword(key).outcome, PasswordKeyring::Outcome::Done);
    QCOMPARE(SecretToolLookup(key), QString());
}

void TestKeyring::oldFileLoadsUnchangedAndMovesIntoKeyring() {
    RequireSetup({QStringLiteral("daemon")});

    TempBlog blog;
    const QByteArray old = "; my account\r\n"
                           "[FTP]\r\n"
                           "User=blogger\r\n"
                           "Host=ftp.example.org\r\n"
                           "Subdir=www\r\n"
                           "PW=cab\r\n"
                           "Tag=Old blog\r\n"
                           "Mirror=keep me\r\n"
                           "[CSS]\r\n"
                           "ImgWidthPos=4\r\n";
    blog.write("old.ini", old);
    QVERIFY(QFile::setPermissions(blog.path("old.ini"), QFile::ReadOwner | QFile::WriteOwner));

    ConfigShell shell;
    shell.openFileAnswer = blog.path("old.ini");
    ConfigFile::loadConfig(blog.state, shell);
    QCOMPARE(blog.state.config.password, QStringLiteral("abc"));
    QVERIFY(!blog.state.config.passwordInKeyring);
    QVERIFY(shell.passwordReasons.isEmpty());
    const QString key = QStringLiteral("ftp://blogger@ftp.example.org");
    QCOMPARE(SecretToolLookup(key), QString());

    // Saved as it is, the file keeps its stored form and gains no key.
    shell.saveFileAnswer = blog.path("old.ini");
    shell.answers = {true};
    ConfigFile::saveConfig(blog.state, shell);
    const QByteArray before = blog.read("old.ini");
    QVERIFY(before.startsWith(old.left(old.indexOf("[CSS]"))));
    QVERIFY(!before.contains("PasswordStore"));
    QCOMPARE(SecretToolLookup(key), QString());

    // The FTP dialog's setting, then Save Config, moves the password into the keyring.
    FtpConfigDialog dialog;
    bool wasChecked = true;
    QTimer::singleShot(0, &dialog, [&] {
        QTRY_VERIFY(dialog.isVisible());
        wasChecked = dialog.keyringCheckBox->isChecked();
        QTest::mouseClick(dialog.keyringCheckBox, Qt::LeftButton);
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    runFtpConfigDialog(blog.state, shell, dialog);
    QVERIFY(!wasChecked);
    QVERIFY(blog.state.config.passwordInKeyring);
    shell.answers = {true};
    ConfigFile::saveConfig(blog.state, shell);

    QCOMPARE(SecretToolLookup(key), QStringLiteral("abc"));
    // Only the stored form left and the mark came; every other line is as it was.
    QByteArray moved = before;
    moved.replace("PW=cab\r\n", "");
    moved.replace("[CSS]\r\n", "PasswordStore=keyring\r\n[CSS]\r\n");
    QCOMPARE(blog.read("old.ini"), moved);
    QCOMPARE(QFile::permissions(blog.path("old.ini")) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));

    TempBlog fresh;
    ConfigShell loader;
    ConfigFile::readConfig(fresh.state, loader, blog.path("old.ini"));
    QCOMPARE(fresh.state.config.password, QStringLiteral("abc"));
    QVERIFY(loader.passwordReasons.isEmpty());
}

void TestKeyring::lockedKeyring() {
    RequireSetup({QStringLiteral("daemon")});

    TempBlog blog;
    ConfigShell shell;
    blog.state.config = Account(QStringLiteral("locked"));
    blog.state.config.passwordInKeyring = true;
    ConfigFile::writeConfig(blog.state, shell, blog.path("l.ini"));
    const QByteArray saved = blog.read("l.ini");
    QVERIFY(saved.contains("PasswordStore=keyring"));
    QVERIFY(LockKeyring());

    // Loading asks for the password and says why. The keyring's own unlock prompt cannot show
    // here (no display), which is as if the user dismissed it.
    TempBlog other;
    ConfigShell loader;
    loader.passwordAnswers = {QStringLiteral("typed")};
    ConfigFile::readConfig(other.state, loader, blog.path("l.ini"));
    QCOMPARE(loader.passwordReasons,
             QStringList({"The system keyring is locked, so the password for "
                          "sftp://locked@ftp.example.org:2222 could not be read from it."}));
    QCOMPARE(other.state.config.password, QStringLiteral("typed"));

    // Saving asks whether the file may keep the password instead. Cancel writes nothing.
    const QString question = QStringLiteral(
        "The password could not be stored in the system keyring: the system keyring is "
        "locked.\n\nSave it in the configuration file instead?");
    shell.answers = {false};
    shell.caption = QStringLiteral("before");
    ConfigFile::writeConfig(blog.state, shell, blog.path("l.ini"));
    QCOMPARE(shell.questions, QStringList({question}));
    QCOMPARE(blog.read("l.ini"), saved);
    QCOMPARE(shell.caption, QStringLiteral("before"));
    QVERIFY(blog.state.config.passwordInKeyring);

    // OK keeps the stored form in the file, which says so, and the dialog will show it.
    shell.answers = {true};
    ConfigFile::writeConfig(blog.state, shell, blog.path("l.ini"));
    QCOMPARE(shell.questions.size(), 2);
    const QByteArray content = blog.read("l.ini");
    QVERIFY2(content.contains("PasswordStore=file\r\n"), content.constData());
    QVERIFY(content.contains("PW=" + ConfigFile::scramblePassword(kPassword).toUtf8() + "\r\n"));
    QVERIFY(!blog.state.config.passwordInKeyring);
    ConfigFile::readConfig(other.state, loader, blog.path("l.ini"));
    QCOMPARE(other.state.config, blog.state.config);
    QCOMPARE(loader.passwordReasons.size(), 1);
}

void TestKeyring::unknownPasswordIsNeverStored() {
    RequireSetup({QStringLiteral("daemon")});
    QVERIFY(UnlockKeyring());

    TempBlog blog;
    ConfigShell shell;
    blog.state.config = Account(QStringLiteral("unknown"));
    // FTP, which cannot log in without the password.
    blog.state.config.protocol = SiteProtocol::Ftp;
    blog.state.config.port = 0;
    blog.state.config.passwordInKeyring = true;
    ConfigFile::writeConfig(blog.state, shell, blog.path("u.ini"));
    const QByteArray saved = blog.read("u.ini");
    const QString key = PasswordKeyring::keyFor(blog.state.config);
    QCOMPARE(SecretToolLookup(key), kPassword);

    // Loaded while the keyring is locked, the password question cancelled: nothing is known of
    // the password, and the account cannot publish.
    QVERIFY(LockKeyring());
    TempBlog other;
    ConfigShell loader;
    loader.openFileAnswer = blog.path("u.ini");
    ConfigFile::loadConfig(other.state, loader);
    QCOMPARE(loader.passwordReasons.size(), 1);
    QCOMPARE(other.state.config.password, QString());
    QVERIFY(other.state.config.passwordUnknown);
    QVERIFY(!loader.enabled[MenuCommand::UploadComplete]);

    // The FTP dialog says where the password is, and OK without typing one keeps it unknown.
    FtpConfigDialog dialog;
    QString placeholder;
    QTimer::singleShot(0, &dialog, [&] {
        QTRY_VERIFY(dialog.isVisible());
        placeholder = dialog.passwordEdit->placeholderText();
        QTest::mouseClick(dialog.okButton, Qt::LeftButton);
    });
    runFtpConfigDialog(other.state, loader, dialog);
    QCOMPARE(placeholder, QStringLiteral("kept in the keyring, not read"));
    QVERIFY(other.state.config.passwordUnknown);

    // Saved while still locked: the file goes on pointing to the entry, nothing is asked.
    ConfigFile::writeConfig(other.state, loader, blog.path("u.ini"));
    QCOMPARE(blog.read("u.ini"), saved);
    QVERIFY(loader.questions.isEmpty());
    QCOMPARE(loader.passwordReasons.size(), 1);

    // Unlocked, then saved: the entry keeps the password, which the save reads back.
    QVERIFY(UnlockKeyring());
    QCOMPARE(SecretToolLookup(key), kPassword);
    ConfigFile::writeConfig(other.state, loader, blog.path("u.ini"));
    QCOMPARE(SecretToolLookup(key), kPassword);
    QCOMPARE(other.state.config.password, kPassword);
    QVERIFY(!other.state.config.passwordUnknown);
    QCOMPARE(blog.read("u.ini"), saved);
    QVERIFY(loader.questions.isEmpty());

    // An empty password, as a cleared field leaves it, does not replace the entry either.
    other.state.config.password.clear();
    ConfigFile::writeConfig(other.state, loader, blog.path("u.ini"));
    QCOMPARE(SecretToolLookup(key), kPassword);
    QCOMPARE(blog.read("u.ini"), saved);

    // An unknown password that is to move into the file: asked for first, and Cancel saves
    // nothing. An entry the keyring no longer has cannot be read back either.
    QCOMPARE(PasswordKeyring::deletePassword(key).outcome, PasswordKeyring::Outcome::Done);
    other.state.config.passwordUnknown = true;
    other.state.config.passwordInKeyring = false;
    ConfigFile::writeConfig(other.state, loader, blog.path("u.ini"));
    QCOMPARE(loader.passwordReasons.size(), 2);
    QCOMPARE(loader.passwordReasons.last(),
             QStringLiteral("The password for ftp://unknown@ftp.example.org could not be read "
                            "from the system keyring, so it is not known. Type it to save it in "
                            "the configuration file."));
    QCOMPARE(blog.read("u.ini"), saved);
    loader.passwordAnswers = {QStringLiteral("typed")};
    ConfigFile::writeConfig(other.state, loader, blog.path("u.ini"));
    QVERIFY(blog.read("u.ini").contains("PW=" + ConfigFile::scramblePassword("typed").toUtf8()));
    QCOMPARE(other.state.config.password, QStringLiteral("typed"));
    QVERIFY(!other.state.config.passwordUnknown);
}

void TestKeyring::RestartKeyring() {
    const uint pid = KeyringDaemonPid();
    QVERIFY(pid != 0);
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QTRY_COMPARE_WITH_TIMEOUT(KeyringDaemonPid(), 0u, 10000);
    if (m_daemon)
        m_daemon->waitForFinished();
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                     QStringLiteral("--components=secrets")});
    QVERIFY(m_daemon->waitForStarted());
    m_daemon->write("testpw");
    m_daemon->closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(KeyringDaemonPid() != 0, 10000);
}

void TestKeyring::cleanupTestCase() {
    if (m_daemon) {
        m_daemon->terminate();
        m_daemon->waitForFinished();
    }
}

void TestKeyring::restartedKeyring() {
    RequireSetup({QStringLiteral("daemon")});

    TempBlog blog;
    ConfigShell shell;
    blog.state.config = Account(QStringLiteral("restarted"));
    blog.state.config.passwordInKeyring = true;
    ConfigFile::writeConfig(blog.state, shell, blog.path("r.ini"));
    const QString key = PasswordKeyring::keyFor(blog.state.config);

    // The daemon goes and a new one comes up on the same keyring files, as when the desktop's
    // keyring crashed or was replaced. Every kind of call works on right away, without a word
    // to the user: the first one after the restart opens a new connection to the keyring.
    RestartKeyring();
    TempBlog other;
    ConfigShell loader;
    ConfigFile::readConfig(other.state, loader, blog.path("r.ini"));
    QCOMPARE(loader.passwordReasons, QStringList());
    QCOMPARE(other.state.config.password, kPassword);

    RestartKeyring();
    other.state.config.password = QStringLiteral("after restart");
    ConfigFile::writeConfig(other.state, loader, blog.path("r.ini"));
    QCOMPARE(loader.questions, QStringList());
    QCOMPARE(SecretToolLookup(key), QStringLiteral("after restart"));

    RestartKeyring();
    QCOMPARE(PasswordKeyring::deletePassword(key).outcome, PasswordKeyring::Outcome::Done);
    QCOMPARE(SecretToolLookup(key), QString());
}

void TestKeyring::noKeyringService() {
    RequireSetup({QStringLiteral("no-daemon"), QStringLiteral("no-bus")});
    QVERIFY(!PasswordKeyring::serviceAvailable());

    // An old file loads unchanged, without a question.
    TempBlog blog;
    blog.write("old.ini", "[FTP]\r\nUser=blogger\r\nHost=ftp.example.org\r\nPW=cab\r\n");
    ConfigShell shell;
    ConfigFile::readConfig(blog.state, shell, blog.path("old.ini"));
    QCOMPARE(blog.state.config.password, QStringLiteral("abc"));
    QVERIFY(shell.passwordReasons.isEmpty());

    // A file whose password is in a keyring: the user is asked, and told why.
    blog.write("k.ini", "[FTP]\r\nUser=blogger\r\nHost=ftp.example.org\r\n"
                        "PasswordStore=Keyring\r\n");
    shell.passwordAnswers = {QStringLiteral("typed")};
    ConfigFile::readConfig(blog.state, shell, blog.path("k.ini"));
    QCOMPARE(shell.passwordReasons, QStringList({"No system keyring is running, so the password "
                                                 "for ftp://blogger@ftp.example.org could not be "
                                                 "read from it."}));
    QCOMPARE(blog.state.config.password, QStringLiteral("typed"));

    // Saving such a configuration asks whether the file may keep the password; OK writes the
    // stored form into a new, private file.
    blog.state.config = Account(QStringLiteral("blogger"));
    blog.state.config.passwordInKeyring = true;
    shell.answers = {true};
    ConfigFile::writeConfig(blog.state, shell, blog.path("new.ini"));
    QCOMPARE(shell.questions,
             QStringList({"The password could not be stored in the system keyring: no system "
                          "keyring is running.\n\nSave it in the configuration file instead?"}));
    const QByteArray content = blog.read("new.ini");
    QVERIFY(content.contains("PW=" + ConfigFile::scramblePassword(kPassword).toUtf8() + "\r\n"));
    QVERIFY(!content.contains("PasswordStore"));
    QCOMPARE(QFile::permissions(blog.path("new.ini")) & 0x7077,
             QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(!blog.state.config.passwordInKeyring);
}

QTEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
