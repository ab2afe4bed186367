#include "net/FtpClient.h"

#include "net/FtpWire.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

// The digest of a server file: HASH (with OPTS HASH to choose the algorithm) or the older XSHA256,
// XSHA1 and XMD5, as the reply to FEAT offered them.

using FtpWire::toWire;

std::vector<FtpClient::DigestOffer>
FtpClient::digestOffers(const std::string& features,
                        std::optional<ContentDigest::Algorithm>& current) {
    std::vector<DigestOffer> offers;
    current.reset();
    // The feature lines of the reply, each after a blank: " HASH SHA-1*;SHA-256;MD5;", " XMD5".
    for (const QString& line : QString::fromUtf8(features.c_str()).split(QLatin1Char('\n'))) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        const QString feature = words.value(0).toUpper();
        if (feature == QLatin1String("HASH")) {
            for (QString name : words.value(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const bool selected = name.endsWith(QLatin1Char('*'));
                if (selected)
                    name.chop(1);
                ContentDigest::Algorithm algorithm{};
                if (!ContentDigest::fromName(name, algorithm))
                    continue;
                offers.push_back({algorithm, DigestCommand::Hash});
                if (selected)
                    current = algorithm;
            }
        } else if (feature == QLatin1String("XSHA256")) {
            offers.push_back({ContentDigest::Algorithm::Sha256, DigestCommand::XSha256});
        } else if (feature == QLatin1String("XSHA1")) {
            offers.push_back({ContentDigest::Algorithm::Sha1, DigestCommand::XSha1});
        } else if (feature == QLatin1String("XMD5")) {
            offers.push_back({ContentDigest::Algorithm::Md5, DigestCommand::XMd5});
        }
    }
    // The strongest algorithm first (the enumeration's order), HASH before the older commands.
    std::stable_sort(offers.begin(), offers.end(), [](const DigestOffer& a, const DigestOffer& b) {
        if (a.algorithm != b.algorithm)
            return int(a.algorithm) < int(b.algorithm);
        return int(a.command) < int(b.command);
    });
    return offers;
}

std::optional<RemoteSite::FileDigest> FtpClient::digest(const QString& name) {
    requireConnected();
    const std::string target = toWire(name);
    return naming(SiteText::translate("FtpClient", "Could not ask for the digest of %1").arg(name),
                  [&] { return askDigest(target); });
}

std::optional<RemoteSite::FileDigest> FtpClient::askDigest(const std::string& target) {
    while (!m_digestOffers.empty()) {
        const DigestOffer offer = m_digestOffers.front();
        std::string reply;
        if (offer.command == DigestCommand::Hash && m_hashAlgorithm != offer.algorithm) {
            const std::string algorithm = ContentDigest::name(offer.algorithm).toStdString();
            if (sendCommand("OPTS HASH " + algorithm, reply) / 100 != 2) {
                m_digestOffers.erase(m_digestOffers.begin());
                continue;
            }
            m_hashAlgorithm = offer.algorithm;
        }
        const char* command = "HASH ";
        if (offer.command == DigestCommand::XSha256)
            command = "XSHA256 ";
        else if (offer.command == DigestCommand::XSha1)
            command = "XSHA1 ";
        else if (offer.command == DigestCommand::XMd5)
            command = "XMD5 ";
        const int code = sendCommand(command + target, reply);
        // The server does not know the command after all.
        if (code == 500 || code == 502 || code == 504) {
            m_digestOffers.erase(m_digestOffers.begin());
            continue;
        }
        return digestInReply(offer, code, reply);
    }
    return std::nullopt;
}

std::optional<RemoteSite::FileDigest> FtpClient::digestInReply(const DigestOffer& offer, int code,
                                                               const std::string& reply) {
    // The final line of the reply; a server may say "Computing..." in lines before it.
    const std::size_t lastLine = reply.rfind('\n');
    const QStringList words =
        QString::fromUtf8(reply.substr(lastLine == std::string::npos ? 0 : lastLine + 1).c_str())
            .simplified()
            .split(QLatin1Char(' '));
    const auto isDigest = [](const QString& word, ContentDigest::Algorithm algorithm) {
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
        return word.size() == ContentDigest::hexLength(algorithm) && hex.match(word).hasMatch();
    };
    if (offer.command == DigestCommand::Hash) {
        // "213 SHA-256 0-812 <hex> index.htm": the algorithm used, and the whole file.
        ContentDigest::Algorithm used{};
        if (code != 213 || words.size() < 4 || !ContentDigest::fromName(words.at(1), used) ||
            !words.at(2).startsWith(QLatin1String("0-")) || !isDigest(words.at(3), used))
            return std::nullopt;
        return FileDigest{used, words.at(3).toLower().toLatin1()};
    }
    // "250 <HEX>", with the name after it on some servers.
    if (code / 100 != 2)
        return std::nullopt;
    for (qsizetype i = 1; i < words.size(); ++i)
        if (isDigest(words.at(i), offer.algorithm))
            return FileDigest{offer.algorithm, words.at(i).toLower().toLatin1()};
    return std::nullopt;
}
