// The SFTP messages as the connection log and the error messages show them: a request by its
// name and the path it is about (never a handle or data, which are the server's bytes or the
// file's), a reply by its name, a status with its code and the server's words (escaped, and
// withheld where they repeat the password), and every type without a name of its own, in either
// direction, by its number.

#include "net/ServerText.h"
#include "net/SftpMessageText.h"
#include "net/SftpMessages.h"

#include <QtTest>

using namespace SftpMessages;

namespace {

QByteArray pathBody(const QByteArray& path) {
    Writer body;
    body.string(path).u32(0);
    return body.bytes();
}

QByteArray statusBody(std::uint32_t code, const QByteArray& message) {
    Writer body;
    body.u32(code).string(message).string(QByteArrayLiteral("en"));
    return body.bytes();
}

ServerTextFilter afterPassword(const QString& password) {
    ServerTextFilter filter;
    filter.setPassword(password);
    filter.passwordSent();
    return filter;
}

} // namespace

class SftpTextsTest : public QObject {
    Q_OBJECT

private slots:
    void requestText_data();
    void requestText();
    void replyText_data();
    void replyText();
    void statusText_data();
    void statusText();
};

void SftpTextsTest::requestText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QByteArray path = pathBody("/blog/index.html");
    QTest::newRow("open") << int(FxpOpen) << path << "OPEN /blog/index.html";
    QTest::newRow("opendir") << int(FxpOpendir) << pathBody("/blog") << "OPENDIR /blog";
    QTest::newRow("remove") << int(FxpRemove) << path << "REMOVE /blog/index.html";
    QTest::newRow("mkdir") << int(FxpMkdir) << pathBody("/blog/css") << "MKDIR /blog/css";
    QTest::newRow("realpath") << int(FxpRealpath) << pathBody(".") << "REALPATH .";
    QTest::newRow("stat") << int(FxpStat) << path << "STAT /blog/index.html";
    QTest::newRow("rename: the source") << int(FxpRename) << path << "RENAME /blog/index.html";
    QTest::newRow("extended: its name") << int(FxpExtended) << pathBody("posix-rename@openssh.com")
                                        << "EXTENDED posix-rename@openssh.com";
    QTest::newRow("a path cut short shows empty")
        << int(FxpStat) << QByteArray("\0\0\0\x09/bl", 7) << "STAT ";
    // A handle is the server's bytes: the log names the request only.
    QTest::newRow("close: no handle") << int(FxpClose) << pathBody("\x1b[2Jhandle") << "CLOSE";
    QTest::newRow("readdir: no handle") << int(FxpReaddir) << pathBody("h1") << "READDIR";
    // Reads and writes carry a handle and data: only their number shows.
    QTest::newRow("write") << int(FxpWrite) << pathBody("h1") << "request 6";
    QTest::newRow("read") << int(FxpRead) << pathBody("h1") << "request 5";
    QTest::newRow("fstat") << int(FxpFstat) << pathBody("h1") << "request 8";
    // Reply types are no request names.
    QTest::newRow("a reply's type") << int(FxpHandle) << path << "request 102";
    QTest::newRow("status's type") << int(FxpStatus) << path << "request 101";
}

void SftpTextsTest::requestText() {
    QFETCH(int, type);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(SftpMessages::requestText(std::uint8_t(type), body), expected);
}

void SftpTextsTest::replyText_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("handle") << int(FxpHandle) << pathBody("h1") << "HANDLE";
    QTest::newRow("name") << int(FxpName) << QByteArray() << "NAME";
    QTest::newRow("attrs") << int(FxpAttrs) << QByteArray() << "ATTRS";
    QTest::newRow("extended reply") << int(FxpExtendedReply) << QByteArray() << "EXTENDED REPLY";
    QTest::newRow("data: its number") << int(FxpData) << pathBody("bytes") << "reply 103";
    QTest::newRow("status") << int(FxpStatus) << statusBody(2, " No such file ")
                            << "STATUS 2 No such file";
    QTest::newRow("status without words") << int(FxpStatus) << statusBody(1, "") << "STATUS 1 ";
    QTest::newRow("status cut short") << int(FxpStatus) << QByteArray("\0\0", 2) << "STATUS 0 ";
    QTest::newRow("status: control characters escaped")
        << int(FxpStatus) << statusBody(4, "bad\x1b[31m") << "STATUS 4 bad\\x1b[31m";
    QTest::newRow("status: the password withheld")
        << int(FxpStatus) << statusBody(3, "wrong s3cret-pw")
        << QStringLiteral("STATUS 3 ") + ServerTextFilter::withheldLine();
    // Request types are no reply names: a server that answers with one shows its number.
    QTest::newRow("a request's type") << int(FxpOpen) << pathBody("/x") << "reply 3";
    QTest::newRow("extended's type") << int(FxpExtended) << QByteArray() << "reply 200";
}

void SftpTextsTest::replyText() {
    QFETCH(int, type);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(SftpMessages::replyText(std::uint8_t(type), body, afterPassword("s3cret-pw")),
             expected);
}

void SftpTextsTest::statusText_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("expected");

    QTest::newRow("the server's words first")
        << 2 << QByteArray(" gone\n") << QStringLiteral("gone");
    QTest::newRow("no such file") << 2 << QByteArray() << "No such file or directory";
    QTest::newRow("permission") << 3 << QByteArray("  ") << "Permission denied";
    QTest::newRow("unsupported") << 8 << QByteArray() << "Operation not supported by the server";
    QTest::newRow("other codes") << 4 << QByteArray() << "The server reported failure 4";
    QTest::newRow("the password withheld")
        << 4 << QByteArray("s3cret-pw") << ServerTextFilter::withheldLine();
}

void SftpTextsTest::statusText() {
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    QFETCH(QString, expected);
    QCOMPARE(SftpMessages::statusText(std::uint32_t(code), message, afterPassword("s3cret-pw")),
             expected);
}

QTEST_GUILESS_MAIN(SftpTextsTest)
#include "tst_sftp_texts.moc"
