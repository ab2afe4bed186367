/*
 * Tells numeric addresses from names by letting inet_pton() parse the text, so nothing is looked
 * up on the network. bareHost() strips brackets first, the two predicates build on it, and
 * accountProblem() turns a refusal into a translated message.
 */
#include "core/HostName.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

bool isIpv6Address(const QString& host) {
    const QByteArray bytes = host.toLatin1();
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET6, bytes.constData(), address) == 1;
}

} // namespace

QString bareHost(const QString& host) {
    if (host.size() > 2 && host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        QString inner = host.mid(1, host.size() - 2);
        if (isIpv6Address(inner))
            return inner;
    }
    return host;
}

bool isNumericAddress(const QString& host) {
    const QString bare = bareHost(host);
    const QByteArray bytes = bare.toLatin1();
    // Sized for IPv6, which also leaves room for the 4 bytes of an IPv4 address.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, bytes.constData(), address) == 1 || isIpv6Address(bare);
}

bool isPlausibleHost(const QString& host) {
    return isNumericAddress(host) || (host.size() >= 6 && !host.startsWith(QLatin1Char('[')));
}

QString accountProblem(const QString& host, const QString& user) {
    if (!isPlausibleHost(host))
        return QCoreApplication::translate("HostName",
                                           "Invalid FTP server: \"%1\" is no host name or address.")
            .arg(host);
    if (user.length() < 2)
        return QCoreApplication::translate("HostName", "Invalid FTP user account!");
    return QString();
}
