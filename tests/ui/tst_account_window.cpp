// The FTP dialog's Test and Detect buttons and the connection log window on the offscreen
// platform, against real servers on loopback.

#include "ConfigShell.h"
#include "SiteServers.h"
#include "TempBlog.h"
#include "net/ConnectionLog.h"
#include "publish/AccountCheck.h"
#include "publish/SiteConnection.h"
#include "ui/AccountCheckDialog.h"
#include "ui/ConnectionLogWindow.h"
#include "ui/FtpConfigDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// A password that no other text of a test holds, so that any trace of it shows.
const QString kSecret = QStringLiteral("Xq7-pw-41k9");

// Clicks Test or Detect, which opens its window and returns at once, and waits until the
// window has closed.
void RunCheck(FtpConfigDialog& dialog, QPushButton* button) {
    QSignalSpy closed(&dialog, &FtpConfigDialog::checkClosed);
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(closed.count() == 1, 40000);
}

// Fills the dialog's account fields with the server's account.
void Type(FtpConfigDialog& dialog, const AnyServer& server, SiteProtocol protocol) {
    Configuration config;
    server.configure(config);
    dialog.hostEdit->setText(config.host);
    dialog.portEdit->setText(QString::number(config.port));
    dialog.userEdit->setText(config.user);
    dialog.passwordEdit->setText(config.password);
    dialog.directoryEdit->setText(config.directory);
    dialog.protocolBox->setCurrentIndex(int(protocol));
}

} // namespace

class TestAccountWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void testShowsEachStep();
    void cancelStopsWithinASecond();
    void detectFillsProtocolAndPort();
    void certificateTrustedInTestIsKept();
    void passwordNeverLogged_data();
    void passwordNeverLogged();
    void logFileRotates();

private:
    // Runs action on the check window from a timer while a button runs it modally, until action
    // returns true. A window that stays open for 30 s is cancelled and the test fails.
    void OnCheckWindow(QWidget& parent, std::function<bool(AccountCheckDialog&)> action);
    // Once the check has ended: keeps the steps shown and the closing line, and closes the window
    // with its button (which reads Close by then: Cancel would only stop the check).
    void ReadWhenDone(QWidget& parent, QString& steps, QString& summary);
    std::unique_ptr<QTemporaryDir> m_home;
    bool m_leftOpen = false;
};

void TestAccountWindow::init() {
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(m_home->path()));
    qputenv("SSH_AUTH_SOCK", "");
    qputenv("SSL_CERT_FILE", QFile::encodeName(Certificates().authority()));
    m_leftOpen = false;
}

void TestAccountWindow::OnCheckWindow(QWidget& parent,
                                      std::function<bool(AccountCheckDialog&)> action) {
    auto* poll = new QTimer(&parent);
    auto* timer = new QElapsedTimer;
    timer->start();
    connect(poll, &QTimer::timeout, &parent, [this, poll, timer, &parent, action] {
        auto* window = parent.findChild<AccountCheckDialog*>();
        if (!window || !window->isVisible())
            return;
        bool finished = false;
        if (timer->elapsed() > 30000) {
            m_leftOpen = true;
            window->closeButton->click();
            finished = true;
        } else {
            finished = action(*window);
        }
        if (finished) {
            poll->stop();
            poll->deleteLater();
            delete timer;
        }
    });
    poll->start(10);
}

void TestAccountWindow::ReadWhenDone(QWidget& parent, QString& steps, QString& summary) {
    OnCheckWindow(parent, [&steps, &summary](AccountCheckDialog& window) {
        if (window.running())
            return false;
        steps = window.stepsView->toPlainText();
        summary = window.activityLabel->text();
        window.closeButton->click();
        return true;
    });
}

// Test lists each step with its outcome in plain words, and the closing line.
void TestAccountWindow::testShowsEachStep() {
    AnyServer server(QStringLiteral("ftp"), m_home->path());
    RecorderShell shell;
    FtpConfigDialog dialog;
    dialog.setUserDialogs(&shell);
    Type(dialog, server, SiteProtocol::Ftp);

    QString steps, summary;
    ReadWhenDone(dialog, steps, summary);
    RunCheck(dialog, dialog.testButton);
    QVERIFY(!m_leftOpen);
    QCOMPARE(steps.split(QLatin1Char('\n')),
             QStringList({"\u2713 Logged in as blogger to the folder /.",
                          "\u26a0 Plain FTP: the password travels readable over the network. "
                          "Choose FTP over TLS or SFTP if the server offers one (Detect finds "
                          "out).",
                          "\u2713 Entered the folder /blog/.",
                          "\u2713 Files can be written and renamed in /blog/.",
                          "\u2713 The folder /blog/css/ was missing and has been made (uploads "
                          "need it)."}));
    QCOMPARE(summary, QStringLiteral("The account works with these settings."));
    QVERIFY(shell.questions.isEmpty());
}

// Cancel in the check window ends a check that waits for a silent server within a second, and
// the window closes.
void TestAccountWindow::cancelStopsWithinASecond() {
    AnyServer server(QStringLiteral("ftp"), m_home->path(),
                     {QStringLiteral("--raw-greeting"), QStringLiteral("silent")});
    RecorderShell shell;
    FtpConfigDialog dialog;
    dialog.setUserDialogs(&shell);
    Type(dialog, server, SiteProtocol::Ftp);

    QElapsedTimer sinceCancel;
    QElapsedTimer shown;
    bool wasRunning = false;
    OnCheckWindow(dialog, [&](AccountCheckDialog& window) {
        if (!shown.isValid())
            shown.start();
        if (shown.elapsed() < 300)
            return false;
        wasRunning = window.running();
        sinceCancel.start();
        window.closeButton->click();
        return true;
    });
    RunCheck(dialog, dialog.testButton);
    QVERIFY2(wasRunning, "the check ended before Cancel");
    QVERIFY(sinceCancel.isValid());
    QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(QString::number(sinceCancel.elapsed())));
    QVERIFY(!m_leftOpen);
}

// Detect finds SFTP on the port typed, asks about the host key as a command would, proposes it,
// and Yes fills protocol and port.
void TestAccountWindow::detectFillsProtocolAndPort() {
    AnyServer server(QStringLiteral("sftp password"), m_home->path());
    RecorderShell shell;
    shell.answers = {true, true};
    FtpConfigDialog dialog;
    dialog.setUserDialogs(&shell);
    Type(dialog, server, SiteProtocol::Ftp);

    QString steps, summary;
    ReadWhenDone(dialog, steps, summary);
    RunCheck(dialog, dialog.detectButton);
    QVERIFY(!m_leftOpen);
    const QString way = QStringLiteral("SFTP (SSH) on port %1").arg(server.port());
    QCOMPARE(steps, QStringLiteral("\u2713 %1: logged in as blogger.").arg(way));
    QCOMPARE(shell.questions.size(), 2);
    QVERIFY2(shell.questions.at(0).contains(QStringLiteral("host key")),
             qPrintable(shell.questions.at(0)));
    QCOMPARE(shell.defaultNoQuestions, QStringList{shell.questions.at(0)});
    QCOMPARE(shell.questions.at(1), QStringLiteral("%1 logs in on 127.0.0.1.\n\nUse it?").arg(way));
    QCOMPARE(summary, QStringLiteral("Protocol and port now hold %1; OK keeps them.").arg(way));
    QCOMPARE(dialog.protocolBox->currentIndex(), int(SiteProtocol::Sftp));
    QCOMPARE(dialog.portEdit->text(), QString::number(server.port()));
}

// A certificate trusted in Test belongs to the server typed, which OK takes into the
// configuration with it, although the configuration named another server before.
void TestAccountWindow::certificateTrustedInTestIsKept() {
    AnyServer server(QStringLiteral("ftps self-signed"), m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    TempBlog blog;
    blog.state.config.host = QStringLiteral("ftp.example.org");
    blog.state.config.protocol = SiteProtocol::Ftps;
    blog.state.config.tlsFingerprint = QStringLiteral("AB:CD");
    ConfigShell shell;
    shell.answers = {true};
    FtpConfigDialog dialog;

    QTimer::singleShot(0, &dialog, [&] {
        QTRY_VERIFY(dialog.isVisible());
        Type(dialog, server, SiteProtocol::Ftps);
        OnCheckWindow(dialog, [&](AccountCheckDialog& window) {
            if (window.running())
                return false;
            window.closeButton->click();
            QTimer::singleShot(0, &dialog, [&] { dialog.okButton->click(); });
            return true;
        });
        dialog.testButton->click();
    });
    runFtpConfigDialog(blog.state, shell, dialog);
    QVERIFY(!m_leftOpen);
    QCOMPARE(shell.defaultNoQuestions.size(), 1);
    QVERIFY(shell.defaultNoQuestions.at(0).contains(QStringLiteral("Trust this certificate")));
    QCOMPARE(blog.state.config.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(blog.state.config.protocol, SiteProtocol::Ftps);
    QVERIFY(!blog.state.config.tlsFingerprint.isEmpty());
    QVERIFY(blog.state.config.tlsFingerprint != QStringLiteral("AB:CD"));
    QVERIFY(dialog.forgetCertificateButton->isEnabled());
}

void TestAccountWindow::passwordNeverLogged_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<SiteProtocol>("protocol");
    QTest::addColumn<bool>("rightPassword");
    // Lines of the log that show the login and the connection's security.
    QTest::addColumn<QStringList>("marks");

    const QStringList pyftpdlib{QStringLiteral("--password"), kSecret};
    const QStringList paramiko{QStringLiteral("--password"), kSecret};
    QTest::newRow("FTP") << "ftp" << pyftpdlib << SiteProtocol::Ftp << true
                         << QStringList{"> PASS ****", "< 230"};
    QTest::newRow("FTP, wrong password") << "ftp" << QStringList() << SiteProtocol::Ftp << false
                                         << QStringList{"> PASS ****", "< 530"};
    QTest::newRow("FTPS") << "ftps" << QStringList() << SiteProtocol::Ftps << true
                          << QStringList{"> AUTH TLS", "TLS TLSv1.", ", cipher ", "> PASS ****"};
    QTest::newRow("FTPS implicit") << "ftps implicit" << QStringList() << SiteProtocol::FtpsImplicit
                                   << true << QStringList{"TLS TLSv1.", "> PASS ****"};
    QTest::newRow("SFTP password")
        << "sftp password" << paramiko << SiteProtocol::Sftp << true
        << QStringList{"key exchange", "> login \"password\" as blogger with ****", "< accepted"};
    QTest::newRow("SFTP keyboard-interactive")
        << "sftp password" << paramiko + QStringList{QStringLiteral("--interactive-only")}
        << SiteProtocol::Sftp << true
        << QStringList{"> login \"keyboard-interactive\" round 1: no questions",
                       "> login \"keyboard-interactive\" round 2: 1 question(s), each answered "
                       "with ****",
                       "< accepted"};
    QTest::newRow("SFTP, wrong password") << "sftp password" << QStringList() << SiteProtocol::Sftp
                                          << false << QStringList{"with ****", "< denied"};
}

// A password given in a login, right or wrong, never reaches the log file, the lines kept for
// the window or the window itself, on any protocol; the masked login and the details of the
// connection do.
void TestAccountWindow::passwordNeverLogged() {
    QFETCH(QString, kind);
    QFETCH(QStringList, faults);
    QFETCH(SiteProtocol, protocol);
    QFETCH(bool, rightPassword);
    QFETCH(QStringList, marks);

    AnyServer server(kind, m_home->path(), faults);
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    QTemporaryDir state;
    ConnectionLog& log = ConnectionLog::instance();
    log.start(state.path());
    log.clear();
    ConnectionLogWindow window;
    window.show();

    Configuration config;
    server.configure(config);
    SiteAccount account = Publish::siteAccount(config);
    account.protocol = protocol;
    // The anonymous FTPS login takes any password: it gets the secret as well.
    account.password = rightPassword ? kSecret : kSecret + QStringLiteral("-wrong");
    Publish::CheckClients clients(10000);
    struct : Publish::CheckListener {
        void stepDone(const Publish::CheckStep&) override {}
        bool confirmDefaultNo(const QString&) override { return true; }
    } listener;
    const Publish::AccountCheckResult result =
        Publish::checkAccount(clients, account, QStringLiteral("blog"), listener);
    QCOMPARE(result.passed, rightPassword);

    const QString text = log.lines().join(QLatin1Char('\n'));
    for (const QString& mark : marks)
        QVERIFY2(text.contains(mark), qPrintable(mark + QStringLiteral(" in:\n") + text));
    QTRY_COMPARE(window.logView->toPlainText(), text);
    log.stop();
    QFile file(state.filePath(QStringLiteral("connection.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written, text.toUtf8() + '\n');
    QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    // Nor any part of it that would give it away.
    for (const QString& piece : {kSecret, kSecret.left(6), kSecret.right(6)}) {
        QVERIFY2(!text.contains(piece), qPrintable(piece));
        QVERIFY(!written.contains(piece.toUtf8()));
        QVERIFY(!window.logView->toPlainText().contains(piece));
    }

    // Copy puts the view's lines on the clipboard; Clear empties view and memory.
    window.copyButton->click();
    if (!QGuiApplication::clipboard()->text().isEmpty())
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    window.clearButton->click();
    QTRY_COMPARE(window.logView->toPlainText(), QString());
    QCOMPARE(log.lines(), QStringList());
}

// The log file is rotated before it grows past 1 MiB; two older files are kept.
void TestAccountWindow::logFileRotates() {
    QTemporaryDir state;
    ConnectionLog& log = ConnectionLog::instance();
    log.start(state.path());
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 3500; ++i)
        qCInfo(lcConnection).noquote() << i << line;
    log.stop();
    const QDir folder(state.path());
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
             QStringList({"connection.log", "connection.log.1", "connection.log.2"}));
    for (const QString& name : folder.entryList(QDir::Files))
        QVERIFY(QFileInfo(folder.filePath(name)).size() <= ConnectionLog::MaxFileBytes);
    // The newest lines are in the current file, the oldest ones are gone.
    QFile current(folder.filePath(QStringLiteral("connection.log")));
    QVERIFY(current.open(QIODevice::ReadOnly));
    QVERIFY(current.readAll().contains(" 3499 x"));
    QFile oldest(folder.filePath(QStringLiteral("connection.log.2")));
    QVERIFY(oldest.open(QIODevice::ReadOnly));
    QVERIFY(!oldest.readAll().contains(" 0 x"));
    QCOMPARE(log.lines().size(), ConnectionLog::MaxLines);
}

QTEST_MAIN(TestAccountWindow)
#include "tst_account_window.moc"
