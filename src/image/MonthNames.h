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

// The month (1..12) that a name stands for, or 0 when no locale names a month so. A post file
// may come from a desktop under any locale, so every locale Qt knows is asked: full and short
// names, in a date and standing alone, each with or without its trailing "."; letter case
// counts. Where locales disagree the given locale's names win, then C's, then the name that most
// other locales give that month.
int monthOfName(const QString& name, const QLocale& locale = QLocale());

} // namespace MonthNames
