#include "net/SftpKeyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace SftpKeyFiles {

namespace {

// Whether host matches one pattern of a Host line ("*" and "?" as wildcards).
bool hostMatches(const QString& host, const QString& pattern) {
    const QRegularExpression expression(
        QRegularExpression::wildcardToRegularExpression(
            pattern, QRegularExpression::UnanchoredWildcardConversion),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(host);
    return match.hasMatch() && match.capturedStart() == 0 && match.capturedLength() == host.size();
}

} // namespace

QString expandedKeyPath(const QString& path, const SiteAccount& account) {
    const QString home = QDir::homePath();
    QString text = path;
    if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/")))
        text = home + text.mid(1);
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || i + 1 == text.size()) {
            result.append(text.at(i));
            continue;
        }
        const QChar token = text.at(++i);
        if (token == QLatin1Char('d'))
            result.append(home);
        else if (token == QLatin1Char('h'))
            result.append(account.host);
        else if (token == QLatin1Char('r'))
            result.append(account.user);
        else if (token == QLatin1Char('u'))
            result.append(qEnvironmentVariable("USER"));
        else if (token == QLatin1Char('%'))
            result.append(QLatin1Char('%'));
        else
            result.append(QLatin1Char('%')).append(token);
    }
    if (!result.startsWith(QLatin1Char('/')))
        result = home + QStringLiteral("/.ssh/") + result;
    return result;
}

QStringList configuredIdentityFiles(const SiteAccount& account) {
    QFile file(QDir::homePath() + QStringLiteral("/.ssh/config"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    bool applies = true;
    static const QRegularExpression separator(QStringLiteral("[\\s=]+"));
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        QStringList words = line.split(separator, Qt::SkipEmptyParts);
        const QString keyword = words.takeFirst().toLower();
        if (keyword == QLatin1String("host")) {
            bool matched = false;
            bool negated = false;
            for (const QString& pattern : words) {
                if (pattern.startsWith(QLatin1Char('!'))) {
                    if (hostMatches(account.host, pattern.mid(1)))
                        negated = true;
                } else if (hostMatches(account.host, pattern)) {
                    matched = true;
                }
            }
            applies = matched && !negated;
        } else if (keyword == QLatin1String("match")) {
            applies = false;
        } else if (applies && keyword == QLatin1String("identityfile") && !words.isEmpty()) {
            QString path = words.join(QLatin1Char(' '));
            if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) &&
                path.endsWith(QLatin1Char('"')))
                path = path.mid(1, path.size() - 2);
            if (path.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0)
                files.append(expandedKeyPath(path, account));
        }
    }
    return files;
}

QStringList loginKeyFiles(const SiteAccount& account) {
    if (!account.keyFile.isEmpty())
        return {expandedKeyPath(account.keyFile, account)};
    return configuredIdentityFiles(account);
}

bool keyFileIsProtected(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.read(qint64{64} * 1024);
    if (text.contains("ENCRYPTED"))
        return true;
    const qsizetype begin = text.indexOf("-----BEGIN OPENSSH PRIVATE KEY-----");
    if (begin < 0)
        return false;
    const qsizetype start = text.indexOf('\n', begin) + 1;
    const qsizetype end = text.indexOf("-----END", start);
    if (start <= 0 || end < 0)
        return false;
    const QByteArray bytes =
        QByteArray::fromBase64(text.mid(start, end - start).replace("\n", "").replace("\r", ""));
    static const QByteArray magic("openssh-key-v1", 15);
    if (!bytes.startsWith(magic) || bytes.size() < magic.size() + 4)
        return false;
    const qsizetype at = magic.size();
    const quint32 length = (quint32(quint8(bytes[at])) << 24) |
                           (quint32(quint8(bytes[at + 1])) << 16) |
                           (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    return bytes.mid(at + 4, qsizetype(length)) != "none";
}

QStringList keyFilesInOrder(const QStringList& keyFiles) {
    QStringList candidates;
    const QString sshDir = QDir::homePath() + QStringLiteral("/.ssh/");
    for (const QString& path : keyFiles + QStringList{sshDir + QStringLiteral("id_ed25519"),
                                                      sshDir + QStringLiteral("id_ecdsa"),
                                                      sshDir + QStringLiteral("id_rsa")}) {
        if (candidates.contains(path) || !QFileInfo(path).isFile())
            continue;
        if (QFileInfo::exists(path + QStringLiteral("-cert.pub")))
            return {};
        candidates.append(path);
    }
    return candidates;
}

} // namespace SftpKeyFiles
