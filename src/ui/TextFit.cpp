#include "ui/TextFit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace TextFit {

QString shownText(const QString& caption) {
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown.append(caption.at(i));
    }
    return shown;
}

int lacking(const QAbstractButton* button) {
    // A check box or radio button is as wide as it needs when it is as wide as its size hint.
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button))
        return std::max(0, button->sizeHint().width() - button->width());
    // A push button's hint is never below a least width; the caption counts, with the margin
    // that the style keeps on either side of it.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle* style = button->style();
    const int room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button).width() -
                     style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    return std::max(0, button->fontMetrics().horizontalAdvance(shownText(button->text())) - room);
}

int lacking(const QGroupBox* box) {
    return std::max(0, box->fontMetrics().horizontalAdvance(shownText(box->title())) -
                           box->contentsRect().width());
}

int widen(QAbstractButton* button) {
    const int lack = lacking(button);
    if (lack > 0)
        button->resize(button->width() + lack, button->height());
    return lack;
}

} // namespace TextFit
