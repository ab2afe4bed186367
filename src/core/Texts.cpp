/*
 * Builds the program's web addresses from hosts fixed in BuildSettings, and turns slider positions
 * into translated label texts.
 */
#include "core/Texts.h"

#include "BuildSettings.h"
#include <QCoreApplication>

namespace Texts {

QString startPublicUrl() {
    return QStringLiteral("http://%1/?id=927").arg(QLatin1String(BuildSettings::RedirectHost));
}

QString creditUrl() {
    return QStringLiteral("http://%1?id=924").arg(QLatin1String(BuildSettings::RedirectHost));
}

QString helpUrl() {
    return QStringLiteral("http://%1?id=918&r=Morvane.v19")
        .arg(QLatin1String(BuildSettings::RedirectHost));
}

// Code and images that every page loads travel over HTTPS only.
QString scriptUrl() {
    return QStringLiteral("https://%1/morvane.js").arg(QLatin1String(BuildSettings::ScriptHost));
}

QString adScriptUrl() {
    return QStringLiteral("https://%1/pagead/show_ads.js")
        .arg(QLatin1String(BuildSettings::AdHost));
}

QString counterImageUrl() {
    return QStringLiteral("https://%1/morvane/morvanefoot.php")
        .arg(QLatin1String(BuildSettings::CounterHost));
}

// Positions count from 1 and the table from 0: position 3 reads widths[2], 200 pixels, while 0 and
// 9 give 0. The bound 8 must match the number of entries whenever a width is added or dropped.
int widthOfStep(int position) {
    static const int widths[] = {100, 150, 200, 250, 300, 400, 500, 600};
    if (position < 1 || position > 8)
        return 0;
    return widths[position - 1];
}

// A position outside 1..8 reads as 0px.
QString widthText(int position) {
    return QCoreApplication::translate("Texts", "Picture Width: %1px").arg(widthOfStep(position));
}

// Only %1 is replaced; the percent sign after it has no digit following and stays as text.
QString qualityText(int position) {
    // Always four characters: " 30%", "100%".
    return QCoreApplication::translate("Texts", "Picture Quality: %1%").arg(position * 10, 3);
}

} // namespace Texts
