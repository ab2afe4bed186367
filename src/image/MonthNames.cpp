#include "image/MonthNames.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace MonthNames {

namespace {

// Calls take(name) for every form in which the locale writes the month's name.
template <typename Take> void forEachName(const QLocale& locale, int month, Take take) {
    for (const QLocale::FormatType format : {QLocale::LongFormat, QLocale::ShortFormat}) {
        for (const QString& name :
             {locale.monthName(month, format), locale.standaloneMonthName(month, format)}) {
            if (name.isEmpty())
                continue;
            take(name);
            if (name.endsWith(QLatin1Char('.')) && name.size() > 1)
                take(name.chopped(1));
        }
    }
}

int monthIn(const QString& name, const QLocale& locale) {
    for (int month = 1; month <= 12; ++month) {
        bool named = false;
        forEachName(locale, month, [&](const QString& form) { named = named || form == name; });
        if (named)
            return month;
    }
    return 0;
}

// Every name of every locale and the month it stands for; a name that locales give different
// months goes to the month most of them give it (the earlier month on a tie). Built once, on the
// first name that neither the given locale nor C knows.
const QHash<QString, int>& namesOfAllLocales() {
    static const QHash<QString, int> table = [] {
        QHash<QString, std::array<int, 12>> votes;
        const QList<QLocale> locales = QLocale::matchingLocales(
            QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        for (const QLocale& locale : locales) {
            for (int month = 1; month <= 12; ++month) {
                // A locale counts once for each of its names, however many forms agree.
                QStringList names;
                forEachName(locale, month, [&](const QString& name) {
                    if (!names.contains(name))
                        names.append(name);
                });
                for (const QString& name : std::as_const(names)) {
                    auto it = votes.find(name);
                    if (it == votes.end())
                        it = votes.insert(name, std::array<int, 12>{});
                    ++(*it)[month - 1];
                }
            }
        }
        QHash<QString, int> months;
        months.reserve(votes.size());
        for (auto it = votes.cbegin(); it != votes.cend(); ++it)
            months.insert(it.key(),
                          int(std::max_element(it->begin(), it->end()) - it->begin()) + 1);
        return months;
    }();
    return table;
}

} // namespace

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

int monthOfName(const QString& name, const QLocale& locale) {
    if (name.isEmpty())
        return 0;
    if (const int month = monthIn(name, locale))
        return month;
    if (const int month = monthIn(name, QLocale::c()))
        return month;
    return namesOfAllLocales().value(name, 0);
}

} // namespace MonthNames
