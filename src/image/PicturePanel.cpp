/*
 * Runs a panel that takes a dropped picture file, shows it scaled and reports mouse clicks on it.
 * A drop is queued to HandleDrop, which has PictureDrop load the file into m_picture and calls
 * ShowPicture to fit it into Image1. Resizing the panel resizes Image1, and eventFilter answers
 * that by calling ShowPicture again. While m_picture is empty, the mouse signals stay silent and
 * paintEvent draws a hint.
 */
#include "image/PicturePanel.h"

#include "app/CommandError.h"
#include "app/Shell.h"
#include "image/PictureDrop.h"
#include "image/PictureFormats.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

PicturePanel::PicturePanel(AppState& state, Shell& shell, QWidget* parent)
    : QFrame(parent), m_state(state), m_shell(shell) {
    setObjectName(QStringLiteral("Panel_back"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAcceptDrops(true);

    // Image1 has no input of its own: clicks and drops land on the panel.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    Image1->hide();
}

bool PicturePanel::HasPicture() const {
    return !m_picture.isNull() && m_picture.width() > 0;
}

void PicturePanel::HandleDrop(const QStringList& files) {
    // Loading errors are caught below and shown as messages, so the calls after the try block
    // still run and take the wait cursor back.
    m_shell.SetWaitCursor(true);
    m_shell.ProcessMessages();
    try {
        if (files.size() > 1) {
            m_shell.Message(PictureFormats::OnlyOneFileText);
        } else if (!files.isEmpty()) {
            // m_picture is assigned only when the load returns, so a refused file leaves the
            // earlier picture on show.
            m_picture = PictureDrop::TakeDroppedFile(m_state, files.first());
            ShowPicture();
            m_shell.ProcessMessages();
        }
    } catch (const CommandError& error) {
        m_shell.Message(error.message());
    } catch (const std::exception& error) {
        m_shell.Message(QString::fromLocal8Bit(error.what()));
    }
    m_shell.ProcessMessages();
    m_shell.SetWaitCursor(false);
    m_shell.ProcessMessages();
}

// URLs that are not local files are skipped; an empty result makes the drag and drop handlers
// ignore the event.
QStringList PicturePanel::LocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

void PicturePanel::ShowPicture() {
    // With a picture but no area yet, Image1 is made visible without a pixmap; the resize that
    // gives it an area leads back here through eventFilter.
    if (!HasPicture() || Image1->width() <= 0 || Image1->height() <= 0) {
        Image1->clear();
        Image1->setVisible(HasPicture());
        return;
    }
    // Scaled from m_picture each time and not from the last pixmap, so repeated resizing loses no
    // detail. A 720 x 360 picture in a 300 x 300 label becomes 300 x 150.
    Image1->setPixmap(QPixmap::fromImage(
        m_picture.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    Image1->show();
}

void PicturePanel::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PicturePanel::dragMoveEvent(QDragMoveEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PicturePanel::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Handled once the drop has finished, so the file manager is not kept waiting while a
    // large picture is read or a message box is open.
    QMetaObject::invokeMethod(
        this, [this, files] { HandleDrop(files); }, Qt::QueuedConnection);
}

bool PicturePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::Resize)
        ShowPicture();
    // The event is only observed: the base class does not filter it out, so Image1 still handles
    // its own resize.
    return QFrame::eventFilter(watched, event);
}

void PicturePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The picture control fills the panel inside its bevel.
    Image1->setGeometry(contentsRect().adjusted(2, 2, -2, -2));
}

void PicturePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && HasPicture())
        emit Image1Click();
    QFrame::mousePressEvent(event);
}

void PicturePanel::mouseReleaseEvent(QMouseEvent* event) {
    // Unlike the press, the release is reported for whichever button was let go.
    if (HasPicture())
        emit Image1MouseUp();
    QFrame::mouseReleaseEvent(event);
}

void PicturePanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (HasPicture())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, QStringLiteral("Drag Image Here"));
}
