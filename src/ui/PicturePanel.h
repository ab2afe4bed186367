#pragma once

#include "image/PictureDrop.h"

#include <QFrame>
#include <QImage>
#include <QStringList>

#include <functional>

class QLabel;
class QMimeData;
struct AppState;
class Shell;

// The picture panel "picturePanel" with the picture control "pictureLabel" inside it. The panel is
// the one place of the main window that takes dropped files: one picture file from the file manager
// becomes the post's display copy and is shown fitted into pictureLabel, centred, with its aspect
// ratio kept and enlarged when small. While no picture is loaded the panel's caption shows through.
class PicturePanel : public QFrame {
    Q_OBJECT
public:
    PicturePanel(AppState& state, Shell& shell, QWidget* parent = nullptr);

    QLabel* pictureLabel;

    // A picture counts as present when one has been loaded.
    bool hasPicture() const;
    // The picture as loaded for display (at most PictureDrop::DisplayBound).
    const QImage& picture() const { return m_picture; }

    // Runs the reading of a picture as a command: work on a thread of its own, then on this
    // thread once work has ended. Returns at once; false (and nothing run) when no command may
    // start now.
    using JobRunner = std::function<bool(std::function<void()> work, std::function<void()> then)>;
    // The window's rules for a new picture: allowed tells whether a command may start now, and
    // run runs the reading as one. Without them, a picture is taken while no command holds the
    // command lock, and read here and now under it.
    void setCommandRules(std::function<bool()> allowed, JobRunner run);

    // Handles a drop of these local files: wait cursor, one file at most, the display copy,
    // the picture shown, messages for what went wrong, normal cursor again. Under the window's
    // rules the picture is read as a job: the drop returns at once, and the picture shows once
    // the command it runs in has ended.
    void handleDrop(const QStringList& files);

    // Lets the user pick a picture file in a file dialog (Return or Space on the focused panel,
    // or a double click) and takes it as if it had been dropped.
    void choosePicture();

    // Shows a picture file as it is, without taking it as a drop: the picture of a published
    // post loaded into the editor. A file that cannot be read leaves the panel empty.
    void showPictureFile(const QString& path);
    // Takes a picture file as the post's dropped picture, as a drop does but without its lock,
    // cursor and messages: the picture kept with a recovered editor. Throws CommandError when it
    // cannot be taken.
    void takePictureFile(const QString& path);
    // The same with a picture read already (PictureDrop::readDroppedFile()); the panel is named
    // after sourcePath, the file the user dropped or chose, or else after the working copy.
    void takePicture(const PictureDrop::TakenPicture& taken, const QString& sourcePath = {});
    // Empties the panel; its caption shows through again.
    void clearPicture();

signals:
    // A dropped or chosen picture was taken as the post's new picture.
    void pictureTaken();
    void pictureClicked();
    void pictureReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The local files of a drag, from its text/uri-list.
    static QStringList localFiles(const QMimeData* data);
    // Fits the loaded picture into pictureLabel as it is sized now.
    void showPicture();
    // The panel's accessible name: the picture's file name, or that there is none.
    void nameAfterPicture(const QString& path);
    // Whether a new picture may be taken now.
    bool pictureMayChange() const;
    // The rule without a window: the reading runs now, under the command lock.
    bool runHere(const std::function<void()>& work, const std::function<void()>& then);

    AppState& m_state;
    Shell& m_shell;
    QImage m_picture;
    // Where the file dialog opens: the folder of the picture chosen last, the home folder first.
    QString m_chooseFolder;
    std::function<bool()> m_allowed;
    JobRunner m_run;
};
