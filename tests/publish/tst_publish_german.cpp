// UPLOAD POST under the German translation, against a real FTP server on 127.0.0.1: the status
// texts and the message of a failed connection come out German, while the connection log keeps
// its English lines.

#include "LogCapture.h"
#include "PyFtpServer.h"
#include "RecorderShell.h"
#include "TempBlog.h"

#include "app/StartUp.h"
#include "core/CommandError.h"
#include "net/FtpClient.h"
#include "publish/PostUpload.h"
#include "publish/Session.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

class TestPublishGerman : public QObject {
    Q_OBJECT

    QTranslator m_german;

private slots:
    void initTestCase() {
        QVERIFY(m_german.load(QStringLiteral(MORVANE_GERMAN_QM)));
        QVERIFY(QCoreApplication::installTranslator(&m_german));
    }
    void cleanupTestCase() { QCoreApplication::removeTranslator(&m_german); }

    void failedUploadSpeaksGerman_data();
    void failedUploadSpeaksGerman();
    void droppedConnectionIsLoggedInEnglish();
};

void TestPublishGerman::failedUploadSpeaksGerman_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("password");
    // Connect to a port on which nothing listens instead of the server's.
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<QString>("message");
    // A line that the connection log holds, in English.
    QTest::addColumn<QString>("logLine");
    // How long a reply may take: the server pauses after a wrong password.
    QTest::addColumn<int>("readTimeout");

    const QString check = QStringLiteral("FTP-Zugangsdaten prüfen!\n\n");
    QTest::newRow("wrong password")
        << QStringList() << QStringLiteral("not-the-password") << false
        << check + QStringLiteral("Der Server hat die Anmeldung des Benutzers blogger abgelehnt.")
        << QStringLiteral("< 530 ") << 5000;
    QTest::newRow("nothing on the port")
        << QStringList() << PyFtpServer::kPassword << true
        << check + QStringLiteral("Auf Port %1 von 127.0.0.1 antwortet nichts.")
        << QStringLiteral("no connection: Cannot connect to 127.0.0.1: ") << 1000;
    QTest::newRow("server never answers")
        << QStringList{"--silent-from", "USER"} << PyFtpServer::kPassword << false
        << check + QStringLiteral("Der Server hat nicht innerhalb von 1 Sekunde geantwortet.")
        << QStringLiteral("> USER blogger") << 1000;
}

void TestPublishGerman::failedUploadSpeaksGerman() {
    QFETCH(QStringList, faults);
    QFETCH(QString, password);
    QFETCH(bool, closedPort);
    QFETCH(QString, message);
    QFETCH(QString, logLine);
    QFETCH(int, readTimeout);

    PyFtpServer server(faults);
    server.mkdir(QStringLiteral("blog"));
    const int port = closedPort ? PyFtpServer::ClosedPort() : server.port();
    QVERIFY(port > 0);
    if (closedPort)
        message = message.arg(port);

    TempBlog blog;
    RecorderShell shell;
    Publish::Session session;
    StartUp::prepareBlogFolder(blog.state, shell, session);
    Configuration& config = blog.state.config;
    config.host = QStringLiteral("127.0.0.1");
    config.user = PyFtpServer::kUser;
    config.password = password;
    config.directory = QStringLiteral("blog");
    config.port = port;
    config.connections = 1;
    session.ftpClient().setPort(port);
    session.ftpClient().setReadTimeout(readTimeout);
    session.ftpClient().setConnectTimeout(3000);
    shell.statuses.clear();

    PostDraft draft;
    draft.date = QDate(2014, 9, 22);
    draft.headline = QStringLiteral("Sonniger Tag");
    draft.article = QStringLiteral("Zeile eins");
    const LogCapture log;
    try {
        QVERIFY(!Publish::uploadPost(blog.state, shell, session, draft));
    } catch (const CommandError& error) {
        QFAIL(qPrintable(error.message()));
    }

    QCOMPARE(shell.messages, QStringList{message});
    QCOMPARE(shell.statuses.mid(shell.statuses.size() - 5),
             (QStringList{"Verbindung wird hergestellt", "Verbindungsversuch...",
                          "zum Server senden", "Verbindung trennen", "Verbindung getrennt"}));
    const QString lines = LogCapture::text();
    QVERIFY2(lines.contains(logLine), qPrintable(lines));
    // Nothing of the German texts went into the log.
    for (const char* word : {"Verbindung", "Server hat", "antwortet", "Sekunde "})
        QVERIFY2(!lines.contains(QLatin1String(word)), qPrintable(lines));
}

// The server drops the connection in the middle of a STOR: the error names the step and the
// failure in German, the log's "closed:" line says the same in English.
void TestPublishGerman::droppedConnectionIsLoggedInEnglish() {
    PyFtpServer server({QStringLiteral("--drop-on-stor"), QStringLiteral("big.jpg")});
    server.mkdir(QStringLiteral("blog"));
    QTemporaryDir local;
    QFile file(local.filePath(QStringLiteral("big.jpg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8 * 1024 * 1024, 'x'));
    file.close();

    FtpClient ftp;
    ftp.setHost(QStringLiteral("127.0.0.1"));
    ftp.setPort(server.port());
    ftp.setUsername(PyFtpServer::kUser);
    ftp.setPassword(PyFtpServer::kPassword);
    ftp.setReadTimeout(2500);
    const LogCapture log;
    QString message;
    try {
        ftp.connect();
        ftp.changeDir(QStringLiteral("/blog/"));
        ftp.setTransferType(FtpClient::TransferType::Binary);
        ftp.put(file.fileName(), QStringLiteral("big.jpg"));
    } catch (const SiteError& error) {
        message = error.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("big.jpg ließ sich nicht senden: Verbindung")),
             qPrintable(message));
    const QString lines = LogCapture::text();
    QVERIFY2(lines.contains(QStringLiteral(" closed: Connection")), qPrintable(lines));
    QVERIFY2(!lines.contains(QStringLiteral("Verbindung")), qPrintable(lines));
}

QTEST_GUILESS_MAIN(TestPublishGerman)
#include "tst_publish_german.moc"
