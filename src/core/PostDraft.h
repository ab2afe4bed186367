#pragma once

#include <QDate>
#include <QString>

// Which alignment button of the post editor is selected. None: the configuration reader can leave
// all three cleared.
enum class Alignment { None, Left, NoImage, Right };

// The alignment as the configuration and the editor name it: "left", "right" or "none"; empty for
// None.
inline QString alignmentName(Alignment alignment) {
    switch (alignment) {
    case Alignment::Left:
        return QStringLiteral("left");
    case Alignment::Right:
        return QStringLiteral("right");
    case Alignment::NoImage:
        return QStringLiteral("none");
    case Alignment::None:
        break;
    }
    return QString();
}

// The post editor's content, taken from the window's controls when a command starts.
// Line breaks in headline and article are "\n", one for each line break the user typed.
struct PostDraft {
    QDate date;
    QString headline;
    QString article;
    Alignment alignment = Alignment::NoImage;
    // What the picture shows, for readers who cannot see it: the picture element's alt text.
    // Optional; one line.
    QString pictureDescription;
    int widthStep = 3;
    int qualityStep = 3;
    bool hasPicture = false;
};
