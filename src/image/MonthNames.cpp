/*
 * Derives short month names from QLocale, falling back to the C locale's when a file name needs
 * plain letters.
 */
#include "image/MonthNames.h"

#include <algorithm>

namespace MonthNames {

QString abbreviation(int month, const QLocale& locale) {
    QString name = locale.monthName(month, QLocale::ShortFormat);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name;
}

QString fileNameAbbreviation(int month, const QLocale& locale) {
    const QString name = abbreviation(month, locale);
    // std::all_of is true for an empty range, so an empty name is ruled out separately.
    const bool plainLetters = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    });
    return plainLetters ? name : abbreviation(month, QLocale::c());
}

} // namespace MonthNames
