#include "ui/PicturePanel.h"

#include "core/AppState.h"
#include "core/CommandError.h"
#include "core/CommandLock.h"
#include "core/Shell.h"
#include "image/PictureDrop.h"
#include "image/PictureFormats.h"
#include "ui/Accessibility.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QUrl>

#include <memory>

PicturePanel::PicturePanel(AppState& state, Shell& shell, QWidget* parent)
    : QFrame(parent), m_state(state), m_shell(shell) {
    setObjectName(QStringLiteral("picturePanel"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAcceptDrops(true);
    // Keyboard users reach the panel with Tab and choose a picture with Return or Space.
    setFocusPolicy(Qt::StrongFocus);
    // Announced as a button that names its picture: its interface must be the one Qt hands out
    // from the first event on (the name set below is one).
    Accessibility::install();

    // pictureLabel has no input of its own: clicks and drops land on the panel.
    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    pictureLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    pictureLabel->setAlignment(Qt::AlignCenter);
    pictureLabel->installEventFilter(this);
    pictureLabel->hide();
    nameAfterPicture(QString());
}

void PicturePanel::nameAfterPicture(const QString& path) {
    // A screen reader announces the panel as a button with this name; setting it tells the
    // reader of the change.
    setAccessibleName(hasPicture() && !path.isEmpty()
                          ? tr("Picture: %1").arg(QFileInfo(path).fileName())
                          : tr("Picture: none"));
}

bool PicturePanel::hasPicture() const {
    return !m_picture.isNull() && m_picture.width() > 0;
}

void PicturePanel::setCommandRules(std::function<bool()> allowed, JobRunner run) {
    m_allowed = std::move(allowed);
    m_run = std::move(run);
}

bool PicturePanel::pictureMayChange() const {
    return m_allowed ? m_allowed() : !m_state.commandRunning;
}

bool PicturePanel::runHere(const std::function<void()>& work, const std::function<void()>& then) {
    const CommandLock lock(m_state, m_shell);
    if (!lock.acquired())
        return false;
    // Nothing else lets this thread's events through meanwhile: the wait cursor shows now.
    m_shell.letEventsThrough();
    work();
    then();
    m_shell.letEventsThrough();
    return true;
}

void PicturePanel::handleDrop(const QStringList& files) {
    // A drop changes the picture that SAVE LOCAL and UPLOAD POST work on, so it waits for no
    // command and no command runs while it is read.
    if (!pictureMayChange())
        return;
    // What goes wrong is told in a box that opens without waiting: the drop ends meanwhile.
    const auto tell = [this](const QString& text) {
        m_shell.openDialog(DialogRequest{DialogRequest::Kind::Message, text},
                           [](const DialogAnswer&) {});
    };
    if (files.isEmpty())
        return;

    // What the reading gives, handed from the job to its continuation: the reading touches
    // nothing of the window or the state, which the window's thread goes on using meanwhile.
    struct Reading {
        PictureDrop::TakenPicture taken;
        QString error;
    };
    auto reading = std::make_shared<Reading>();
    const QString blogDir = m_state.blogDir;
    const auto work = [reading, blogDir, dropped = files] {
        if (dropped.size() > 1) {
            reading->error = PictureFormats::onlyOneFileText();
            return;
        }
        try {
            reading->taken = PictureDrop::readDroppedFile(blogDir, dropped.first());
        } catch (const CommandError& error) {
            reading->error = error.message();
        } catch (const std::exception& error) {
            reading->error = QString::fromLocal8Bit(error.what());
        }
    };
    const auto then = [this, reading, tell, source = files.first()] {
        QApplication::restoreOverrideCursor();
        if (!reading->error.isEmpty()) {
            tell(reading->error);
            return;
        }
        takePicture(reading->taken, source);
        emit pictureTaken();
    };
    // Over the whole application, so that the edit fields show it too.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool started = m_run ? m_run(work, then) : runHere(work, then);
    if (!started)
        QApplication::restoreOverrideCursor();
}

void PicturePanel::choosePicture() {
    // The same rule as for drops: no picture changes while a command runs.
    if (!pictureMayChange())
        return;
    // Opened without waiting: the window's thread goes on with its events meanwhile.
    auto* dialog = new QFileDialog(this, tr("Choose Picture"), m_chooseFolder);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilters(
        {tr("Pictures (*.jpg *.jpeg *.png *.gif *.bmp *.tif *.tiff *.ico *.heic *.heif "
            "*.webp *.avif *.JPG *.JPEG *.PNG *.GIF *.BMP *.TIF *.TIFF *.ICO *.HEIC "
            "*.HEIF *.WEBP *.AVIF)"),
         tr("All Files (*)")});
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return;
        const QString file = dialog->selectedFiles().constFirst();
        m_chooseFolder = QFileInfo(file).absolutePath();
        // Checked and taken exactly as a dropped file, under the same rule.
        handleDrop({file});
    });
    dialog->open();
}

void PicturePanel::showPictureFile(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    m_picture = reader.read();
    showPicture();
    nameAfterPicture(path);
    update();
}

void PicturePanel::takePictureFile(const QString& path) {
    takePicture(PictureDrop::readDroppedFile(m_state.blogDir, path));
}

void PicturePanel::takePicture(const PictureDrop::TakenPicture& taken, const QString& sourcePath) {
    m_state.displayPicturePath = taken.displayPath;
    m_picture = taken.picture;
    showPicture();
    nameAfterPicture(sourcePath.isEmpty() ? taken.displayPath : sourcePath);
    update();
}

void PicturePanel::clearPicture() {
    m_picture = QImage();
    showPicture();
    nameAfterPicture(QString());
    update();
}

void PicturePanel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        choosePicture();
        return;
    }
    QFrame::keyPressEvent(event);
}

void PicturePanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        choosePicture();
        return;
    }
    QFrame::mouseDoubleClickEvent(event);
}

void PicturePanel::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void PicturePanel::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

QStringList PicturePanel::localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    return files;
}

void PicturePanel::showPicture() {
    if (!hasPicture() || pictureLabel->width() <= 0 || pictureLabel->height() <= 0) {
        pictureLabel->clear();
        pictureLabel->setVisible(hasPicture());
        return;
    }
    pictureLabel->setPixmap(QPixmap::fromImage(
        m_picture.scaled(pictureLabel->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    pictureLabel->show();
}

void PicturePanel::dragEnterEvent(QDragEnterEvent* event) {
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PicturePanel::dragMoveEvent(QDragMoveEvent* event) {
    if (localFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void PicturePanel::dropEvent(QDropEvent* event) {
    const QStringList files = localFiles(event->mimeData());
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Handled once the drop has finished, so the file manager is not kept waiting while a
    // large picture is read or a message box is open.
    QMetaObject::invokeMethod(
        this, [this, files] { handleDrop(files); }, Qt::QueuedConnection);
}

bool PicturePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pictureLabel && event->type() == QEvent::Resize)
        showPicture();
    return QFrame::eventFilter(watched, event);
}

void PicturePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The picture control fills the panel inside its bevel.
    pictureLabel->setGeometry(contentsRect().adjusted(2, 2, -2, -2));
}

void PicturePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && hasPicture())
        emit pictureClicked();
    QFrame::mousePressEvent(event);
}

void PicturePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (hasPicture())
        emit pictureReleased();
    QFrame::mouseReleaseEvent(event);
}

void PicturePanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    if (hasFocus()) {
        // A frame in the highlight colour inside the bevel, so keyboard users see where they
        // are; the style's own focus frame shows only after a Tab, not after a click.
        painter.save();
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.drawRect(contentsRect().adjusted(1, 1, -2, -2));
        painter.restore();
    }
    if (hasPicture())
        return;
    painter.drawText(contentsRect(), Qt::AlignCenter, tr("Drag Image Here"));
}
