// Spelling in the window on the offscreen platform: misspelt words of the headline and the
// article underlined, the edit menu's suggestions, "Add to dictionary" and the language, with the
// system's English and German dictionaries.

#include "core/AppState.h"
#include "core/SpellChecker.h"
#include "publish/Session.h"
#include "ui/EditorSpelling.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <memory>

namespace {

// Looks for the word list, language plus ".dic", in each system folder and stops at the first hit.
// An empty folder list gives false, which makes initTestCase skip the tests.
bool hasDictionary(const QString& language) {
    for (const QString& folder : SpellChecker::systemDictionaryFolders()) {
        if (QFile::exists(folder + QLatin1Char('/') + language + QStringLiteral(".dic")))
            return true;
    }
    return false;
}

// The words of the article drawn with the spelling underline.
QStringList underlinedWords(const QPlainTextEdit* edit) {
    QStringList marked;
    // A highlighter keeps its formats in each block's layout and leaves the document's own
    // character formats alone, so the layouts are what must be read. Range starts count from the
    // start of their block: in "Frst line\nsecnd line" the second mark starts at 0, not at 10, and
    // is cut out of block.text().
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                marked.append(block.text().mid(range.start, range.length));
        }
    }
    return marked;
}

// The headline's text positions under the red of the underline, as drawn.
QList<int> redPositions(QLineEdit* edit) {
    const QImage image = edit->grab().toImage();
    QList<int> positions;
    for (int x = 0; x < image.width(); ++x) {
        // Only the lower half is scanned, where the underline lies. Image pixels serve directly as
        // widget coordinates for cursorPositionAt, so this relies on a device pixel ratio of 1.
        for (int y = image.height() / 2; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The thin wave is drawn smoothed: red, lighter than pure red.
            if (pixel.red() > 180 && pixel.red() - pixel.green() > 60 &&
                pixel.red() - pixel.blue() > 60) {
                // cursorPositionAt gives the nearest gap between characters, so a word of n
                // characters can yield n + 1 positions, its end included.
                const int position = edit->cursorPositionAt(QPoint(x, y));
                if (!positions.contains(position))
                    positions.append(position);
                // One red pixel settles a column. The scan goes on with the next one, and
                // positions already found are not added twice.
                break;
            }
        }
    }
    return positions;
}

// A point of the headline at the given text position.
QPoint headlinePoint(QLineEdit* edit, int position) {
    // The nearest cursor position changes to position + 1 about halfway across the character at
    // position. Two pixels left of that change is therefore still inside this character, on the
    // side that maps back to position. At the end of the text there is no position + 1 to find,
    // and the null point is returned.
    for (int x = 0; x < edit->width(); ++x) {
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == position + 1)
            return {x - 2, edit->height() / 2};
    }
    return {};
}

} // namespace

// Each test runs between init and cleanup with a fresh window, an English locale and no stored
// language or personal words. Tests fill the two fields, then read the article's marks from its
// text layouts and the headline's from EditorSpelling and from the drawn pixels. Menu tests go
// through openMenu and trigger the actions they find there by object name or data. Article marks
// are compared straight after a change, so they must be there when the call returns; headline
// marks are given time after new text.
class TestSpellingWindow : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Read when the test object is built, before init overwrites the variable, so that
    // cleanupTestCase can put the value back.
    QByteArray m_locale = qgetenv("LC_ALL");
    AppState m_state;
    Publish::Session m_session;
    // Declared after the state and the session it is built with, so it is destroyed before them.
    std::unique_ptr<MainWindow> m_form;

    // Looked up anew on each call, because openWindow replaces the window and everything it owns.
    EditorSpelling* spelling() { return m_form->findChild<EditorSpelling*>(); }

    // Also called in the middle of a test to stand for a later start of the program. The new
    // window is built before the assignment destroys the old one, so whatever the new one should
    // know must already be stored by then. Pointers to widgets or menus of the old window are
    // invalid afterwards.
    void openWindow() {
        m_state = AppState();
        m_form = std::make_unique<MainWindow>(m_state, m_session);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    // Opens the edit menu of field (the article's viewport for a click) at text position, as a
    // click there or as the menu key with the cursor there; the menu that opened.
    QMenu* openMenu(QWidget* field, int position, bool byMouse) {
        QPoint at;
        QWidget* target = field;
        if (field == m_form->headlineEdit) {
            // For a click the cursor is parked at 0, so the menu finds the right word only if it
            // goes by the clicked point. For the menu key the cursor carries the position, and the
            // point does not matter: with "recieve" at 7, the end of the text, headlinePoint
            // returns the null point.
            m_form->headlineEdit->setCursorPosition(byMouse ? 0 : position);
            at = headlinePoint(m_form->headlineEdit, position);
        } else {
            QTextCursor cursor(m_form->articleEdit->document());
            cursor.setPosition(position);
            // cursorRect is in viewport coordinates, which is why a click is sent to the viewport.
            // The text cursor is left where it was in that case and moved only for the menu key.
            at = m_form->articleEdit->cursorRect(cursor).center();
            if (byMouse)
                target = m_form->articleEdit->viewport();
            else
                m_form->articleEdit->setTextCursor(cursor);
        }
        QContextMenuEvent event(byMouse ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard,
                                at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        // sendEvent returns once the event is handled, so the menu can be found here only if it
        // was opened without blocking. Another kind of popup, or none, gives nullptr. The caller
        // closes the menu but does not own it.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->objectName() == QLatin1String("spellingMenu") ? menu : nullptr;
    }

    static QAction* actionWithData(QMenu* menu, const QString& data) {
        for (QAction* action : menu->actions()) {
            if (action->data().toString() == data)
                return action;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_home.isValid());
        // Both folders are redirected before the first window opens. Settings and the personal
        // word list then land in the temporary directory, and the removals in init cannot hit the
        // user's own files.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        if (!hasDictionary(QStringLiteral("en_US")) || !hasDictionary(QStringLiteral("de_DE")))
            QSKIP("hunspell-en-us or hunspell-de-de is not installed");
    }
    void init() {
        // A language or word stored by an earlier test would change which words are marked in the
        // next one. The files go, and the locale is set, before openWindow, since the window picks
        // its language while it is being set up.
        QFile::remove(EditorSpelling::settingsFile());
        QFile::remove(SpellChecker::defaultPersonalWordsFile());
        qputenv("LC_ALL", "en_US.UTF-8");
        openWindow();
    }
    void cleanup() { m_form.reset(); }
    void cleanupTestCase() { qputenv("LC_ALL", m_locale); }

    void articleMarks_data();
    void articleMarks();
    void headlineMarks_data();
    void headlineMarks();
    void underliningLeavesTheFieldsAlone();
    void inputMethodCompositionStays();
    void suggestionReplacesTheWord_data();
    void suggestionReplacesTheWord();
    void rightWordHasNoWordItems();
    void addToDictionary();
    void languageSwitch();
    void languageFromTheLocale_data();
    void languageFromTheLocale();
};

void TestSpellingWindow::articleMarks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("right words") << "Hello world, this is fine." << QStringList{};
    QTest::newRow("misspelt") << "Hello wrold, this is fnie." << QStringList{"wrold", "fnie"};
    QTest::newRow("HTML and addresses")
        << "<b>Bold</b> <a href=\"https://exmple.org/pagge\">lnik</a> www.exmple.org x2y"
        << QStringList{"lnik"};
    // The tag opens in the first block and closes in the second, so "nott" stays unmarked only if
    // the open tag is carried over from one block to the next.
    QTest::newRow("tag over two lines") << "one <a\ntitle=\"nott\">twoo</a>" << QStringList{"twoo"};
    QTest::newRow("several lines") << "Frst line\nsecnd line" << QStringList{"Frst", "secnd"};
}

void TestSpellingWindow::articleMarks() {
    QFETCH(QString, text);
    QFETCH(QStringList, marked);
    m_form->articleEdit->setPlainText(text);
    QCOMPARE(underlinedWords(m_form->articleEdit), marked);
}

// The underline is drawn under the misspelt word, also after typing in front of it.
void TestSpellingWindow::headlineMarks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typedAtStart");
    QTest::addColumn<QString>("marked");
    QTest::newRow("right") << "Hello there"
                           << ""
                           << "";
    QTest::newRow("misspelt at the end") << "Hello thier"
                                         << ""
                                         << "thier";
    QTest::newRow("misspelt at the start") << "Thier house"
                                           << ""
                                           << "Thier";
    QTest::newRow("typed in front") << "Nice wrold"
                                    << "So "
                                    << "wrold";
    QTest::newRow("tag and address") << "<i>Hi</i> www.exmple.org"
                                     << ""
                                     << "";
}

void TestSpellingWindow::headlineMarks() {
    QFETCH(QString, text);
    QFETCH(QString, typedAtStart);
    QFETCH(QString, marked);
    QLineEdit* headline = m_form->headlineEdit;
    headline->setText(text);
    if (!typedAtStart.isEmpty()) {
        headline->setFocus();
        // setText leaves the cursor at the end, so it has to be moved for the typing to land in
        // front. "Nice wrold" becomes "So Nice wrold", and the mark must move from 5 to 8.
        headline->setCursorPosition(0);
        QTest::keyClicks(headline, typedAtStart);
    }
    QTRY_COMPARE(spelling()->headlineMarks().size(), marked.isEmpty() ? 0 : 1);
    const QString shown = headline->text();
    const QList<int> red = redPositions(headline);
    if (marked.isEmpty()) {
        QVERIFY(red.isEmpty());
        return;
    }
    // Searched in the text after typing. For "So Nice wrold" start is 8, so red may lie at
    // positions 8 to 13, and at least 4 different ones must be found.
    const int start = int(shown.indexOf(marked));
    QVERIFY(!red.isEmpty());
    for (int position : red)
        QVERIFY2(position >= start && position <= start + marked.size(),
                 qPrintable(QStringLiteral("red at %1 of \"%2\"").arg(position).arg(shown)));
    // The underline spans the word, not a corner of it.
    QVERIFY(red.size() >= marked.size() - 1);
}

// Underlining changes no text, no undo step and no signal that the window follows.
void TestSpellingWindow::underliningLeavesTheFieldsAlone() {
    QLineEdit* headline = m_form->headlineEdit;
    headline->setText(QStringLiteral("Sommer Haus"));
    // Typed rather than set, because setText clears the undo history. This makes " und" the one
    // step that undo can take back.
    QTest::keyClicks(headline, QStringLiteral(" und"));
    m_form->articleEdit->setPlainText(QStringLiteral("Das Haus"));
    // English knows none of "Sommer", "Haus" and "und". German knows all three, so the language
    // change below has to remove every mark.
    QTRY_COMPARE(spelling()->headlineMarks().size(), 3);
    // The spies start after the text is in place and so count only what setLanguage causes.
    QSignalSpy headlineChanges(headline, &QLineEdit::textChanged);
    QSignalSpy articleChanges(m_form->articleEdit, &QPlainTextEdit::textChanged);
    QSignalSpy cursorMoves(headline, &QLineEdit::cursorPositionChanged);
    const int cursor = headline->cursorPosition();
    spelling()->setLanguage(QStringLiteral("de_DE"));
    QCOMPARE(spelling()->headlineMarks().size(), 0);
    QCOMPARE(underlinedWords(m_form->articleEdit), QStringList());
    QCOMPARE(headlineChanges.size(), 0);
    QCOMPARE(articleChanges.size(), 0);
    QCOMPARE(cursorMoves.size(), 0);
    QCOMPARE(headline->cursorPosition(), cursor);
    QCOMPARE(headline->text(), QStringLiteral("Sommer Haus und"));
    // Had the new underlines added an undo step of their own, this would take back that step and
    // leave " und" in the text.
    headline->undo();
    QCOMPARE(headline->text(), QStringLiteral("Sommer Haus"));
}

// Pre-edit text of an input method stays on show while the underlines change, and the underlines
// come once it is committed.
void TestSpellingWindow::inputMethodCompositionStays() {
    QLineEdit* headline = m_form->headlineEdit;
    headline->setText(QStringLiteral("Haus"));
    QTRY_COMPARE(spelling()->headlineMarks().size(), 1);
    // An event with pre-edit text and no commit string starts a composition: "xyz" is shown but is
    // not part of text().
    QInputMethodEvent composing(QStringLiteral("xyz"), {});
    QCoreApplication::sendEvent(headline, &composing);
    const QImage shown = headline->grab().toImage();
    // "Haus" is right in German, so its underline is due to go. The picture must still stay the
    // same, as redrawing the marks now would disturb the composition.
    spelling()->setLanguage(QStringLiteral("de_DE"));
    QCOMPARE(headline->grab().toImage(), shown);

    QInputMethodEvent committed(QString(), {});
    // The commit replaces the pre-edit text, so "Haus" becomes "Hauss" and "xyz" leaves no trace.
    // That is wrong in German too, which gives one mark again.
    committed.setCommitString(QStringLiteral("s"));
    QCoreApplication::sendEvent(headline, &committed);
    QCOMPARE(headline->text(), QStringLiteral("Hauss"));
    QTRY_COMPARE(spelling()->headlineMarks().size(), 1);
    QTRY_VERIFY(!redPositions(headline).isEmpty());
}

void TestSpellingWindow::suggestionReplacesTheWord_data() {
    QTest::addColumn<bool>("inHeadline");
    QTest::addColumn<bool>("byMouse");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("replaced");
    // Position 4 lies inside "recieve", which covers 2 to 9.
    QTest::newRow("article, click") << false << true << "I recieve mail" << 4 << "I receive mail";
    // Positions count through the whole document. The second line starts at 6, so 14 is 8 within
    // that line, just before the last letter of "recieve".
    QTest::newRow("article, menu key")
        << false << false << "Fine.\nI recieve mail" << 14 << "Fine.\nI receive mail";
    QTest::newRow("headline, click") << true << true << "I recieve mail" << 4 << "I receive mail";
    // Position 7 is the end of the text: a cursor right behind a word still has to pick that word.
    QTest::newRow("headline, menu key") << true << false << "recieve" << 7 << "receive";
}

// The first suggestion takes the word's place, and one Undo brings the word back.
void TestSpellingWindow::suggestionReplacesTheWord() {
    QFETCH(bool, inHeadline);
    QFETCH(bool, byMouse);
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, replaced);
    QWidget* field = inHeadline ? static_cast<QWidget*>(m_form->headlineEdit)
                                : static_cast<QWidget*>(m_form->articleEdit);
    if (inHeadline)
        m_form->headlineEdit->setText(text);
    else
        m_form->articleEdit->setPlainText(text);
    QMenu* menu = openMenu(field, position, byMouse);
    QVERIFY(menu);
    const QList<QAction*> suggestions =
        menu->findChildren<QAction*>(QStringLiteral("spellingSuggestion"));
    QVERIFY(!suggestions.isEmpty());
    QVERIFY(suggestions.size() <= 5);
    // The spelling items come first, above the standard edit items.
    QCOMPARE(menu->actions().first(), suggestions.first());
    QCOMPARE(suggestions.first()->text(), QStringLiteral("receive"));
    // Triggered while the menu is still open, as the actions belong to it.
    suggestions.first()->trigger();
    menu->close();
    const auto content = [&] {
        return inHeadline ? m_form->headlineEdit->text() : m_form->articleText();
    };
    QCOMPARE(content(), replaced);
    // Setting the text cleared the undo history, so the replacement is all there is to undo. If it
    // were stored as a separate deletion and insertion, one undo would not restore the text.
    if (inHeadline)
        m_form->headlineEdit->undo();
    else
        m_form->articleEdit->undo();
    QCOMPARE(content(), text);
}

// A right word gets the standard menu with the language, and no word items.
void TestSpellingWindow::rightWordHasNoWordItems() {
    m_form->articleEdit->setPlainText(QStringLiteral("Hello world"));
    QMenu* menu = openMenu(m_form->articleEdit, 2, true);
    QVERIFY(menu);
    QVERIFY(menu->findChildren<QAction*>(QStringLiteral("spellingSuggestion")).isEmpty());
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("addToDictionaryAction")));
    QVERIFY(menu->findChild<QMenu*>(QStringLiteral("spellingLanguageMenu")));
    // The standard edit items are there.
    QVERIFY(std::any_of(menu->actions().cbegin(), menu->actions().cend(), [](QAction* action) {
        return action->objectName() == QLatin1String("select-all");
    }));
    menu->close();
}

// The word counts as right in both fields at once, and it is in the personal word list.
void TestSpellingWindow::addToDictionary() {
    m_form->headlineEdit->setText(QStringLiteral("Morvanee news"));
    m_form->articleEdit->setPlainText(QStringLiteral("Morvanee is here"));
    QTRY_COMPARE(spelling()->headlineMarks().size(), 1);
    // The word has to be marked in both fields first, or the missing marks after adding it would
    // prove nothing.
    QCOMPARE(underlinedWords(m_form->articleEdit), QStringList{"Morvanee"});
    QMenu* menu = openMenu(m_form->articleEdit, 3, true);
    QVERIFY(menu);
    auto* add = menu->findChild<QAction*>(QStringLiteral("addToDictionaryAction"));
    QVERIFY(add);
    QCOMPARE(add->text(), QStringLiteral("Add to dictionary"));
    add->trigger();
    menu->close();
    QCOMPARE(underlinedWords(m_form->articleEdit), QStringList());
    QCOMPARE(spelling()->headlineMarks().size(), 0);
    QVERIFY(redPositions(m_form->headlineEdit).isEmpty());

    const QString file = SpellChecker::defaultPersonalWordsFile();
    QVERIFY(file.startsWith(m_home.path()));
    QFile words(file);
    QVERIFY(words.open(QIODevice::ReadOnly));
    // init removed the file, so the whole content is this one word with its line end. A duplicate
    // entry would fail here as well.
    QCOMPARE(words.readAll(), QByteArray("Morvanee\n"));
    // A new window knows it too.
    openWindow();
    m_form->articleEdit->setPlainText(QStringLiteral("Morvanee is here"));
    QCOMPARE(underlinedWords(m_form->articleEdit), QStringList());
}

// The submenu lists both dictionaries with the current one checked; German applies to both fields
// at once and is kept for the next window.
void TestSpellingWindow::languageSwitch() {
    m_form->headlineEdit->setText(QStringLiteral("Haus house"));
    m_form->articleEdit->setPlainText(QStringLiteral("Das Haus is a house"));
    QTRY_COMPARE(spelling()->headlineMarks().size(), 1);
    // The text mixes both languages so that the marks swap: English marks "Das" and "Haus", German
    // marks "is" and "house". The "a" is expected to pass in both.
    QCOMPARE(underlinedWords(m_form->articleEdit), (QStringList{"Das", "Haus"}));

    QMenu* menu = openMenu(m_form->articleEdit, 1, true);
    QVERIFY(menu);
    auto* languages = menu->findChild<QMenu*>(QStringLiteral("spellingLanguageMenu"));
    QVERIFY(languages);
    QAction* english = actionWithData(languages, QStringLiteral("en_US"));
    QAction* german = actionWithData(languages, QStringLiteral("de_DE"));
    QVERIFY(english && german);
    QVERIFY(english->isChecked());
    QVERIFY(!german->isChecked());
    QCOMPARE(english->text(), QStringLiteral("American English"));
    // Debian's German dictionary also serves Belgium and Luxembourg.
    QVERIFY(german->text().startsWith(QStringLiteral("Deutsch")));
    german->trigger();
    menu->close();

    QCOMPARE(spelling()->checker().language(), QStringLiteral("de_DE"));
    QCOMPARE(underlinedWords(m_form->articleEdit), (QStringList{"is", "house"}));
    // The count is 1 in either language, so the marked text is compared too: the mark has to move
    // from "Haus" at 0 to "house" at 5.
    QCOMPARE(spelling()->headlineMarks().size(), 1);
    QCOMPARE(m_form->headlineEdit->text().mid(spelling()->headlineMarks().first().start, 5),
             QStringLiteral("house"));
    QCOMPARE(QSettings(EditorSpelling::settingsFile(), QSettings::IniFormat)
                 .value(EditorSpelling::languageKey())
                 .toString(),
             QStringLiteral("de_DE"));

    openWindow();
    // LC_ALL is still en_US here, so German can only come from the stored choice, which takes
    // precedence over the locale.
    QCOMPARE(spelling()->checker().language(), QStringLiteral("de_DE"));
    menu = openMenu(m_form->articleEdit, 0, true);
    QVERIFY(menu);
    languages = menu->findChild<QMenu*>(QStringLiteral("spellingLanguageMenu"));
    QVERIFY(actionWithData(languages, QStringLiteral("de_DE"))->isChecked());
    QVERIFY(!actionWithData(languages, QStringLiteral("en_US"))->isChecked());
    menu->close();
}

void TestSpellingWindow::languageFromTheLocale_data() {
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << QByteArray("de_DE.UTF-8") << "de_DE";
    // The region need not match: Austrian German takes the de_DE dictionary, just as en_GB takes
    // en_US.
    QTest::newRow("Austrian German") << QByteArray("de_AT.UTF-8") << "de_DE";
    QTest::newRow("English") << QByteArray("en_GB.UTF-8") << "en_US";
    // A locale in neither language falls back to American English.
    QTest::newRow("French") << QByteArray("fr_FR.UTF-8") << "en_US";
}

// Until the user picks a language, it follows the locale.
void TestSpellingWindow::languageFromTheLocale() {
    QFETCH(QByteArray, locale);
    QFETCH(QString, language);
    qputenv("LC_ALL", locale);
    // The window from init was set up under en_US, so a new one is needed to take up the changed
    // locale. init sets en_US again before the next row.
    openWindow();
    QCOMPARE(spelling()->checker().language(), language);
}

QTEST_MAIN(TestSpellingWindow)
#include "tst_spelling_window.moc"
