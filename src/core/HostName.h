#pragma once

#include <QString>

// Whether host is an IPv4 or IPv6 address in numeric form ("192.0.2.7", "::1"), which is used as
// it is rather than looked up as a name.
bool isNumericAddress(const QString& host);

// Whether host can name a server at all: a name of at least 6 characters (anything shorter is
// taken for a typing error), or an address in numeric form, however short ("::1").
bool isPlausibleHost(const QString& host);
