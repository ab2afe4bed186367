// The picture panel on Qt's offscreen platform: real drag and drop events with file URLs, routed
// by the window as the platform routes them, and what the panel then shows.

#include "ModalWait.h"
#include "PhonePictures.h"
#include "PictureSamples.h"
#include "RecorderShell.h"
#include "TempBlog.h"

#include "image/PictureFormats.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QImageWriter>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QtTest>
#include <memory>

namespace {

QByteArray Encoded(const QImage& image, const char* format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        qFatal("cannot encode %s", format);
    return buffer.data();
}

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

// A recorder that also keeps every change of the application's wait cursor that the window
// could paint: the state at each time events are let through, when it differs from the last.
class CursorShell : public RecorderShell {
public:
    QList<bool> cursorChanges;
    void letEventsThrough() override {
        const QCursor* cursor = QApplication::overrideCursor();
        const bool wait = cursor && cursor->shape() == Qt::WaitCursor;
        if (cursorChanges.isEmpty() || cursorChanges.constLast() != wait)
            cursorChanges.append(wait);
        RecorderShell::letEventsThrough();
    }
};

// Offers the URLs to `widget`'s window at `at` (in widget coordinates) as a file manager does,
// and drops them when the window accepts. Returns whether the drag was accepted.
bool DragAndDrop(QWidget* widget, QPoint at, const QList<QUrl>& urls, bool drop = true) {
    QWindow* window = widget->window()->windowHandle();
    const QPoint point = widget->mapTo(widget->window(), at);
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    const bool accepted = enter.isAccepted();
    if (!accepted || !drop) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return accepted;
    }
    QDropEvent dropped(point, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                       Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
    // The panel handles the files once the drop itself has finished.
    QCoreApplication::processEvents();
    return accepted;
}

// Where `colour` lies in a rendering of the widget.
QRect AreaOf(QWidget* widget, QColor colour) {
    const QImage shot = widget->grab().toImage();
    QRect area;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.green() - colour.green()) < 8 &&
                qAbs(pixel.blue() - colour.blue()) < 8)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

} // namespace

class TestPicturePanel : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempBlog> m_blog;
    std::unique_ptr<QTemporaryDir> m_source; // the "file manager's" folder
    std::unique_ptr<CursorShell> m_shell;
    std::unique_ptr<PicturePanel> m_panel;

    QUrl Offer(const QString& name, const QByteArray& bytes) {
        QFile file(m_source->filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }
    QPoint Middle() const { return m_panel->rect().center(); }

private slots:
    void init() {
        m_blog = std::make_unique<TempBlog>();
        m_source = std::make_unique<QTemporaryDir>();
        m_shell = std::make_unique<CursorShell>();
        m_panel = std::make_unique<PicturePanel>(m_blog->state, *m_shell);
        m_panel->resize(185, 163);
        m_panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
    }
    void cleanup() {
        m_panel.reset();
        m_shell.reset();
        m_source.reset();
        m_blog.reset();
    }

    void dropOneFile_data();
    void dropOneFile();
    void dropOfALargePictureIsShownSmaller();
    void phonePicturesAreShownUpright_data();
    void phonePicturesAreShownUpright();
    void dropTwoFilesChangesNothing();
    void dropTextFileKeepsThePicture();
    void refusedFirstDropLeavesNothing();
    void dropTheDisplayCopyItself();
    void pictureIsFittedAndCentred_data();
    void pictureIsFittedAndCentred();
    void onlyFileUrlsAreTaken();
    void onlyThePanelOfTheWindowTakesDrops();
    void keyboardChoosesAPicture_data();
    void keyboardChoosesAPicture();
};

void TestPicturePanel::dropOneFile_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("displayCopy");
    const QImage picture = PictureSamples::Blocks(96, 64);
    QTest::newRow("holiday.PNG") << "holiday.PNG" << Encoded(picture, "png") << "Display.PNG";
    QTemporaryDir folder;
    const QString interlaced = folder.filePath(QStringLiteral("interlaced.png"));
    QVERIFY(PictureSamples::WritePng(interlaced, picture, true));
    QFile interlacedFile(interlaced);
    QVERIFY(interlacedFile.open(QIODevice::ReadOnly));
    QTest::newRow("interlaced.png")
        << "interlaced.png" << interlacedFile.readAll() << "Display.png";
    QTest::newRow("photo.jpg") << "photo.jpg" << Encoded(picture, "jpg") << "Display.jpg";
    QTest::newRow("a.b.jpeg, last dot") << "a.b.jpeg" << Encoded(picture, "jpg") << "Display.jpeg";
    QTest::newRow("scan.tif") << "scan.tif" << Encoded(picture, "tiff") << "Display.tif";
    QTest::newRow("anim.gif") << "anim.gif" << PictureSamples::Gif(picture) << "Display.gif";
    QTest::newRow("icon.ico") << "icon.ico" << Encoded(picture, "ico") << "Display.ico";
    QTest::newRow("old.bmp") << "old.bmp" << Encoded(picture, "bmp") << "Display.bmp";
}

// One picture file: the display copy in the blog folder, the picture shown, the normal cursor.
void TestPicturePanel::dropOneFile() {
    QFETCH(QString, dropped);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, displayCopy);

    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {Offer(dropped, bytes)}));
    QCOMPARE(m_shell->messages, QStringList());
    QCOMPARE(m_blog->state.displayPicturePath, m_blog->path(displayCopy));
    QVERIFY(m_panel->hasPicture());
    QCOMPARE(m_panel->picture().size(), QSize(96, 64));
    QCOMPARE(m_shell->cursorChanges, (QList<bool>{true, false}));
    QVERIFY(m_shell->eventsLetThrough >= 2);

    // The picture keeps its format, so the copy keeps the bytes as dropped: nothing is decoded
    // at full size and encoded again.
    QCOMPARE(m_blog->read(displayCopy), bytes);
    QCOMPARE(QDir(m_blog->state.blogDir).entryList(QDir::Files), QStringList{displayCopy});
}

// A picture larger than the panel could ever show is decoded at a size the panel can take; the
// display copy is the dropped file, byte for byte.
void TestPicturePanel::dropOfALargePictureIsShownSmaller() {
    const QColor colour(30, 160, 90);
    const QByteArray bytes = Encoded(Filled(4000, 1000, colour), "png");
    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {Offer("wide.png", bytes)}));
    QCOMPARE(m_shell->messages, QStringList());
    QCOMPARE(m_panel->picture().size(), QSize(720, 180));
    QCOMPARE(m_panel->picture().pixelColor(360, 90), colour);
    QCOMPARE(m_blog->read(QStringLiteral("Display.png")), bytes);
}

// A phone's picture stored on its side, and one as HEIC (the format phones hand out), are shown
// upright in the panel, and the display copy keeps the dropped bytes.
void TestPicturePanel::phonePicturesAreShownUpright_data() {
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("displayCopy");
    QTest::newRow("JPEG with Exif orientation 6") << "phone.JPG"
                                                  << "Display.JPG";
    QTest::newRow("HEIC") << "phone.HEIC"
                          << "Display.HEIC";
}

void TestPicturePanel::phonePicturesAreShownUpright() {
    using namespace PhonePictures;
    QFETCH(QString, dropped);
    QFETCH(QString, displayCopy);
    QTemporaryDir work;
    const QString scene = work.filePath(QStringLiteral("scene.png"));
    QVERIFY(Scene(400, 300).save(scene));
    const QString made = work.filePath(dropped);
    if (dropped.endsWith(QLatin1String(".JPG"))) {
        QVERIFY(Ran(Run(Convert(), {scene, QStringLiteral("-rotate"), QStringLiteral("270"),
                                    QStringLiteral("-quality"), QStringLiteral("95"),
                                    QStringLiteral("jpg:") + made})));
        QVERIFY(Ran(Run(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-n"),
                                                     QStringLiteral("-overwrite_original"),
                                                     QStringLiteral("-Orientation=6"), made})));
    } else {
        QVERIFY(Ran(Run(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("90"),
                                                     scene, QStringLiteral("-o"), made})));
    }
    QFile file(made);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {Offer(dropped, bytes)}));
    QCOMPARE(m_shell->messages, QStringList());
    QVERIFY(m_panel->hasPicture());
    QCOMPARE(m_panel->picture().size(), QSize(400, 300));
    const QList<QRgb> corners = Corners(m_panel->picture());
    const QList<QRgb> expected{TopLeft, TopRight, BottomLeft, BottomRight};
    for (int i = 0; i < 4; ++i)
        QVERIFY2(Near(corners[i], expected[i], 24), qPrintable(Hex(corners[i])));
    // The label shows it the same way round: wider than tall.
    const QPixmap shown = m_panel->pictureLabel->pixmap();
    QVERIFY(shown.width() > shown.height());
    QCOMPARE(m_blog->read(displayCopy), bytes);
}

// More than one file: a message, and nothing changes.
void TestPicturePanel::dropTwoFilesChangesNothing() {
    const QImage picture = PictureSamples::Blocks(40, 30);
    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {Offer("first.png", Encoded(picture, "png"))}));
    const QImage shown = m_panel->picture();
    const QString path = m_blog->state.displayPicturePath;
    m_shell->cursorChanges.clear();

    QVERIFY(DragAndDrop(m_panel.get(), Middle(),
                        {Offer("a.jpg", Encoded(Filled(10, 10, Qt::red), "jpg")),
                         Offer("b.jpg", Encoded(Filled(10, 10, Qt::blue), "jpg"))}));
    QCOMPARE(m_shell->messages, QStringList{PictureFormats::onlyOneFileText()});
    QCOMPARE(m_blog->state.displayPicturePath, path);
    QCOMPARE(m_panel->picture(), shown);
    QCOMPARE(QDir(m_blog->state.blogDir).entryList(QDir::Files),
             QStringList{QStringLiteral("Display.png")});
    QCOMPARE(m_shell->cursorChanges, (QList<bool>{true, false}));
}

// A file that is no picture is refused before anything is copied: no display copy of it is
// left in the blog folder, and the earlier picture stays on screen with its display copy (of the
// same extension too), which SAVE LOCAL goes on converting.
void TestPicturePanel::dropTextFileKeepsThePicture() {
    const QByteArray first = Encoded(Filled(30, 20, Qt::green), "bmp");
    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {Offer("first.bmp", first)}));
    const QImage shown = m_panel->picture();
    const QString path = m_blog->state.displayPicturePath;

    const QList<QUrl> refused = {
        Offer("notes.txt", "just some text\r\n"), Offer("fake.png", "just some text\r\n"),
        Offer("cut.jpg", Encoded(Filled(300, 200, Qt::red), "jpg").left(400)),
        Offer("cut.bmp", Encoded(Filled(300, 200, Qt::red), "bmp").left(4000))};
    for (const QUrl& url : refused) {
        m_shell->messages.clear();
        m_shell->cursorChanges.clear();
        QVERIFY(DragAndDrop(m_panel.get(), Middle(), {url}));
        // A name that is no picture's is told which names are; a picture name with other
        // content is refused with the first line alone.
        QCOMPARE(m_shell->messages, QStringList{url.fileName() == QLatin1String("notes.txt")
                                                    ? PictureFormats::notAPictureFileText()
                                                    : PictureFormats::unsupportedText()});
        QCOMPARE(m_shell->cursorChanges, (QList<bool>{true, false}));
        QCOMPARE(m_panel->picture(), shown);
        QCOMPARE(m_blog->state.displayPicturePath, path);
        QCOMPARE(QDir(m_blog->state.blogDir).entryList(QDir::Files),
                 QStringList{QStringLiteral("Display.bmp")});
        QCOMPARE(m_blog->read(QStringLiteral("Display.bmp")), first);
    }
}

// Refused into an empty panel: still no copy, and no display picture.
void TestPicturePanel::refusedFirstDropLeavesNothing() {
    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {Offer("notes.txt", "just some text\r\n")}));
    QCOMPARE(m_shell->messages, QStringList{PictureFormats::notAPictureFileText()});
    QVERIFY(!m_panel->hasPicture());
    QCOMPARE(m_blog->state.displayPicturePath, QString());
    QCOMPARE(QDir(m_blog->state.blogDir).entryList(QDir::Files), QStringList());
}

// The current display copy dropped again is not copied onto itself: it is read where it is and
// stays as it was.
void TestPicturePanel::dropTheDisplayCopyItself() {
    QVERIFY(DragAndDrop(m_panel.get(), Middle(),
                        {Offer("first.png", Encoded(PictureSamples::Blocks(50, 40), "png"))}));
    const QString copy = m_blog->state.displayPicturePath;
    const QByteArray before = m_blog->read(QStringLiteral("Display.png"));

    QVERIFY(DragAndDrop(m_panel.get(), Middle(), {QUrl::fromLocalFile(copy)}));
    QCOMPARE(m_shell->messages, QStringList());
    QCOMPARE(m_blog->state.displayPicturePath, copy);
    QCOMPARE(m_blog->read(QStringLiteral("Display.png")), before);
    QVERIFY(m_panel->hasPicture());
}

void TestPicturePanel::pictureIsFittedAndCentred_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    // The picture control is 179 x 157 inside the panel's bevel.
    QTest::newRow("small and wide: enlarged to the width") << QSize(40, 20) << QSize(179, 90);
    QTest::newRow("small and tall: enlarged to the height") << QSize(20, 60) << QSize(52, 157);
    QTest::newRow("large: reduced") << QSize(1600, 1200) << QSize(179, 134);
}

void TestPicturePanel::pictureIsFittedAndCentred() {
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    const QColor colour(200, 30, 40);
    QVERIFY(DragAndDrop(
        m_panel.get(), Middle(),
        {Offer("p.png", Encoded(Filled(picture.width(), picture.height(), colour), "png"))}));
    QCOMPARE(m_panel->pictureLabel->size(), QSize(179, 157));
    const QRect area = AreaOf(m_panel.get(), colour);
    QVERIFY2(qAbs(area.width() - shown.width()) <= 1 && qAbs(area.height() - shown.height()) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(area.width()).arg(area.height())));
    const QPoint centre = m_panel->pictureLabel->geometry().center();
    QVERIFY(qAbs(area.center().x() - centre.x()) <= 1);
    QVERIFY(qAbs(area.center().y() - centre.y()) <= 1);
}

// Only local files can be dropped; a web address is refused at the door.
void TestPicturePanel::onlyFileUrlsAreTaken() {
    QVERIFY(!DragAndDrop(m_panel.get(), Middle(), {QUrl("https://example.org/a.png")}));
    QVERIFY(!m_panel->hasPicture());
    QVERIFY(m_shell->cursorChanges.isEmpty());
}

// In the real main window the panel takes a dropped picture; elsewhere the window refuses it.
void TestPicturePanel::onlyThePanelOfTheWindowTakesDrops() {
    AppState state;
    Publish::Session session;
    MainWindow form(state, session);
    state.blogDir = m_blog->state.blogDir; // the window starts in the program's folder
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* panel = form.findChild<PicturePanel*>(QStringLiteral("picturePanel"));
    QVERIFY(panel);
    const QUrl url = Offer("photo.jpg", Encoded(PictureSamples::Photo(64, 48), "jpg"));

    for (const char* elsewhere :
         {"alignmentGroupBox", "widthSlider", "qualitySlider", "transferBar", "datePicker",
          "headlineEdit", "articleEdit", "webView"}) {
        auto* widget = form.findChild<QWidget*>(QString::fromLatin1(elsewhere));
        QVERIFY2(widget, elsewhere);
        QVERIFY2(!DragAndDrop(widget, widget->rect().center(), {url}, false), elsewhere);
    }
    QVERIFY(DragAndDrop(panel, panel->rect().center(), {url}));
    // The window reads the picture as a command's job and shows it when the job has ended.
    QTRY_VERIFY(!form.commandRunning());
    QVERIFY(panel->hasPicture());
    QCOMPARE(state.displayPicturePath, m_blog->path(QStringLiteral("Display.jpg")));
}

void TestPicturePanel::keyboardChoosesAPicture_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");
    QTest::newRow("Return, a picture") << "return"
                                       << "holiday.png" << QString();
    QTest::newRow("Space, a picture") << "space"
                                      << "holiday.png" << QString();
    QTest::newRow("double click, a picture") << "double click"
                                             << "holiday.png" << QString();
    QTest::newRow("Return, a text file") << "return"
                                         << "notes.txt" << PictureFormats::notAPictureFileText();
    QTest::newRow("Return, dialog cancelled") << "return" << QString() << QString();
}

// Without a mouse: the focused panel opens a file dialog on Return or Space (and on a double
// click); the chosen file is checked and taken exactly as a dropped one.
void TestPicturePanel::keyboardChoosesAPicture() {
    QFETCH(QString, how);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    Offer(QStringLiteral("holiday.png"), Encoded(PictureSamples::Blocks(96, 64), "png"));
    Offer(QStringLiteral("notes.txt"), "just text");
    QVERIFY(m_panel->focusPolicy() & Qt::TabFocus);
    m_panel->activateWindow();
    m_panel->setFocus();
    QTRY_VERIFY(m_panel->hasFocus());

    QString title;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(WaitForModal());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        if (chosen.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(m_source->filePath(chosen));
        static_cast<QDialog*>(dialog)->accept();
    });
    if (how == QLatin1String("return"))
        QTest::keyClick(m_panel.get(), Qt::Key_Return);
    else if (how == QLatin1String("space"))
        QTest::keyClick(m_panel.get(), Qt::Key_Space);
    else
        QTest::mouseDClick(m_panel.get(), Qt::LeftButton, Qt::NoModifier, Middle());

    // The dialog opens without waiting; it is answered, and the picture taken, meanwhile.
    QTRY_COMPARE(title, QStringLiteral("Choose Picture"));
    QCOMPARE(m_shell->messages, message.isEmpty() ? QStringList() : QStringList{message});
    const bool taken = chosen == QLatin1String("holiday.png");
    QCOMPARE(m_panel->hasPicture(), taken);
    if (taken) {
        QCOMPARE(m_blog->state.displayPicturePath, m_blog->path(QStringLiteral("Display.png")));
        QCOMPARE(m_blog->read(QStringLiteral("Display.png")),
                 Encoded(PictureSamples::Blocks(96, 64), "png"));
    }
}

QTEST_MAIN(TestPicturePanel)
#include "tst_picture_panel.moc"
