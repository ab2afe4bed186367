/*
 * Builds the program's web addresses and slider captions afresh on each call, taking host names
 * from BuildSettings so that only paths and queries are fixed here.
 */
#include "app/Texts.h"

#include "BuildSettings.h"

namespace Texts {

QString StartPublicUrl() {
    return QStringLiteral("http://%1/?id=927").arg(QLatin1String(BuildSettings::RedirectHost));
}

QString CreditUrl() {
    return QStringLiteral("http://%1?id=924").arg(QLatin1String(BuildSettings::RedirectHost));
}

QString HelpUrl() {
    return QStringLiteral("http://%1?id=918&r=Morvane.v19")
        .arg(QLatin1String(BuildSettings::RedirectHost));
}

// Code and images that every page loads travel over HTTPS only.
QString ScriptUrl() {
    return QStringLiteral("https://%1/morvane.js").arg(QLatin1String(BuildSettings::ScriptHost));
}

QString AdScriptUrl() {
    return QStringLiteral("https://%1/pagead/show_ads.js")
        .arg(QLatin1String(BuildSettings::AdHost));
}

QString CounterImageUrl() {
    return QStringLiteral("https://%1/morvane/morvanefoot.php")
        .arg(QLatin1String(BuildSettings::CounterHost));
}

// Positions count from 1, so 1 gives 100 and 6 gives 400; anything outside 1 to 8 gives 0, which
// WidthLabel shows as "0px".
int WidthOfStep(int position) {
    static const int widths[] = {100, 150, 200, 250, 300, 400, 500, 600};
    // The 8 is the table's length: a width added to the table stays unreachable until this bound
    // rises too.
    if (position < 1 || position > 8)
        return 0;
    return widths[position - 1];
}

QString WidthLabel(int position) {
    return QStringLiteral("Picture Width: %1px").arg(WidthOfStep(position));
}

// Each step is ten percent; the field width of 3 pads 30 with one leading space.
QString QualityLabel(int position) {
    // Always four characters: " 30%", "100%".
    return QStringLiteral("Picture Quality: %1%").arg(position * 10, 3);
}

} // namespace Texts
