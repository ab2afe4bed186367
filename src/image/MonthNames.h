#pragma once

#include <QLocale>
#include <QString>

// Short month names for the post's date and the picture's name. The locale is QLocale(): the
// user's locale settings, as the program never sets another default (tests do, to pin theirs).
namespace MonthNames {

// The locale's short name of the month (1..12) without a trailing ".": Qt's German and French
// names carry one ("Dez.", "sept."), which the date's own dots would double.
QString abbreviation(int month, const QLocale& locale = QLocale());

// The abbreviation as a file name can hold it on every FTP server and in an address: when it
// still holds anything but the letters A to Z and a to z ("März", "févr", "1月"), the English one.
QString fileNameAbbreviation(int month, const QLocale& locale = QLocale());

} // namespace MonthNames
