#include "PyFtpServer.h"
#include "SftpTestServer.h"
#include "net/ConnectionLog.h"
#include "net/FtpClient.h"
#include "net/ServerText.h"
#include "net/SftpClient.h"
#include "ui/ConnectionLogWindow.h"

#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// What servers say reaches the connection log (file, memory, window) and the error messages as
// plain, one-line text without the password, against pyftpdlib saying it.
namespace {

const QString kEsc = QStringLiteral("\x1b");
const QString kOverride = QStringLiteral("\u202e");
const QString kPopDirection = QStringLiteral("\u202c");
const QString kIsolate = QStringLiteral("\u2066");
const QString kPopIsolate = QStringLiteral("\u2069");
const QString kWithheld = ServerTextFilter::withheldLine();

// The replies of the log, each without its time stamp, connection and duration: "220 ready.".
QStringList Replies(const QStringList& lines) {
    static const QRegularExpression reply(
        QStringLiteral("^\\S+ \\S+ ftp \\S+ < (.*?)(?: \\(\\d+ ms\\))?$"));
    QStringList replies;
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = reply.match(line);
        if (match.hasMatch())
            replies.append(match.captured(1));
    }
    return replies;
}

// Whether text holds the password as a word of its own.
bool HoldsWord(const QString& text, const QString& password) {
    return text.contains(QRegularExpression(QStringLiteral("(?<![A-Za-z0-9])") +
                                            QRegularExpression::escape(password) +
                                            QStringLiteral("(?![A-Za-z0-9])")));
}

mode_t ModeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return status.st_mode & 07777;
}

} // namespace

class TestConnectionLog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serverTextIsEscaped();
    void passwordNeverShown_data();
    void passwordNeverShown();
    void sftpStatusText_data();
    void sftpStatusText();
    void filterRules_data();
    void filterRules();
    void modesFromCreation();

private:
    // Connects to the server and enters blog/; the error message, empty when that worked.
    QString ConnectAndEnter(PyFtpServer& server, const QString& password);

    std::unique_ptr<QTemporaryDir> m_state;
};

void TestConnectionLog::init() {
    m_state = std::make_unique<QTemporaryDir>();
    ConnectionLog::instance().start(m_state->path());
    ConnectionLog::instance().clear();
}

void TestConnectionLog::cleanup() {
    ConnectionLog::instance().stop();
}

QString TestConnectionLog::ConnectAndEnter(PyFtpServer& server, const QString& password) {
    server.mkdir(QStringLiteral("blog"));
    FtpClient client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(server.port());
    client.setUsername(PyFtpServer::kUser);
    client.setPassword(password);
    client.setReadTimeout(10000);
    try {
        client.connect();
        client.changeDir(QStringLiteral("/blog/"));
        client.disconnect();
    } catch (const ConnectFailure& failure) {
        return failure.reason() + QLatin1Char('|') + failure.message();
    } catch (const SiteError& error) {
        return error.message();
    }
    return QString();
}

// A greeting and a reply with a terminal's escape sequences, bare CRs and bidirectional
// overrides: the log file, the lines in memory and the window show each as an escape on one
// line, and so does the error message the reply becomes.
void TestConnectionLog::serverTextIsEscaped() {
    const QString greeting = QStringLiteral("220-") + kEsc + QStringLiteral("[31mred") + kEsc +
                             QStringLiteral("[0m\r\n220-over\rwritten\r\n220 ") + kOverride +
                             QStringLiteral("txt.exe") + kPopDirection + QStringLiteral(" ready");
    const QString refusal = QStringLiteral("550 ") + kEsc + QStringLiteral("]0;title\x07") +
                            QStringLiteral("no ") + kIsolate + QStringLiteral("blog") +
                            kPopIsolate + QStringLiteral("\rfake\tline");
    PyFtpServer server({QStringLiteral("--greeting"), greeting, QStringLiteral("--reply"),
                        QStringLiteral("CWD"), refusal});
    ConnectionLogWindow window;
    window.show();

    const QString message = ConnectAndEnter(server, PyFtpServer::kPassword);
    QCOMPARE(message,
             QStringLiteral("Could not enter the directory /blog/: 550 \\x1b]0;title\\x07no "
                            "\\u2066blog\\u2069\\rfake\\tline"));

    const QStringList lines = ConnectionLog::instance().lines();
    const QStringList replies = Replies(lines);
    QCOMPARE(replies.mid(0, 3), QStringList({"220-\\x1b[31mred\\x1b[0m", "220-over\\rwritten",
                                             "220 \\u202etxt.exe\\u202c ready"}));
    QVERIFY2(replies.contains(QStringLiteral("550 \\x1b]0;title\\x07no \\u2066blog\\u2069\\rfake"
                                             "\\tline")),
             qPrintable(replies.join(QLatin1Char('\n'))));

    // The file: one line per entry, no byte that a terminal or an editor would act on.
    ConnectionLog::instance().stop();
    QFile file(QDir(m_state->path()).filePath(QStringLiteral("connection.log")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written, lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    for (const char byte : written)
        QVERIFY2(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20,
                 qPrintable(QString::number(int(byte))));
    for (const QString& raw : {kOverride, kPopDirection, kIsolate, kPopIsolate})
        QVERIFY(!written.contains(raw.toUtf8()));
    QTRY_COMPARE(window.logView->toPlainText(), lines.join(QLatin1Char('\n')));
}

void TestConnectionLog::passwordNeverShown_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("options");
    // The replies as the log shows them, from the greeting to the end.
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QString>("message");

    const QString greeting = QStringLiteral("220 Morvane test server ready.");
    const QStringList loggedIn = {"230 Login successful.", "211-Features supported:"};

    // pyftpdlib's own replies hold "ok" and "s" as words and letters; they stay as they are.
    QTest::newRow("two letters, the server's own words")
        << "ok" << QStringList()
        << QStringList{greeting, "331 Username ok, send password."} + loggedIn << QString();
    QTest::newRow("one letter, the server's own words")
        << "s" << QStringList()
        << QStringList{greeting, "331 Username ok, send password."} + loggedIn << QString();
    QTest::newRow("a word of the greeting, before the password went")
        << "ready" << QStringList()
        << QStringList{greeting, "331 Username ok, send password."} + loggedIn << QString();

    // Echoes: the line is withheld, in the log and in the message.
    const QStringList echoNoCode = {"--reply", "PASS", "You said {arg}"};
    QTest::newRow("long, echoed without a code")
        << "Pw-s3cret-9x" << echoNoCode << QStringList{greeting, "331 Username ok, send password."}
        << "Unexpected reply from 127.0.0.1: " + kWithheld;
    QTest::newRow("two letters, echoed without a code")
        << "ok" << echoNoCode << QStringList{greeting, "331 Username ok, send password."}
        << "Unexpected reply from 127.0.0.1: " + kWithheld;
    const QStringList echo530 = {"--reply", "PASS", "530 Login incorrect for {arg}."};
    QTest::newRow("long, echoed in a 530")
        << "Pw-s3cret-9x" << echo530
        << QStringList{greeting, "331 Username ok, send password.", kWithheld}
        << "The server refused the login of user blogger.|" + kWithheld;
    QTest::newRow("one letter, echoed in a 530")
        << "s" << echo530 << QStringList{greeting, "331 Username ok, send password.", kWithheld}
        << "The server refused the login of user blogger.|" + kWithheld;
    const QStringList echoMultiLine = {"--reply", "PASS",
                                       "230-Welcome.\r\n230-You said '{arg}'\r\n230 Logged in."};
    QTest::newRow("long, echoed in a multi-line 230")
        << "Pw-s3cret-9x" << echoMultiLine
        << QStringList{greeting,         "331 Username ok, send password.",
                       "230-Welcome.",   kWithheld,
                       "230 Logged in.", "211-Features supported:"}
        << QString();
    QTest::newRow("two letters, echoed in a multi-line 230")
        << "ok" << echoMultiLine << QStringList{greeting,         "331 Username ok, send password.",
                                                "230-Welcome.",   kWithheld,
                                                "230 Logged in.", "211-Features supported:"}
        << QString();
    // A greeting that names the password cannot be an echo; an echo in a later reply is.
    QTest::newRow("long, in a greeting and echoed in a reply")
        << "Pw-s3cret-9x"
        << QStringList{"--greeting", "220 Hello Pw-s3cret-9x", "--reply", "CWD",
                       "550 Pw-s3cret-9x is not a folder"}
        << QStringList{"220 Hello Pw-s3cret-9x", "331 Username ok, send password."} + loggedIn
        << "Could not enter the directory /blog/: " + kWithheld;
}

// With a one-letter, a two-letter and a long password: the server's own replies show whole,
// an echo of the password is withheld with its whole line in the log, the window and the error
// message, and nothing marks where the password stood.
void TestConnectionLog::passwordNeverShown() {
    QFETCH(QString, password);
    QFETCH(QStringList, options);
    QFETCH(QStringList, replies);
    QFETCH(QString, message);

    PyFtpServer server(QStringList{QStringLiteral("--password"), password} + options);
    ConnectionLogWindow window;
    window.show();
    QCOMPARE(ConnectAndEnter(server, password), message);

    const QStringList lines = ConnectionLog::instance().lines();
    const QStringList logged = Replies(lines);
    QCOMPARE(logged.mid(0, replies.size()), replies);
    const QString all = lines.join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QStringLiteral("****")) ||
                 all.count(QStringLiteral("****")) == all.count(QStringLiteral("> PASS ****")),
             qPrintable(all));
    // After the password went, no line holds it as a word.
    const qsizetype sent = all.indexOf(QStringLiteral("> PASS ****"));
    QVERIFY(sent > 0);
    QVERIFY2(!HoldsWord(all.mid(sent), password), qPrintable(all));
    QVERIFY(!HoldsWord(message, password) || message.isEmpty());
    QTRY_COMPARE(window.logView->toPlainText(), all);
}

void TestConnectionLog::sftpStatusText_data() {
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QString>("shown");
    QTest::newRow("control characters") << "No\x1b[31m \u202eway\rhere"
                                        << "No\\x1b[31m \\u202eway\\rhere";
    QTest::newRow("the password repeated") << "No file for blogger with {password}" << kWithheld;
}

// A server that checks the login and serves the files in one may word its refusals as it likes:
// the SFTP status text reaches the log and the error message escaped, and a repeat of the
// password is withheld.
void TestConnectionLog::sftpStatusText() {
    QFETCH(QString, statusText);
    QFETCH(QString, shown);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    SftpTestServer server({QStringLiteral("--status-text"), statusText});
    SftpClient client;
    client.setAccount(server.account());
    client.setTimeout(10000);
    client.connect();
    QString message;
    try {
        client.remove(QStringLiteral("missing.htm"));
    } catch (const SiteError& error) {
        message = error.message();
    }
    client.disconnect();
    QCOMPARE(message, QStringLiteral("Could not delete missing.htm: ") + shown);
    const QString all = ConnectionLog::instance().lines().join(QLatin1Char('\n'));
    QVERIFY2(all.contains(QStringLiteral("< STATUS 2 ") + shown), qPrintable(all));
    QVERIFY(!all.contains(SftpTestServer::kPassword));
}

void TestConnectionLog::filterRules_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("not sent yet") << "ok" << false << "331 Username ok, send password."
                                  << "331 Username ok, send password.";
    QTest::newRow("a word of its own") << "ok" << true << "230 ok" << kWithheld;
    QTest::newRow("inside longer words") << "s" << true << "230 Login successful."
                                         << "230 Login successful.";
    QTest::newRow("in quotes") << "s" << true << "530 Not 's'." << kWithheld;
    QTest::newRow("after a piece of a longer word")
        << "ab" << true << "500 abc, then ab." << kWithheld;
    QTest::newRow("edges that are no letters") << "-x-" << true << "500 a-x-b" << kWithheld;
    QTest::newRow("a reply code") << "230" << true << "230 Logged in." << kWithheld;
    QTest::newRow("other lines stay")
        << "Pw-s3cret-9x" << true << "230-Hi\n230-You said Pw-s3cret-9x\r\n230 Go \x1b[1m"
        << "230-Hi\n" + kWithheld + "\n230 Go \\x1b[1m";
    QTest::newRow("no password") << "" << true << "230 Go\x7f\u0085\u200b\u2028\U000e0001"
                                 << "230 Go\\x7f\\x85\\u200b\\u2028\\U000e0001";
    QTest::newRow("letters of other scripts stay") << "" << true << "230 Grüße, Ωμέγα, 日本"
                                                   << "230 Grüße, Ωμέγα, 日本";
}

// The rule on its own, with the cases no server above shows.
void TestConnectionLog::filterRules() {
    QFETCH(QString, password);
    QFETCH(bool, sent);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ServerTextFilter filter;
    filter.setPassword(password);
    if (sent)
        filter.passwordSent();
    QCOMPARE(filter.text(text), shown);
    filter.reset();
    QVERIFY(!filter.text(text).contains(kWithheld) || !sent);
}

// With a umask that takes nothing away, the state folder (and the folders above it that were
// missing) are made 0700 and the log file 0600, also after a rotation.
void TestConnectionLog::modesFromCreation() {
    ConnectionLog::instance().stop();
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/state/morvane");
    const mode_t previous = ::umask(0);
    ConnectionLog::instance().start(folder);
    ::umask(previous);
    QCOMPARE(ModeOf(base.path() + QStringLiteral("/state")), mode_t(0700));
    QCOMPARE(ModeOf(folder), mode_t(0700));
    QCOMPARE(ModeOf(folder + QStringLiteral("/connection.log")), mode_t(0600));

    ::umask(0);
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 1100; ++i)
        qCInfo(lcConnection).noquote() << i << line;
    ::umask(previous);
    QVERIFY(QFile::exists(folder + QStringLiteral("/connection.log.1")));
    QCOMPARE(ModeOf(folder + QStringLiteral("/connection.log")), mode_t(0600));

    // A folder that is there already keeps its mode; an existing file becomes private.
    ConnectionLog::instance().stop();
    const QString shared = base.path() + QStringLiteral("/shared");
    QVERIFY(QDir().mkdir(shared));
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
    QFile old(shared + QStringLiteral("/connection.log"));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(::chmod(QFile::encodeName(old.fileName()).constData(), 0644) == 0);
    ConnectionLog::instance().start(shared);
    QCOMPARE(ModeOf(shared), mode_t(0755));
    QCOMPARE(ModeOf(old.fileName()), mode_t(0600));
}

QTEST_MAIN(TestConnectionLog)
#include "tst_connection_log.moc"
