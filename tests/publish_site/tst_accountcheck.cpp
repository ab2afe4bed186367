// The FTP dialog's Test and Detect without the window, against real servers on loopback:
// pyftpdlib, vsftpd (FTP, explicit and implicit TLS), OpenSSH's sshd and the paramiko server.
// The tests look at the steps the user is told, the questions asked and what is left on the
// server.

#include "LogCapture.h"
#include "SiteServers.h"
#include "SiteShell.h"
#include "core/AppState.h"
#include "net/TcpSocket.h"
#include "publish/AccountCheck.h"
#include "publish/SiteConnection.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <mutex>
#include <poll.h>
#include <thread>

using Publish::CheckStep;
using Outcome = Publish::CheckStep::Outcome;

Q_DECLARE_METATYPE(SiteProtocol)

namespace {

// Keeps the steps and questions of a check and answers the questions in turn (Yes when the list
// is used up).
class StepRecorder : public Publish::CheckListener {
public:
    QList<CheckStep> steps;
    QStringList questions;
    QList<bool> answers;
    // Answers to the passphrase questions, in turn (Cancel when used up).
    QStringList passphrases;
    QStringList passphraseReasons;

    void stepDone(const CheckStep& step) override { steps.append(step); }
    std::optional<QString> askPassphrase(const QString& reason) override {
        passphraseReasons.append(reason);
        if (passphrases.isEmpty())
            return std::nullopt;
        return passphrases.takeFirst();
    }
    bool confirmDefaultNo(const QString& question) override {
        questions.append(question);
        return answers.isEmpty() || answers.takeFirst();
    }
    // The steps as "passed: ...", "warning: ...", "failed: ..." lines.
    QStringList lines() const {
        QStringList result;
        for (const CheckStep& step : steps)
            result.append((step.outcome == Outcome::Passed    ? QStringLiteral("passed: ")
                           : step.outcome == Outcome::Warning ? QStringLiteral("warning: ")
                                                              : QStringLiteral("failed: ")) +
                          step.text);
        return result;
    }
};

// Goes through a Configuration, so the account under test is derived by Publish::siteAccount from
// settings and not put together by hand. The caller gets its own copy and may change the password
// or protocol without touching the server.
SiteAccount AccountOf(const AnyServer& server) {
    Configuration config;
    server.configure(config);
    return Publish::siteAccount(config);
}

} // namespace

class TestAccountCheck : public QObject {
    Q_OBJECT

private slots:
    void init();
    void checkAccount_data();
    void checkAccount();
    void cancelStopsTheCheck();
    void hostForms_data();
    void hostForms();
    void candidates();
    void detect_data();
    void detect();
    void detectAnswersAtOnce_data();
    void detectAnswersAtOnce();
    void keyFileLogin_data();
    void keyFileLogin();

private:
    // Replaced by init() before each test function and each data row. The servers work below its
    // path and are locals of the test functions, so they are gone before the directory object they
    // used is destroyed.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestAccountCheck::init() {
    // No real known_hosts, agent or certificate store takes part.
    m_home = UseRowHome();
}

void TestAccountCheck::checkAccount_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("faults");
    // "read-only": the blog folder takes no files; "css": it has its css folder already;
    // "wrong password", "missing folder": the account's password or folder is off.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("passed");

    const QString writable = QStringLiteral("passed: Files can be written and renamed in /blog/.");
    const QString cssMade = QStringLiteral(
        "passed: The folder /blog/css/ was missing and has been made (uploads need it).");
    const QString entered = QStringLiteral("passed: Entered the folder /blog/.");
    const QString plain = QStringLiteral(
        "warning: Plain FTP: the password travels readable over the network. Choose FTP over TLS "
        "or SFTP if the server offers one (Detect finds out).");
    QTest::newRow("pyftpdlib") << "ftp" << QStringList() << "" << QList<bool>()
                               << QStringList{"passed: Logged in as blogger to the folder /.",
                                              plain, entered, writable, cssMade}
                               << true;
    QTest::newRow("pyftpdlib, css there")
        << "ftp" << QStringList() << "css" << QList<bool>()
        << QStringList{"passed: Logged in as blogger to the folder /.", plain, entered, writable,
                       "passed: The folder /blog/css/ is there."}
        << true;
    QTest::newRow("pyftpdlib refuses writes")
        << "ftp" << QStringList{"--refuse", "STOR", "--refuse", "MKD"} << "" << QList<bool>()
        << QStringList{"passed: Logged in as blogger to the folder /.", plain, entered,
                       "failed: Files cannot be written in /blog/. Could not send %1: 550 STOR "
                       "refused by the test server.",
                       "failed: The folder /blog/css/ is missing. Could not create the directory "
                       "css: 550 MKD refused by the test server."}
        << false;
    QTest::newRow("pyftpdlib, missing folder")
        << "ftp" << QStringList() << "missing folder" << QList<bool>()
        << QStringList{"passed: Logged in as blogger to the folder /.", plain,
                       "failed: The folder /nothere/ does not exist on the server."}
        << false;
    // A server that logs in to the home folder but takes paths from the root of the whole file
    // system: the message names the folder that the blog needs.
    QTest::newRow("pyftpdlib, login in the home folder")
        << "ftp" << QStringList{"--login-folder", "home/blogger"} << "home login" << QList<bool>()
        << QStringList{"passed: Logged in as blogger to the folder /home/blogger.", plain,
                       "failed: The folder /site/ does not exist on the server. The server logged "
                       "in to /home/blogger and takes the folder from /, so a blog below "
                       "/home/blogger needs the folder home/blogger/site."}
        << false;
    QTest::newRow("pyftpdlib, wrong password")
        << "ftp" << QStringList() << "wrong password" << QList<bool>()
        << QStringList{"failed: The server refused the login of user blogger."} << false;
    QTest::newRow("vsftpd FTP") << "vsftpd ftp" << QStringList() << "" << QList<bool>()
                                << QStringList{"passed: Logged in as anonymous to the folder /.",
                                               plain, entered, writable, cssMade}
                                << true;
    QTest::newRow("vsftpd FTP, read-only folder")
        << "vsftpd ftp" << QStringList() << "read-only" << QList<bool>()
        << QStringList{"passed: Logged in as anonymous to the folder /.", plain, entered,
                       "failed: Files cannot be written in /blog/. Could not send %1: 553 Could "
                       "not create file.",
                       "failed: The folder /blog/css/ is missing. Could not create the directory "
                       "css: 550 Create directory operation failed."}
        << false;
    QTest::newRow("vsftpd FTPS") << "ftps" << QStringList() << "" << QList<bool>()
                                 << QStringList{"passed: Logged in as anonymous to the folder /.",
                                                entered, writable, cssMade}
                                 << true;
    QTest::newRow("vsftpd FTPS, read-only folder")
        << "ftps" << QStringList() << "read-only" << QList<bool>()
        << QStringList{"passed: Logged in as anonymous to the folder /.", entered,
                       "failed: Files cannot be written in /blog/. Could not send %1: 553 Could "
                       "not create file.",
                       "failed: The folder /blog/css/ is missing. Could not create the directory "
                       "css: 550 Create directory operation failed."}
        << false;
    QTest::newRow("vsftpd implicit TLS")
        << "ftps implicit" << QStringList() << "" << QList<bool>()
        << QStringList{"passed: Logged in as anonymous to the folder /.", entered, writable,
                       cssMade}
        << true;
    QTest::newRow("vsftpd self-signed, trusted")
        << "ftps self-signed" << QStringList() << "" << QList<bool>{true}
        << QStringList{"passed: Logged in as anonymous to the folder /.", entered, writable,
                       cssMade}
        << true;
    QTest::newRow("vsftpd self-signed, not trusted")
        << "ftps self-signed" << QStringList() << "" << QList<bool>{false}
        << QStringList{"failed: The certificate was not trusted: nothing was sent."} << false;
    QTest::newRow("sshd, key login")
        << "sftp key" << QStringList() << "" << QList<bool>{true}
        << QStringList{"passed: Logged in as %2 to the folder %4.",
                       "passed: Entered the folder /blog/ (%4/blog/ on the server).", writable,
                       cssMade}
        << true;
    // sshd here takes keys only: a password filled in gets the hint to leave it empty.
    QTest::newRow("sshd, password filled in")
        << "sftp key" << QStringList() << "wrong password" << QList<bool>{true}
        << QStringList{"failed: The server refused the login of user %2. The server takes no "
                       "passwords, only keys: with the password left empty, Morvane logs in with "
                       "the SSH agent and the keys in ~/.ssh."}
        << false;
    QTest::newRow("sshd, missing folder")
        << "sftp key" << QStringList() << "missing folder" << QList<bool>{true}
        << QStringList{"passed: Logged in as %2 to the folder %4.",
                       "failed: The folder /nothere/ does not exist on the server. The full path "
                       "tried is %4/nothere/."}
        << false;
    QTest::newRow("paramiko") << "sftp password" << QStringList() << "" << QList<bool>{true}
                              << QStringList{"passed: Logged in as blogger to the folder /.",
                                             entered, writable, cssMade}
                              << true;
    QTest::newRow("paramiko, host key not trusted")
        << "sftp password" << QStringList() << "" << QList<bool>{false}
        << QStringList{"failed: The host key was not trusted: nothing was sent."} << false;
    QTest::newRow("paramiko refuses renames")
        << "sftp password" << QStringList{"--refuse-rename"} << "css" << QList<bool>{true}
        << QStringList{"passed: Logged in as blogger to the folder /.", entered,
                       "warning: Files can be written in /blog/, but not renamed (Could not "
                       "rename %1 to %3: Permission denied). Uploads then write each file "
                       "straight over its name.",
                       "passed: The folder /blog/css/ is there."}
        << true;
    QTest::newRow("paramiko, wrong password")
        << "sftp password" << QStringList() << "wrong password" << QList<bool>{true}
        << QStringList{"failed: The server refused the login of user blogger."} << false;
}

// Each step with its outcome, and nothing on the server but what the test made: its test file is
// gone again, a missing css folder is made.
void TestAccountCheck::checkAccount() {
    QFETCH(QString, kind);
    QFETCH(QStringList, faults);
    QFETCH(QString, setting);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, expected);
    QFETCH(bool, passed);

    AnyServer server(kind, m_home->path(), faults);
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    server.put(QStringLiteral("index.htm"), "published page");
    if (setting == QLatin1String("css"))
        server.put(QStringLiteral("css/morvane.css"), "body {}");
    if (setting == QLatin1String("read-only"))
        QFile::setPermissions(server.blog(QString()),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                  QFileDevice::ReadOther | QFileDevice::ExeOther);
    SiteAccount account = AccountOf(server);
    if (setting == QLatin1String("wrong password"))
        account.password = QStringLiteral("not-the-password");
    if (setting == QLatin1String("home login"))
        server.put(QStringLiteral("../home/blogger/site/index.htm"), "published page");
    const QString directory = setting == QLatin1String("missing folder") ? QStringLiteral("nothere")
                              : setting == QLatin1String("home login")   ? QStringLiteral("site")
                                                                         : QStringLiteral("blog");

    Publish::CheckClients clients(10000);
    StepRecorder recorder;
    recorder.answers = answers;
    const Publish::AccountCheckResult result =
        Publish::checkAccount(clients, account, directory, recorder);

    // The test file's name is the check's own: a plain name that no server hides.
    QString testFile;
    const QStringList lines = recorder.lines();
    static const QRegularExpression name(QStringLiteral("morvane-test-[0-9a-f]{16}\\.tmp"));
    for (const QString& line : lines)
        if (const QRegularExpressionMatch match = name.match(line); match.hasMatch())
            testFile = match.captured();
    QStringList wanted;
    for (const QString& line : expected)
        wanted.append(QString(line)
                          .replace(QStringLiteral("%1"), testFile)
                          .replace(QStringLiteral("%2"), account.user)
                          .replace(QStringLiteral("%4"),
                                   QFileInfo(server.blog(QString())).canonicalFilePath().chopped(5))
                          .replace(QStringLiteral("%3"),
                                   QString(testFile).replace(QStringLiteral(".tmp"),
                                                             QStringLiteral("-renamed.tmp"))));
    QCOMPARE(lines, wanted);
    QCOMPARE(result.passed, passed);
    QVERIFY(!result.cancelled);
    QCOMPARE(recorder.questions.size(), answers.size());
    QCOMPARE(result.trustedCertificate.isEmpty(),
             kind != QLatin1String("ftps self-signed") || !answers.value(0));

    // What was there before is untouched; no test file stays behind.
    QCOMPARE(server.read(QStringLiteral("index.htm")), QByteArray("published page"));
    QStringList names = QDir(server.blog(QString())).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(names, QStringList{"index.htm"});
    const bool cssMadeHere = expected.contains(QStringLiteral(
        "passed: The folder /blog/css/ was missing and has been made (uploads need it)."));
    QCOMPARE(QFileInfo(server.blog(QStringLiteral("css"))).isDir(),
             cssMadeHere || setting == QLatin1String("css"));
    if (server.pyftpdlib()) {
        // Every command that changes something names the test file or the css folder.
        for (const QString& command : server.pyftpdlib()->commands()) {
            if (command.startsWith(QStringLiteral("STOR")) ||
                command.startsWith(QStringLiteral("RN")) ||
                command.startsWith(QStringLiteral("DELE")))
                QVERIFY2(command.contains(QStringLiteral("morvane-test-")), qPrintable(command));
            if (command.startsWith(QStringLiteral("MKD")))
                QCOMPARE(command, QStringLiteral("MKD css"));
        }
    }
}

// A stop from another thread ends a check that waits for a silent server within a second, and
// the check says it was cancelled.
void TestAccountCheck::cancelStopsTheCheck() {
    AnyServer server(QStringLiteral("ftp"), m_home->path(),
                     {QStringLiteral("--raw-greeting"), QStringLiteral("silent")});
    // The wait limit is far above the time allowed below, so a return in time is the work of
    // requestStop() and not of a wait that ran out.
    Publish::CheckClients clients(15000);
    StepRecorder recorder;
    // The delay lets the check reach its wait for the greeting before the stop arrives.
    // requestStop() is called here from another thread while checkAccount() is using the same
    // clients.
    std::thread stopper([&clients] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        clients.requestStop();
    });
    QElapsedTimer timer;
    timer.start();
    const Publish::AccountCheckResult result =
        Publish::checkAccount(clients, AccountOf(server), QStringLiteral("blog"), recorder);
    const qint64 took = timer.elapsed();
    // Joined before the first QVERIFY, which returns from the function when it fails: destroying a
    // std::thread that is still joinable ends the whole program.
    stopper.join();
    QVERIFY(result.cancelled);
    // 300 ms until the stop plus the one second it may take to have its effect.
    QVERIFY2(took < 1300, qPrintable(QString::number(took)));
    QCOMPARE(recorder.steps, QList<CheckStep>());
}

void TestAccountCheck::hostForms_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    // The one message of a refused account, or empty when the login works.
    QTest::addColumn<QString>("refused");

    QTest::newRow("[::1], FTP") << "ftp ipv6"
                                << "[::1]"
                                << ""
                                << "";
    QTest::newRow("[::1], SFTP") << "sftp ipv6"
                                 << "[::1]"
                                 << ""
                                 << "";
    QTest::newRow("long form in brackets, FTP") << "ftp ipv6"
                                                << "[0:0:0:0:0:0:0:1]"
                                                << ""
                                                << "";
    QTest::newRow("::1, FTP") << "ftp ipv6"
                              << "::1"
                              << ""
                              << "";
    // A short name is taken for a typing error, and the message says it is the host.
    QTest::newRow("host of 5 characters")
        << ""
        << "127.1"
        << "blogger"
        << "Invalid FTP server: \"127.1\" is no host name or address.";
    QTest::newRow("name in brackets")
        << ""
        << "[ftp.example.org]"
        << "blogger"
        << "Invalid FTP server: \"[ftp.example.org]\" is no host name or address.";
    QTest::newRow("open bracket") << ""
                                  << "[::1"
                                  << "blogger"
                                  << "Invalid FTP server: \"[::1\" is no host name or address.";
    QTest::newRow("empty host") << ""
                                << ""
                                << "blogger"
                                << "Invalid FTP server: \"\" is no host name or address.";
    QTest::newRow("[::1], user of 1 character") << ""
                                                << "[::1]"
                                                << "b"
                                                << "Invalid FTP user account!";
}

// A host in any form that names an address logs in, by the account check and by the
// publishing commands' connection alike; a host that names no server is refused, before any
// traffic, with a message about the host.
void TestAccountCheck::hostForms() {
    QFETCH(QString, kind);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, refused);

    std::unique_ptr<AnyServer> server;
    Configuration config;
    if (!kind.isEmpty()) {
        server = std::make_unique<AnyServer>(kind, m_home->path());
        if (!server->unavailable().isEmpty())
            QSKIP(qPrintable(server->unavailable()));
        server->trustHostKey(m_home->path());
        server->configure(config);
    } else {
        config.port = 2121;
    }
    config.host = host;
    if (!user.isEmpty())
        config.user = user;

    // Test, with the host as typed.
    SiteAccount account = Publish::siteAccount(config);
    account.host = host;
    Publish::CheckClients clients(10000);
    StepRecorder recorder;
    Publish::checkAccount(clients, account, QStringLiteral("blog"), recorder);
    QVERIFY(recorder.questions.isEmpty());
    QVERIFY(!recorder.lines().isEmpty());
    if (refused.isEmpty())
        QVERIFY2(recorder.lines().first().startsWith(
                     QStringLiteral("passed: Logged in as %1 to the folder ").arg(config.user)),
                 qPrintable(recorder.lines().first()));
    else
        QCOMPARE(recorder.lines(), QStringList{QStringLiteral("failed: ") + refused});

    // A publishing command's connection.
    AppState state;
    state.config = config;
    SiteShell shell;
    shell.client.setReadTimeout(10000);
    const bool connected = Publish::connectToSite(state, shell, shell.session);
    QCOMPARE(connected, refused.isEmpty());
    QCOMPARE(shell.messages, refused.isEmpty() ? QStringList() : QStringList{refused});
    Publish::disconnectFromSite(shell, shell.session);
}

void TestAccountCheck::candidates() {
    using Candidate = Publish::DetectCandidate;
    // Port 0 stands for no typed port and gives each protocol its usual one. The order matters:
    // detectProtocol() is expected to report the first way that logs in, so plain FTP has to stay
    // last.
    QCOMPARE(Publish::detectCandidates(0), (QList<Candidate>{{SiteProtocol::Sftp, 22},
                                                             {SiteProtocol::Ftps, 21},
                                                             {SiteProtocol::FtpsImplicit, 990},
                                                             {SiteProtocol::Ftp, 21}}));
    // A typed port is used for all four protocols in the same order, with no return to the usual
    // ports.
    QCOMPARE(Publish::detectCandidates(2121), (QList<Candidate>{{SiteProtocol::Sftp, 2121},
                                                                {SiteProtocol::Ftps, 2121},
                                                                {SiteProtocol::FtpsImplicit, 2121},
                                                                {SiteProtocol::Ftp, 2121}}));
}

// The failures column follows from the order of the candidates: SFTP is found after 0 failures,
// explicit TLS after 1, implicit TLS after 2 and plain FTP after 3. When nothing is found the
// number is 5, the four ways and the closing line that says no protocol logs in.
void TestAccountCheck::detect_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<bool>>("answers");
    // The protocol found, or -1 for none.
    QTest::addColumn<int>("found");
    // The questions, each by a piece of its text.
    QTest::addColumn<QStringList>("asked");
    // How many ways failed before the one found (or all of them).
    QTest::addColumn<int>("failures");

    // A server that speaks one protocol only: the more secure ways fail first, each in its way
    // (a server that greets in another protocol, or waits for the client to speak first).
    QTest::newRow("paramiko: SFTP")
        << "sftp password"
        << "" << QList<bool>{true} << int(SiteProtocol::Sftp) << QStringList{"host key"} << 0;
    QTest::newRow("sshd: SFTP") << "sftp key"
                                << "" << QList<bool>{true} << int(SiteProtocol::Sftp)
                                << QStringList{"host key"} << 0;
    QTest::newRow("vsftpd: explicit TLS")
        << "ftps"
        << "" << QList<bool>() << int(SiteProtocol::Ftps) << QStringList() << 1;
    QTest::newRow("vsftpd: implicit TLS")
        << "ftps implicit"
        << "" << QList<bool>() << int(SiteProtocol::FtpsImplicit) << QStringList() << 2;
    QTest::newRow("vsftpd self-signed: trusted")
        << "ftps self-signed"
        << "" << QList<bool>{true} << int(SiteProtocol::Ftps)
        << QStringList{"Trust this certificate"} << 1;
    // Plain FTP only with the user's consent, as it sends the password readable.
    QTest::newRow("pyftpdlib: plain FTP, agreed")
        << "ftp"
        << "" << QList<bool>{true} << int(SiteProtocol::Ftp)
        << QStringList{"Plain FTP sends your password readable"} << 3;
    QTest::newRow("vsftpd: plain FTP, agreed")
        << "vsftpd ftp"
        << "" << QList<bool>{true} << int(SiteProtocol::Ftp)
        << QStringList{"Plain FTP sends your password readable"} << 3;
    QTest::newRow("pyftpdlib: plain FTP, declined")
        << "ftp"
        << "" << QList<bool>{false} << -1 << QStringList{"Plain FTP sends your password readable"}
        << 5;
    // A secure server that refuses the password: plain FTP is not even offered.
    QTest::newRow("paramiko: wrong password")
        << "sftp password"
        << "wrong" << QList<bool>{true} << -1 << QStringList{"host key"} << 5;
    // A declined certificate ends in no further question: neither the implicit TLS attempt nor
    // plain FTP asks anything, as the single entry in the asked column shows.
    QTest::newRow("vsftpd: declined certificate")
        << "ftps self-signed"
        << "" << QList<bool>{false} << -1 << QStringList{"Trust this certificate"} << 5;
}

// The most secure way that logs in, with the port typed; the steps before it say why the others
// did not work.
void TestAccountCheck::detect() {
    QFETCH(QString, kind);
    QFETCH(QString, password);
    QFETCH(QList<bool>, answers);
    QFETCH(int, found);
    QFETCH(QStringList, asked);
    QFETCH(int, failures);

    AnyServer server(kind, m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    SiteAccount account = AccountOf(server);
    // Detect starts from whatever the protocol choice says.
    account.protocol = SiteProtocol::Ftp;
    // An empty password column keeps the server's real password.
    if (!password.isEmpty())
        account.password = password;

    // Short waits: a server that waits for the client to speak first costs that much.
    Publish::CheckClients clients(1500);
    StepRecorder recorder;
    recorder.answers = answers;
    // The server's port is passed as if the user had typed it, so all four protocols are tried
    // against the one server that is running.
    const Publish::DetectResult result = Publish::detectProtocol(
        clients, account, Publish::detectCandidates(server.port()), recorder);

    // Comes first because the loop below reads questions.at(i) for each expected entry: a failed
    // comparison returns here, before an index could lie outside the list.
    QCOMPARE(recorder.questions.size(), asked.size());
    for (int i = 0; i < asked.size(); ++i)
        QVERIFY2(recorder.questions.at(i).contains(asked.at(i)),
                 qPrintable(recorder.questions.at(i)));
    const QStringList lines = recorder.lines();
    int failed = 0;
    for (const QString& line : lines)
        failed += line.startsWith(QStringLiteral("failed: ")) ? 1 : 0;
    QCOMPARE(failed, failures);
    // The failure count has just been compared, so the list of lines is not empty and last() may
    // be called.
    if (found < 0) {
        QVERIFY(!result.found);
        QCOMPARE(lines.last(),
                 QStringLiteral("failed: No protocol logs in on %1 with this user and password.")
                     .arg(account.host));
        // Of the rows that find nothing, the pyftpdlib one is the declined plain FTP. It is also
        // the one whose command log can show that no PASS was sent.
        if (kind == QLatin1String("ftp")) {
            // Declined: the password never went out.
            for (const QString& command : server.pyftpdlib()->commands())
                QVERIFY2(!command.startsWith(QStringLiteral("PASS")), qPrintable(command));
        }
        // result.found is empty here, and the checks below read through it.
        return;
    }
    QVERIFY(result.found);
    QCOMPARE(int(result.found->protocol), found);
    QCOMPARE(result.found->port, server.port());
    QCOMPARE(lines.last(), QStringLiteral("passed: %1 on port %2: logged in as %3.")
                               .arg(Publish::protocolName(SiteProtocol(found)))
                               .arg(server.port())
                               .arg(account.user));
    // The row with the declined certificate has already returned above, so the kind of server
    // alone decides here whether a certificate must have come back.
    QCOMPARE(result.trustedCertificate.isEmpty(), kind != QLatin1String("ftps self-signed"));
}

void TestAccountCheck::detectAnswersAtOnce_data() {
    QTest::addColumn<QString>("kind");
    // The SFTP step's outcome.
    QTest::addColumn<QString>("sftpStep");
    // The last step, plain FTP's.
    QTest::addColumn<QString>("ftpStep");
    // The questions asked.
    QTest::addColumn<int>("questions");

    // An FTP server greets at once: the SFTP step needs no time-out to know it.
    QTest::newRow("FTP server on its port")
        << "ftp"
        << "failed: SFTP (SSH) on port %1: The server answers with FTP, not with SSH: 220 Morvane "
           "test "
           "server ready."
        << "failed: FTP on port %1: not tried, as it would send the password readable." << 1;
    // sshd with one login under way and MaxStartups 1 closes the next connection at once: a
    // secure server, busy, so plain FTP is not offered.
    QTest::newRow("busy sshd")
        << "sftp key, one login at a time"
        << "failed: SFTP (SSH) on port %1: The server is busy: it closed the connection before its "
           "SSH greeting, as sshd does while too many logins are under way."
        << "failed: FTP on port %1: not tried, as the server speaks an encrypted protocol." << 0;
}

// Detect with a long time-out ends quickly where the server has answered already, and a busy
// secure server keeps plain FTP out.
void TestAccountCheck::detectAnswersAtOnce() {
    QFETCH(QString, kind);
    QFETCH(QString, sftpStep);
    QFETCH(QString, ftpStep);
    QFETCH(int, questions);

    AnyServer server(kind, m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    SiteAccount account = AccountOf(server);
    account.protocol = SiteProtocol::Ftp;
    // A login under way: a connection that has not said a word yet.
    TcpSocket pending;
    if (server.isSftp()) {
        pending = TcpSocket::connectToHost(account.host, server.port(), 5000, {});
        // sshd's greeting: the login has started.
        pollfd greeting{pending.fd(), POLLIN, 0};
        QCOMPARE(::poll(&greeting, 1, 5000), 1);
    }

    Publish::CheckClients clients(8000);
    StepRecorder recorder;
    recorder.answers = {false};
    QElapsedTimer timer;
    timer.start();
    const Publish::DetectResult result = Publish::detectProtocol(
        clients, account, Publish::detectCandidates(server.port()), recorder);
    const qint64 took = timer.elapsed();

    QVERIFY(!result.found);
    const QStringList lines = recorder.lines();
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines.first(), sftpStep.arg(server.port()));
    QCOMPARE(lines.at(lines.size() - 2), ftpStep.arg(server.port()));
    QCOMPARE(recorder.questions.size(), questions);
    // No step waited out its time-out.
    QVERIFY2(took < 6000, qPrintable(QString::number(took)));
}

namespace {

const QString kPassphrase = QStringLiteral("Kf-pass-7q");

// ssh-agent on a socket of its own, with one key added; stopped with the test.
class TestAgent {
public:
    TestAgent(const QString& folder, const QString& key, const QString& passphrase) {
        m_socket = folder + QStringLiteral("/agent.sock");
        m_agent.start(QStringLiteral("ssh-agent"),
                      {QStringLiteral("-D"), QStringLiteral("-a"), m_socket});
        for (int i = 0; i < 100 && !QFileInfo::exists(m_socket); ++i)
            QThread::msleep(50);
        // ssh-add takes the passphrase from an askpass program.
        const QString askpass = folder + QStringLiteral("/askpass");
        QFile script(askpass);
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write("#!/bin/sh\necho '" + passphrase.toUtf8() + "'\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QProcess add;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SSH_AUTH_SOCK"), m_socket);
        environment.insert(QStringLiteral("SSH_ASKPASS"), askpass);
        environment.insert(QStringLiteral("SSH_ASKPASS_REQUIRE"), QStringLiteral("force"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        add.setProcessEnvironment(environment);
        add.start(QStringLiteral("ssh-add"), {key});
        m_ready = add.waitForFinished(10000) && add.exitCode() == 0;
    }
    ~TestAgent() {
        m_agent.terminate();
        m_agent.waitForFinished(5000);
    }
    bool ready() const { return m_ready; }
    QString socket() const { return m_socket; }

private:
    QProcess m_agent;
    QString m_socket;
    bool m_ready = false;
};

} // namespace

void TestAccountCheck::keyFileLogin_data() {
    // "settings": the key file is named in the settings; "ssh config": by IdentityFile of
    // ~/.ssh/config for the host; "agent": named in the settings, and held by an agent.
    QTest::addColumn<QString>("named");
    // The answers to the passphrase questions, in turn (Cancel when used up).
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("asked");

    QTest::newRow("settings, passphrase given")
        << "settings" << QStringList{kPassphrase} << true << 1;
    QTest::newRow("settings, wrong passphrase first")
        << "settings" << QStringList{"not-it", kPassphrase} << true << 2;
    QTest::newRow("settings, cancelled") << "settings" << QStringList() << false << 1;
    QTest::newRow("ssh config, passphrase given")
        << "ssh config" << QStringList{kPassphrase} << true << 1;
    QTest::newRow("agent, nothing asked") << "agent" << QStringList() << true << 0;
}

// A keys-only sshd that knows one protected ed25519 key, no default key and (but in the agent
// row) no agent: the passphrase is asked through the window, Cancel ends quietly, and the
// passphrase never reaches the connection log or any text shown.
void TestAccountCheck::keyFileLogin() {
    QFETCH(QString, named);
    QFETCH(QStringList, answers);
    QFETCH(bool, connected);
    QFETCH(int, asked);

    AnyServer server(QStringLiteral("sftp key"), m_home->path());
    if (!server.unavailable().isEmpty())
        QSKIP(qPrintable(server.unavailable()));
    server.trustHostKey(m_home->path());
    const QString home = m_home->path();
    // The default key goes: only the protected one logs in.
    QFile::remove(home + QStringLiteral("/.ssh/id_ed25519"));
    QFile::remove(home + QStringLiteral("/.ssh/id_ed25519.pub"));
    QDir().mkpath(home + QStringLiteral("/keys"));
    const QString key = home + QStringLiteral("/keys/blog key");
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                  QStringLiteral("-N"), kPassphrase, QStringLiteral("-f"), key});
    QVERIFY(keygen.waitForFinished(30000) && keygen.exitCode() == 0);
    // Only the private key: libssh must open it to know its public half.
    QFile authorized(server.sshd()->authorizedKeysPath());
    QVERIFY(authorized.open(QIODevice::WriteOnly | QIODevice::Truncate));
    authorized.write(SshTestKeys::ReadFile(key + QStringLiteral(".pub")));
    authorized.close();
    QFile::remove(key + QStringLiteral(".pub"));

    Configuration config;
    server.configure(config);
    config.password.clear();
    std::unique_ptr<TestAgent> agent;
    if (named == QLatin1String("ssh config")) {
        QFile sshConfig(home + QStringLiteral("/.ssh/config"));
        QVERIFY(sshConfig.open(QIODevice::WriteOnly));
        sshConfig.write("Host other.example\n    IdentityFile ~/keys/other\n"
                        "Host 127.0.0.* !127.0.0.2\n    IdentityFile \"~/keys/blog key\"\n");
    } else {
        config.keyFile = QStringLiteral("~/keys/blog key");
    }
    if (named == QLatin1String("agent")) {
        agent = std::make_unique<TestAgent>(home, key, kPassphrase);
        QVERIFY(agent->ready());
        qputenv("SSH_AUTH_SOCK", QFile::encodeName(agent->socket()));
    }

    AppState state;
    state.config = config;
    SiteShell shell;
    shell.client.setReadTimeout(10000);
    shell.passwordAnswers = answers;
    bool result = false;
    QString log;
    {
        const LogCapture capture;
        result = Publish::connectToSite(state, shell, shell.session);
        Publish::disconnectFromSite(shell, shell.session);
        log = LogCapture::text();
    }
    QVERIFY2(result == connected,
             qPrintable(shell.messages.join(u'|') + QStringLiteral("\n") + log));
    QCOMPARE(shell.passwordReasons.size(), asked);
    if (asked > 0)
        QVERIFY2(
            shell.passwordReasons.first().contains(QStringLiteral("is protected by a passphrase")),
            qPrintable(shell.passwordReasons.first()));
    if (asked > 1)
        QVERIFY2(shell.passwordReasons.at(1).contains(QStringLiteral("is wrong")),
                 qPrintable(shell.passwordReasons.at(1)));
    QCOMPARE(shell.messages, QStringList());
    QVERIFY(log.contains(QStringLiteral("publickey")));

    // Test asks the same way, and Cancel ends it.
    state.keyPassphrase.clear();
    Publish::CheckClients clients(10000);
    StepRecorder recorder;
    recorder.passphrases = answers;
    const Publish::AccountCheckResult checked = Publish::checkAccount(
        clients, Publish::siteAccount(config), QStringLiteral("blog"), recorder);
    QCOMPARE(recorder.passphraseReasons.size(), asked);
    QCOMPARE(checked.cancelled, !connected);
    if (connected)
        QVERIFY2(recorder.lines().value(0).startsWith(QStringLiteral("passed: Logged in as ")),
                 qPrintable(recorder.lines().join(u'\n')));
    // The next row's init() empties it as well.
    qputenv("SSH_AUTH_SOCK", "");
    const QString seen =
        (shell.statuses + shell.messages + shell.questions + shell.passwordReasons).join(u'\n');
    QVERIFY(!log.contains(kPassphrase));
    QVERIFY(!seen.contains(kPassphrase));
}

// Runs without a GUI application, so no display is needed. The .moc file has to be included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAccountCheck)
#include "tst_accountcheck.moc"
