#pragma once

#include <QString>

// Whether host is an IPv4 or IPv6 address in numeric form ("192.0.2.7", "::1", or an IPv6
// address in brackets, "[::1]"), which is used as it is rather than looked up as a name.
bool isNumericAddress(const QString& host);

// host without the brackets around an IPv6 address ("[::1]" gives "::1"); anything else as it is.
QString bareHost(const QString& host);

// Whether host can name a server at all: a name of at least 6 characters (anything shorter is
// taken for a typing error), or an address in numeric form, however short ("::1", "[::1]").
bool isPlausibleHost(const QString& host);

// Why no connection is tried with host and user, or an empty text when both can name an account:
// a host that names no server is told as such, a user name shorter than 2 characters as an
// invalid account.
QString accountProblem(const QString& host, const QString& user);
