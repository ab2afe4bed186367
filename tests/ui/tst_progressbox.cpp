// The progress box on Qt's offscreen platform: its controls, a window that stays on top without
// title-bar buttons, modeless, centred on the main window, and Cancel that only raises the flag.

#include "ui/ProgressDialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

class TestProgressBox : public QObject {
    Q_OBJECT

private slots:
    void layoutAndWindowKind();
    void cancelOnlyRaisesTheFlag();
    void escapeAndCloseMeanCancel();
    void showsCentredOnTheMainWindow();
};

void TestProgressBox::layoutAndWindowKind() {
    QMainWindow main;
    ProgressDialog box(&main);
    QCOMPARE(box.progressBar->geometry(), QRect(0, 36, 241, 16));
    QCOMPARE(box.cancelButton->text(), QStringLiteral("&Cancel"));
    QCOMPARE(box.cancelButton->geometry(), QRect(159, 5, 75, 25));
    QCOMPARE(box.actionLabel->pos(), QPoint(8, 8));
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(!box.isModal());
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

void TestProgressBox::cancelOnlyRaisesTheFlag() {
    QMainWindow main;
    ProgressDialog box(&main);
    int requests = 0;
    QObject::connect(&box, &ProgressDialog::cancelRequested, [&] { ++requests; });
    box.progressBar->setRange(0, 13);
    box.progressBar->setValue(5);
    box.showCentred();
    QTest::mouseClick(box.cancelButton, Qt::LeftButton);
    QCOMPARE(requests, 1);
    QVERIFY(box.isVisible()); // the command hides it when it has stopped
    QCOMPARE(box.progressBar->value(), 5);
    QTest::mouseClick(box.cancelButton, Qt::LeftButton);
    QCOMPARE(requests, 2);
}

// Escape and the window manager's close ask the command to stop, like Cancel; the box stays, so
// that the user is never left without a way to stop a command that goes on.
void TestProgressBox::escapeAndCloseMeanCancel() {
    QMainWindow main;
    main.show();
    ProgressDialog box(&main);
    int requests = 0;
    QObject::connect(&box, &ProgressDialog::cancelRequested, [&] { ++requests; });
    box.showCentred();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Escape);
    QCOMPARE(requests, 1);
    QVERIFY(box.isVisible());
    QVERIFY(!box.close());
    QCOMPARE(requests, 2);
    QVERIFY(box.isVisible());
    // The command hides it when it has stopped.
    box.hide();
    QVERIFY(!box.isVisible());
    QCOMPARE(requests, 2);
}

void TestProgressBox::showsCentredOnTheMainWindow() {
    QMainWindow main;
    main.setGeometry(100, 80, 640, 480);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    ProgressDialog box(&main);
    box.showCentred();
    QVERIFY(box.isVisible());
    // Modeless: the main window still takes input while the box shows.
    QVERIFY(!QApplication::activeModalWidget());
    // Centres of even-sized rectangles round down, each by at most one pixel.
    const QPoint offset = box.geometry().center() - main.frameGeometry().center();
    QVERIFY2(
        qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2,
        qPrintable(QStringLiteral("box is off centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

QTEST_MAIN(TestProgressBox)
#include "tst_progressbox.moc"
