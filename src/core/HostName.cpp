/*
 * Lets inet_pton parse the text as IPv4, then as IPv6, and exempts what parses from the length
 * rule.
 */
#include "core/HostName.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool isNumericAddress(const QString& host) {
    const QByteArray bytes = host.toLatin1();
    // Sized for IPv6, so the shorter IPv4 result fits too.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, bytes.constData(), address) == 1 ||
           inet_pton(AF_INET6, bytes.constData(), address) == 1;
}

bool isPlausibleHost(const QString& host) {
    return host.size() >= 6 || isNumericAddress(host);
}
