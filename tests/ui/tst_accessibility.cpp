// What Qt's accessibility layer gives a screen reader for every window of the program, on the
// offscreen platform: a name for each control that takes the focus, the sliders' values as their
// labels show them, menu items without the " |" separators, the picture panel as a button named
// by its picture. accessible_tree.py reads the same through the desktop's accessibility bus.

#include "TempBlog.h"

#include "core/AppState.h"
#include "core/Texts.h"
#include "publish/Session.h"
#include "ui/Accessibility.h"
#include "ui/AccountCheckDialog.h"
#include "ui/ColorPickerDialog.h"
#include "ui/ConnectionLogWindow.h"
#include "ui/FtpConfigDialog.h"
#include "ui/MainWindow.h"
#include "ui/PicturePanel.h"
#include "ui/PostListDialog.h"
#include "ui/PostingConfigDialog.h"
#include "ui/ProgressDialog.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QWebEngineView>
#include <QtTest>

#include <memory>

namespace {

// Builds the line that stands for one item in the printed tree and in the list of nameless
// controls. An accessible item need not be backed by a QObject, so a null object gives an empty
// object name instead of a crash. The role is printed as its QAccessible::Role number.
QString describe(QAccessibleInterface* item) {
    const QObject* object = item->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? object->objectName() : QString(), item->text(QAccessible::Name))
        .arg(int(item->role()));
}

// Whether a screen reader has something to call item by: its name, or a label that labels it
// (a combo box on this desktop is named by its choice, and its label by the relation).
bool named(QAccessibleInterface* item) {
    // A name made only of blanks counts as no name, since a screen reader would have nothing to
    // say.
    if (!item->text(QAccessible::Name).trimmed().isEmpty())
        return true;
    // Each relation is a pair of the other item and the kind of relation, so label.first below is
    // the labelling item. One label with text is enough.
    const auto labels = item->relations(QAccessible::Label);
    return std::any_of(labels.begin(), labels.end(), [](const auto& label) {
        return !label.first->text(QAccessible::Name).trimmed().isEmpty();
    });
}

// The focusable controls under root that have no name, and the tree for the failure message.
void collectNameless(QAccessibleInterface* root, QStringList& nameless, QString& tree, int depth) {
    // The item is written before its children and indented two spaces per level, so the message
    // shows the nesting.
    tree += QString(depth * 2, QLatin1Char(' ')) + describe(root) + QLatin1Char('\n');
    // The list inside a combo box is exempt from the name check only: it still appears in the
    // tree, and its children are still visited.
    const bool comboList = root->role() == QAccessible::List && root->parent() &&
                           root->parent()->role() == QAccessible::ComboBox;
    // This check comes before the return for the web view, so the view itself needs a name even
    // though its page is not walked.
    if (root->state().focusable && !comboList && !named(root))
        nameless.append(describe(root));
    // The page inside the web view is the engine's own tree (built without run-time type
    // information, which the sanitizers' checks of virtual calls need); accessible_tree.py reads
    // it as a screen reader does.
    if (qobject_cast<QWebEngineView*>(root->object()))
        return;
    // An interface may return null for an index below childCount(), so such children are passed
    // over.
    for (int index = 0; index < root->childCount(); ++index)
        if (QAccessibleInterface* child = root->child(index))
            collectNameless(child, nameless, tree, depth + 1);
}

// The interface is created on demand and belongs to Qt's accessibility cache: callers must not
// delete it, and it ends with its object. It is null when there is none for the object.
QAccessibleInterface* interfaceOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// Each test reads a real MainWindow through QAccessibleInterface, as assistive software would, and
// compares that with the widgets' own state. The blog and the window are made anew for every run,
// while the session lives as long as the test object.
class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and again before each data row, so a protocol
    // chosen or a slider moved in one row does not reach the next. If the check here fails, the
    // test itself is not run.
    void init() {
        m_blog = std::make_unique<TempBlog>();
        m_window = std::make_unique<MainWindow>(m_blog->state, m_session);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // Runs after failed tests too. The window goes first because it was built on the blog's state.
    // Resetting an empty pointer does nothing, so a half-finished init() is handled as well.
    void cleanup() {
        m_window.reset();
        m_blog.reset();
    }

    void everyFocusableControlIsNamed_data();
    void everyFocusableControlIsNamed();
    void slidersReadAsTheirLabels_data();
    void slidersReadAsTheirLabels();
    void menuItemNames_data();
    void menuItemNames();
    void menuItemsSpeakWithoutSeparators();
    void picturePanelIsAButtonNamedByItsPicture();
    void progressBoxIsNamed();
    void descriptionsAreTheStatusHints();

private:
    // Members are destroyed in reverse order, so the window would go before the session and the
    // blog it was given, even without cleanup().
    std::unique_ptr<TempBlog> m_blog;
    Publish::Session m_session;
    std::unique_ptr<MainWindow> m_window;
};

// The row's name is also its data, and the test picks the window by comparing that text. A row
// added here needs a branch there, or no window is chosen and the test fails at QVERIFY(shown).
void TestAccessibility::everyFocusableControlIsNamed_data() {
    QTest::addColumn<QString>("window");
    for (const char* window :
         {"main window", "FTP dialog", "FTP dialog for SFTP", "posting dialog", "progress box",
          "colour picker", "connection log", "account check", "post list"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestAccessibility::everyFocusableControlIsNamed() {
    QFETCH(QString, window);
    MainWindow& main = *m_window;
    // Owns the windows that the main window does not hold. They are destroyed when the function
    // returns, before cleanup() takes away the blog state and main window they were built with.
    std::unique_ptr<QWidget> own;
    QWidget* shown = nullptr;
    if (window == QLatin1String("main window")) {
        shown = &main;
    } else if (window.startsWith(QLatin1String("FTP dialog"))) {
        // The SFTP row shows the key file's field, hidden otherwise.
        if (window.endsWith(QLatin1String("SFTP")))
            main.ftpConfigDialog->protocolBox->setCurrentIndex(int(SiteProtocol::Sftp));
        shown = main.ftpConfigDialog;
    } else if (window == QLatin1String("posting dialog")) {
        shown = main.postingConfigDialog;
    } else if (window == QLatin1String("progress box")) {
        // Brought up through the main window, so the box is examined with a real title, action
        // text and range.
        main.showProgress(QStringLiteral("Upload"), QStringLiteral("Sending file1.htm"), 0, 10);
        shown = main.progressDialog;
    } else if (window == QLatin1String("colour picker")) {
        shown = main.colorPicker;
    } else if (window == QLatin1String("connection log")) {
        own = std::make_unique<ConnectionLogWindow>();
    } else if (window == QLatin1String("account check")) {
        own = std::make_unique<AccountCheckDialog>(QStringLiteral("Test"), main);
    } else if (window == QLatin1String("post list")) {
        own = std::make_unique<PostListDialog>(m_blog->state);
    }
    if (own)
        shown = own.get();
    QVERIFY(shown);
    shown->show();
    // Waits until the window is really on screen, so the tree is read from the window as shown.
    QVERIFY(QTest::qWaitForWindowExposed(shown));

    QStringList nameless;
    QString tree;
    // The walk gathers every nameless control before anything is checked, so one failure lists
    // them all, followed by the whole tree.
    collectNameless(interfaceOf(shown), nameless, tree, 0);
    QVERIFY2(nameless.isEmpty(), qPrintable(QStringLiteral("without a name: %1\n%2")
                                                .arg(nameless.join(QStringLiteral("; ")), tree)));
}

// Steps are slider positions and amounts are what they stand for. Quality goes up by ten, so step
// 3 is 30 %. Width is uneven: steps 1 and 3 are 100 and 200 px, but step 8 is 600, not the 450
// that 50 per step would give.
void TestAccessibility::slidersReadAsTheirLabels_data() {
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<double>("amount");
    // A number set from outside: the step whose amount lies nearest, and what it reads then.
    QTest::addColumn<double>("wanted");
    // Numbers outside the range end at its edge: 9000 gives 600 px and 0 gives 10 %. For 74 the
    // nearest is 70, four away against six for 80. The last row is a tie, 55 between 50 and 60,
    // and expects the lower one.
    QTest::addColumn<QString>("spokenAfter");

    QTest::newRow("width, lowest") << "width" << 1 << "100 px" << 100.0 << 120.0 << "100 px";
    QTest::newRow("width, start") << "width" << 3 << "200 px" << 200.0 << 420.0 << "400 px";
    QTest::newRow("width, highest") << "width" << 8 << "600 px" << 600.0 << 9000.0 << "600 px";
    QTest::newRow("quality, start") << "quality" << 3 << "30 %" << 30.0 << 74.0 << "70 %";
    QTest::newRow("quality, highest") << "quality" << 10 << "100 %" << 100.0 << 0.0 << "10 %";
    QTest::newRow("standard width")
        << "standard width" << 4 << "250 px" << 250.0 << 560.0 << "600 px";
    QTest::newRow("standard quality")
        << "standard quality" << 1 << "10 %" << 10.0 << 55.0 << "50 %";
}

void TestAccessibility::slidersReadAsTheirLabels() {
    QFETCH(QString, slider);
    QFETCH(int, step);
    QFETCH(QString, spoken);
    QFETCH(double, amount);
    QFETCH(double, wanted);
    QFETCH(QString, spokenAfter);
    // The last branch has no test of its own: any other slider name ends up at the posting
    // dialog's quality slider.
    QSlider* control = slider == QLatin1String("width")     ? m_window->widthSlider
                       : slider == QLatin1String("quality") ? m_window->qualitySlider
                       : slider == QLatin1String("standard width")
                           ? m_window->postingConfigDialog->widthSlider
                           : m_window->postingConfigDialog->qualitySlider;
    control->setValue(step);
    QAccessibleInterface* item = interfaceOf(control);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::Slider);
    QVERIFY(!item->text(QAccessible::Name).isEmpty());
    QCOMPARE(item->text(QAccessible::Value), spoken);
    QAccessibleTextInterface* text = item->textInterface();
    QVERIFY(text);
    // An end of -1 has to mean the end of the text, so the whole value comes back.
    QCOMPARE(text->text(0, -1), spoken);
    QCOMPARE(text->characterCount(), int(spoken.size()));
    QAccessibleValueInterface* value = item->valueInterface();
    QVERIFY(value);
    // The value interface speaks in amounts, not positions: the width slider at step 3 must report
    // 200.
    QCOMPARE(value->currentValue().toDouble(), amount);
    // Searching for "width" catches "standard width" too, so both width sliders share these limits
    // and both quality sliders the others.
    QCOMPARE(value->minimumValue().toDouble(), slider.contains(QLatin1String("width")) ? 100 : 10);
    QCOMPARE(value->maximumValue().toDouble(), slider.contains(QLatin1String("width")) ? 600 : 100);
    // For width this is the smallest gap between neighbouring steps; some gaps are larger.
    QCOMPARE(value->minimumStepSize().toDouble(),
             slider.contains(QLatin1String("width")) ? 50 : 10);

    // Takes an amount, not a position. With 420 the slider moves to the step for 400 px, and
    // control->value() then holds that step.
    value->setCurrentValue(wanted);
    QCOMPARE(item->text(QAccessible::Value), spokenAfter);
    // The window's own label follows, as it does for the keyboard.
    if (slider == QLatin1String("width"))
        QCOMPARE(m_window->widthLabel->text(), Texts::widthText(control->value()));
}

// Only a " |" at the end is a separator, so "a|b" stays whole. A single ampersand marks the
// shortcut letter and disappears, while a doubled one stands for itself: "Fish && &Chips |"
// becomes "Fish & Chips".
void TestAccessibility::menuItemNames_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("bar item") << "SAVE &LOCAL |"
                              << "SAVE LOCAL";
    QTest::newRow("menu") << "&File... |"
                          << "File...";
    QTest::newRow("no separator") << "E&xit"
                                  << "Exit";
    QTest::newRow("literal ampersand") << "Fish && &Chips |"
                                       << "Fish & Chips";
    QTest::newRow("bar inside a caption") << "a|b"
                                          << "a|b";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAccessibility::menuItemNames() {
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(Accessibility::menuItemName(caption), name);
}

// Every item of the menu bar and its menus, read through the menu bar's accessible children as a
// screen reader walks them: named, without " |", described by its status-bar hint, and kept up
// to date when its caption changes.
void TestAccessibility::menuItemsSpeakWithoutSeparators() {
    QAccessibleInterface* bar = interfaceOf(m_window->menuBar());
    QVERIFY(bar);
    QStringList names;
    QAccessibleInterface* saveLocal = nullptr;
    // A std::function rather than a plain lambda, because it has to call itself by name for the
    // children.
    const std::function<void(QAccessibleInterface*)> visit = [&](QAccessibleInterface* item) {
        for (int index = 0; index < item->childCount(); ++index) {
            QAccessibleInterface* child = item->child(index);
            if (!child)
                continue;
            if (child->role() == QAccessible::MenuItem) {
                names.append(child->text(QAccessible::Name));
                // A menu item's object is its QAction, which identifies it without relying on its
                // caption.
                if (child->object() == m_window->saveLocalAction)
                    saveLocal = child;
            }
            // Goes down whatever the child's role is, so entries are also found below items that
            // are not menu items themselves.
            visit(child);
        }
    };
    visit(bar);
    // These three names prove that the walk reached something; with an empty list the loop below
    // would pass without checking anything.
    QVERIFY2(names.contains(QStringLiteral("File...")), qPrintable(names.join(u',')));
    QVERIFY2(names.contains(QStringLiteral("UPLOAD POST")), qPrintable(names.join(u',')));
    QVERIFY2(names.contains(QStringLiteral("Edit FTP Config")), qPrintable(names.join(u',')));
    for (const QString& name : names) {
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(names.join(u',')));
        QVERIFY2(!name.contains(QLatin1Char('|')), qPrintable(name));
        QVERIFY2(!name.contains(QLatin1Char('&')), qPrintable(name));
    }
    QVERIFY(saveLocal);
    QCOMPARE(saveLocal->text(QAccessible::Description),
             QStringLiteral("Save post and display local preview"));
    // The shortcut comes from the letter marked in the caption, here the L, and is compared in the
    // platform's own spelling of Alt+L.
    QCOMPARE(saveLocal->text(QAccessible::Accelerator),
             QKeySequence(Qt::ALT | Qt::Key_L).toString(QKeySequence::NativeText));
    // The action starts disabled in a new window. The same interface is asked again after enabling
    // it, so the state must be read live and not kept from the first query.
    QVERIFY(saveLocal->state().disabled);
    m_window->saveLocalAction->setEnabled(true);
    QVERIFY(!saveLocal->state().disabled);
    QVERIFY(saveLocal->actionInterface());
    QCOMPARE(saveLocal->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
    // The way up must match the way down, or a reader going from item to parent would lose its
    // place.
    QCOMPARE(saveLocal->parent()->object(), m_window->menuBar());
    m_window->saveLocalAction->setText(QStringLiteral("SAVE &AGAIN |"));
    QCOMPARE(saveLocal->text(QAccessible::Name), QStringLiteral("SAVE AGAIN"));
    // The menus themselves are named without the separator too.
    QCOMPARE(interfaceOf(m_window->fileMenu)->text(QAccessible::Name), QStringLiteral("File..."));
}

void TestAccessibility::picturePanelIsAButtonNamedByItsPicture() {
    PicturePanel* panel = m_window->picturePanel;
    QAccessibleInterface* item = interfaceOf(panel);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::Button);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Picture: none"));
    QVERIFY(item->state().focusable);
    // Reached by Tab from the article, the control before it.
    m_window->articleEdit->setFocus();
    // The key goes to the article editor, which must pass the focus on instead of inserting a tab.
    QTest::keyClick(m_window->articleEdit, Qt::Key_Tab);
    // The QTRY macros keep the event loop running and retry until the condition holds or the time
    // is up, so a delayed focus change is accepted.
    QTRY_VERIFY(panel->hasFocus());

    const QString picture = m_blog->path(QStringLiteral("Dec29-5849.jpg"));
    // A real image is written, its format taken from the .jpg suffix, because the panel has to
    // load it before it takes its name.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(picture));
    panel->showPictureFile(picture);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Picture: Dec29-5849.jpg"));
    // Taken back from the recovery's copy, it is named after its working copy; dropped or chosen,
    // after the user's file.
    panel->takePictureFile(picture);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Picture: Display.jpg"));
    panel->takePicture(PictureDrop::readDroppedFile(m_blog->state.blogDir, picture), picture);
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Picture: Dec29-5849.jpg"));
    panel->clearPicture();
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Picture: none"));
    // A file that does not exist must not lend its name to the panel.
    panel->showPictureFile(m_blog->path(QStringLiteral("missing.jpg")));
    QCOMPARE(item->text(QAccessible::Name), QStringLiteral("Picture: none"));

    // Pressing the button chooses a picture, as Return and Space do.
    QAccessibleActionInterface* actions = item->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QFileDialog* chooser = nullptr;
    // Looks the dialog up again at each try, as it may appear only after events are processed.
    // This line is reached only if the press returns while the dialog is open, so the chooser must
    // not block.
    QTRY_VERIFY((chooser = panel->findChild<QFileDialog*>()) && chooser->isVisible());
    QCOMPARE(chooser->windowTitle(), QStringLiteral("Choose Picture"));
    // Closes the dialog without choosing, so it does not stay open into cleanup().
    chooser->reject();
    // The picture label inside is part of the button.
    QCOMPARE(item->childCount(), 0);
}

void TestAccessibility::progressBoxIsNamed() {
    // The range is 0 to 10 and the position is then set to 4; the bar must report that 4 as its
    // value, not a percentage.
    m_window->showProgress(QStringLiteral("Upload"), QStringLiteral("Sending file1.htm"), 0, 10);
    m_window->setProgressPosition(4);
    ProgressDialog* box = m_window->progressDialog;
    QAccessibleInterface* bar = interfaceOf(box->progressBar);
    QCOMPARE(bar->role(), QAccessible::ProgressBar);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Progress"));
    QCOMPARE(bar->valueInterface()->currentValue().toInt(), 4);
    QAccessibleInterface* action = interfaceOf(box->actionLabel);
    // The label is named by its current text, so a reader hears which step is running; what the
    // label is for goes into its description.
    QCOMPARE(action->text(QAccessible::Name), QStringLiteral("Sending file1.htm"));
    QVERIFY(!action->text(QAccessible::Description).isEmpty());
    QCOMPARE(interfaceOf(box->cancelButton)->text(QAccessible::Name), QStringLiteral("Cancel"));
    QCOMPARE(interfaceOf(m_window->transferBar)->text(QAccessible::Name),
             QStringLiteral("Transfer"));
    m_window->hideProgress();
}

void TestAccessibility::descriptionsAreTheStatusHints() {
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_window->datePicker, m_window->headlineEdit, m_window->articleEdit,
             m_window->picturePanel, m_window->widthSlider, m_window->qualitySlider,
             m_window->webView}) {
        // Checked first because two empty texts would be equal, and the comparison below would
        // then pass for a control without any hint.
        QVERIFY2(!control->statusTip().isEmpty(), qPrintable(control->objectName()));
        QCOMPARE(interfaceOf(control)->text(QAccessible::Description), control->statusTip());
    }
    QCOMPARE(interfaceOf(m_window->webView)->text(QAccessible::Name), QStringLiteral("Preview"));
}

// Supplies main() with the application object that widgets need and runs the private slots as
// tests. The .moc include after it brings in the meta-object code for a Q_OBJECT class defined in
// a source file.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
