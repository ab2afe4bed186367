#include "image/PicturePanel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

PicturePanel::PicturePanel(AppState& state, Shell& shell, QWidget* parent)
    : QFrame(parent), m_state(state), m_shell(shell) {
    setObjectName(QStringLiteral("Panel_back"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);

    // Image1 has no input of its own: clicks and drops land on the panel.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->hide();
}

bool PicturePanel::HasPicture() const {
    return !m_picture.isNull() && m_picture.width() > 0;
}

void PicturePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && HasPicture())
        emit Image1Click();
    QFrame::mousePressEvent(event);
}

void PicturePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (HasPicture())
        emit Image1MouseUp();
    QFrame::mouseReleaseEvent(event);
}

void PicturePanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    if (!HasPicture()) {
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Drag Image Here"));
        return;
    }
    // Fitted into the panel with its aspect ratio kept, centred, enlarged when small.
    const QSize fitted = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - fitted.width()) / 2,
                       area.y() + (area.height() - fitted.height()) / 2, fitted.width(),
                       fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}
