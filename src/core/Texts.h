#pragma once

#include <QString>

// Fixed texts and addresses of the program.
namespace Texts {
inline const QString WindowCaption = QStringLiteral("Morvane 1.a");
inline const QString AppTitle = QStringLiteral("Morvane1a");
inline const QString VersionText = QStringLiteral("Version 1.a - Morvane - 22.09.2014");

QString startPublicUrl();
QString creditUrl();
QString helpUrl();
QString scriptUrl();
QString adScriptUrl();
QString counterImageUrl();

// "Picture Width: 200px" and "Picture Quality:  30%" for slider positions.
QString widthText(int position);
QString qualityText(int position);
// The width in pixels of a width step (1..8); 0 outside the range.
int widthOfStep(int position);
} // namespace Texts
