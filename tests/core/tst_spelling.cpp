// Spelling without a window: which words of a text are looked at, the choice of the language,
// the system's English and German dictionaries, a dictionary in ISO-8859-1, and the personal
// word list.

#include "core/CommandError.h"
#include "core/SpellChecker.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Cuts each found word out of the text by its start and length, so a test can compare plain
// strings. An offset that is wrong by one shows up as a shifted or clipped word.
QStringList wordsOf(const QString& text, const QList<SpellingWords::Word>& words) {
    QStringList found;
    for (const SpellingWords::Word& word : words)
        found.append(text.mid(word.start, word.length));
    return found;
}

// The folder must exist already, as QFile creates none. The file is closed when the function
// returns, so a checker made afterwards sees all the bytes. A failed check records the failure but
// leaves only this helper, and the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Both the check for installed dictionaries and the checkers of the system tests use this folder,
// so a test is skipped or run by the same place it then reads.
const QString kSystemFolder = QStringLiteral("/usr/share/hunspell");

// Looks for the .dic file only. Whether the language can really be loaded is proved by the
// setLanguage() check in the tests that call this.
bool hasSystemDictionary(const QString& language) {
    return QFile::exists(kSystemFolder + QLatin1Char('/') + language + QStringLiteral(".dic"));
}

} // namespace

// The class has no fields: each test makes its own checker and folders, so the tests can run
// singly or in another order. A slot ending in _data fills the table from which the slot of the
// same name fetches one row per run.
class TestSpelling : public QObject {
    Q_OBJECT

private slots:
    void wordsOfAText_data();
    void wordsOfAText();
    void tagGoesOnIntoTheNextText();
    void wordAtAPosition_data();
    void wordAtAPosition();
    void languageForLocale_data();
    void languageForLocale();
    void availableLanguages();
    void english();
    void german_data();
    void german();
    void latin1Dictionary();
    void personalWords();
    void personalWordsThatCannotBeWritten();
};

void TestSpelling::wordsOfAText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("plain") << "Put HEADER here" << QStringList{"Put", "HEADER", "here"};
    QTest::newRow("punctuation") << "Well, (yes): no!" << QStringList{"Well", "yes", "no"};
    // The same character joins inside a word and is dropped at its edge: don't stays whole, while
    // 'quoted' loses both marks. The typographic apostrophe joins like the straight one.
    QTest::newRow("apostrophes and hyphens join")
        << "don't don’t well-known 'quoted' -dash-"
        << QStringList{"don't", "don’t", "well-known", "quoted", "dash"};
    QTest::newRow("umlauts") << "Größe Grüße" << QStringList{"Größe", "Grüße"};
    // The o and its combining diaeresis are two characters, so the word spans seven positions for
    // six visible letters. It must come back as written, not cut at the mark and not composed.
    QTest::newRow("combining mark")
        << QStringLiteral("Gro\u0308sse") << QStringList{QStringLiteral("Gro\u0308sse")};
    // A digit discards the whole run of characters: abc123 does not leave abc, and 2nd does not
    // leave nd.
    QTest::newRow("words with digits left out") << "abc123 2nd MP3 ok" << QStringList{"ok"};
    QTest::newRow("tags left out") << "<b>Helo</b> <i>wrld</i>" << QStringList{"Helo", "wrld"};
    QTest::newRow("attributes left out")
        << "<a href=\"page.htm\" title=\"Tittle here\">link tekst</a>"
        << QStringList{"link", "tekst"};
    QTest::newRow("tag right after a word") << "word<br>next" << QStringList{"word", "next"};
    QTest::newRow("comment") << "<!-- notte --> text" << QStringList{"text"};
    // Named and numeric entities both vanish, and &nbsp; still parts Jerry from go.
    QTest::newRow("entities left out")
        << "Tom &amp; Jerry&nbsp;go &#228;" << QStringList{"Tom", "Jerry", "go"};
    // The less-than sign is followed by a blank, so it opens no tag. If it did, the b after it
    // would be swallowed.
    QTest::newRow("a lone less-than is text") << "a < b" << QStringList{"a", "b"};
    QTest::newRow("web addresses left out")
        << "see https://example.org/pagee and www.examle.com now"
        << QStringList{"see", "and", "now"};
    QTest::newRow("mail address left out") << "mail alise@example.org" << QStringList{"mail"};
    // A dot with letters on both sides makes the whole run a name. The dot in "end." has nothing
    // after it and is plain punctuation, so the word counts.
    QTest::newRow("host and file names left out")
        << "morvane.example index.htm end." << QStringList{"end"};
    QTest::newRow("empty") << "" << QStringList{};
}

void TestSpelling::wordsOfAText() {
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(wordsOf(text, SpellingWords::find(text)), words);
}

// A tag broken over two lines of the article: the second line starts inside it.
void TestSpelling::tagGoesOnIntoTheNextText() {
    // The flag goes in as the state at the start of a text and comes out as the state at its end,
    // so one variable has to be carried through the texts in order.
    bool insideTag = false;
    const QString first = QStringLiteral("one <a href=\"x\"");
    QCOMPARE(wordsOf(first, SpellingWords::find(first, &insideTag)), QStringList{"one"});
    QVERIFY(insideTag);
    const QString second = QStringLiteral("title=\"nott\">two");
    // Without the flag carried over, title and nott would be taken for words. The closing bracket
    // ends the tag, and only two is left.
    QCOMPARE(wordsOf(second, SpellingWords::find(second, &insideTag)), QStringList{"two"});
    QVERIFY(!insideTag);
}

// The positions count from 0 in the text of the test below: Helo covers 0 to 3, the tag <b> 5 to
// 7, wrld 8 to 11, the closing tag 12 to 15, and x stands at 18.
void TestSpelling::wordAtAPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("word");
    // "Helo <b>wrld</b> x"
    QTest::newRow("start of a word") << 0 << "Helo";
    QTest::newRow("inside") << 2 << "Helo";
    // Position 4 is the blank behind the last letter. It still belongs to Helo, as a cursor at the
    // end of a word does.
    QTest::newRow("right after") << 4 << "Helo";
    QTest::newRow("inside a tag") << 6 << "";
    QTest::newRow("word in a tag") << 9 << "wrld";
    // Position 16 has the end of a tag before it and a second blank after it, so it touches no
    // word.
    QTest::newRow("blank between") << 16 << "";
}

void TestSpelling::wordAtAPosition() {
    QFETCH(int, position);
    QFETCH(QString, word);
    const QString text = QStringLiteral("Helo <b>wrld</b>  x");
    const SpellingWords::Word found = SpellingWords::at(text, position);
    // Rows without a word need an empty piece here, which a length of 0 gives. A length of -1
    // would make mid() return the rest of the text.
    QCOMPARE(text.mid(found.start, found.length), word);
}

// The rows fix the order of choice: the exact locale, then the same language from another country,
// then en_US, then the first one available, and an empty string if there is none.
void TestSpelling::languageForLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QString>("language");
    const QStringList both{"de_DE", "en_US"};
    QTest::newRow("German") << "de_DE.UTF-8" << both << "de_DE";
    QTest::newRow("Austrian German") << "de_AT.UTF-8" << both << "de_DE";
    // de_DE would fit too, but the exact match goes first.
    QTest::newRow("Swiss German with its own")
        << "de_CH.UTF-8" << QStringList{"de_CH", "de_DE"} << "de_CH";
    QTest::newRow("modifier") << "de_DE@euro" << both << "de_DE";
    QTest::newRow("English") << "en_GB.UTF-8" << both << "en_US";
    QTest::newRow("French without its dictionary") << "fr_FR.UTF-8" << both << "en_US";
    QTest::newRow("C") << "C" << both << "en_US";
    QTest::newRow("C.UTF-8") << "C.UTF-8" << both << "en_US";
    QTest::newRow("no locale") << "" << both << "en_US";
    // Neither French nor English is there, so the first entry, de_DE, is taken.
    QTest::newRow("no English") << "fr_FR" << QStringList{"de_DE", "nl_NL"} << "de_DE";
    QTest::newRow("no dictionary") << "de_DE" << QStringList{} << "";
}

void TestSpelling::languageForLocale() {
    QFETCH(QString, locale);
    QFETCH(QStringList, available);
    QFETCH(QString, language);
    QCOMPARE(SpellChecker::languageForLocale(locale, available), language);
}

// Pairs with both files and a character set that can be read; the first folder wins.
void TestSpelling::availableLanguages() {
    QTemporaryDir first, second;
    auto pair = [](const QTemporaryDir& dir, const QString& name, const QByteArray& aff) {
        writeFile(dir.filePath(name + QStringLiteral(".aff")), aff);
        writeFile(dir.filePath(name + QStringLiteral(".dic")), "1\nword\n");
    };
    pair(first, QStringLiteral("en_US"), "SET UTF-8\n");
    // Without a SET line the character set is ISO-8859-1, which can be read, so xx_XX is listed.
    pair(first, QStringLiteral("xx_XX"), "# no SET line: ISO-8859-1\nTRY abc\n");
    // Both files exist, but KOI8-R is not among the sets that can be read, so the language is
    // neither listed nor accepted by setLanguage().
    pair(first, QStringLiteral("ru_RU"), "SET KOI8-R\n");
    // A complete pair in a readable set that must still be left out, so its name alone decides.
    pair(first, QStringLiteral("hyph_de_DE"), "SET UTF-8\n");
    // A .dic file without its .aff file makes no pair.
    writeFile(first.filePath(QStringLiteral("nl_NL.dic")), "1\nwoord\n");
    pair(second, QStringLiteral("de_DE"), "SET ISO8859-1\n");
    pair(second, QStringLiteral("en_US"), "SET UTF-8\n");

    SpellChecker checker({first.path(), second.path()}, first.filePath(QStringLiteral("mine")));
    // The list is sorted across the folders: de_DE from the second comes before en_US from the
    // first, and en_US, present in both, appears once.
    QCOMPARE(checker.availableLanguages(), (QStringList{"de_DE", "en_US", "xx_XX"}));
    QVERIFY(!checker.setLanguage(QStringLiteral("ru_RU")));
    QVERIFY(!checker.setLanguage(QStringLiteral("../en_US")));
    // Refused choices leave the checker without a language.
    QCOMPARE(checker.language(), QString());
    // Without a dictionary nothing is marked.
    QVERIFY(checker.isCorrect(QStringLiteral("qwxz")));
    QVERIFY(checker.misspelt(QStringLiteral("qwxz zzq")).isEmpty());
}

void TestSpelling::english() {
    if (!hasSystemDictionary(QStringLiteral("en_US")))
        QSKIP("hunspell-en-us is not installed");
    // The word list does not exist, which must not keep the checker from working. Nothing is added
    // in this test, so nothing is written there.
    SpellChecker checker({kSystemFolder}, QStringLiteral("/nonexistent/words"));
    QVERIFY(checker.setLanguage(QStringLiteral("en_US")));
    QVERIFY(checker.isCorrect(QStringLiteral("Hello")));
    QVERIFY(checker.isCorrect(QStringLiteral("don’t")));
    QVERIFY(!checker.isCorrect(QStringLiteral("Helo")));
    const QStringList suggestions = checker.suggestions(QStringLiteral("recieve"));
    // value(0) gives an empty string for an empty list, so the check then fails with its message
    // instead of reading past the end.
    QVERIFY2(suggestions.value(0) == QStringLiteral("receive"), qPrintable(suggestions.join(u' ')));
    QVERIFY(suggestions.size() <= 5);
    const QString text = QStringLiteral("Put HEADER here, Helo <b>wrld</b> https://exmple.org");
    QCOMPARE(wordsOf(text, checker.misspelt(text)), (QStringList{"Helo", "wrld"}));
}

// An empty third column means that the suggestions are not looked at. Otherwise the word given
// must be the first suggestion, not just one of them.
void TestSpelling::german_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<QString>("suggested");
    QTest::newRow("Größe") << "Größe" << true << "";
    QTest::newRow("Grösse") << "Grösse" << false << "Größe";
    QTest::newRow("Groesse") << "Groesse" << false << "Größe";
    QTest::newRow("Strasse") << "Strasse" << false << "Straße";
    QTest::newRow("Aerger") << "Aerger" << false << "Ärger";
    QTest::newRow("English word") << "Hello" << false << "";
}

void TestSpelling::german() {
    QFETCH(QString, word);
    QFETCH(bool, correct);
    QFETCH(QString, suggested);
    if (!hasSystemDictionary(QStringLiteral("de_DE")))
        QSKIP("hunspell-de-de is not installed");
    SpellChecker checker({kSystemFolder}, QStringLiteral("/nonexistent/words"));
    QVERIFY(checker.setLanguage(QStringLiteral("de_DE")));
    QCOMPARE(checker.isCorrect(word), correct);
    if (!suggested.isEmpty()) {
        const QStringList suggestions = checker.suggestions(word);
        QVERIFY2(!suggestions.isEmpty() && suggestions.first() == suggested,
                 qPrintable(suggestions.join(u' ')));
    }
}

// A dictionary whose words are ISO-8859-1 bytes: words go in and suggestions come out converted.
void TestSpelling::latin1Dictionary() {
    QTemporaryDir dir;
    // toLatin1() turns each umlaut into the single byte that the SET line announces. As UTF-8 it
    // would be two bytes, and the dictionary would hold other words.
    writeFile(
        dir.filePath(QStringLiteral("de_XX.aff")),
        QStringLiteral("SET ISO8859-1\nTRY esianrtolcdugmphbyfvkwzäüößESIANRTOLCDUGMPHBYFVKWZÄÜÖ\n")
            .toLatin1());
    writeFile(dir.filePath(QStringLiteral("de_XX.dic")),
              QStringLiteral("3\nGröße\nStraße\nHaus\n").toLatin1());
    SpellChecker checker({dir.path()}, dir.filePath(QStringLiteral("mine")));
    QVERIFY(checker.setLanguage(QStringLiteral("de_XX")));
    QVERIFY(checker.isCorrect(QStringLiteral("Größe")));
    QVERIFY(checker.isCorrect(QStringLiteral("Haus")));
    QVERIFY(!checker.isCorrect(QStringLiteral("Grösse")));
    // Omega has no place in ISO-8859-1, so the word cannot be converted for this dictionary. It
    // must count as wrong and bring no suggestions, rather than be looked up in a damaged form.
    QVERIFY(!checker.isCorrect(QStringLiteral("Ωmega")));
    QCOMPARE(checker.suggestions(QStringLiteral("Ωmega")), QStringList());
    const QStringList suggestions = checker.suggestions(QStringLiteral("Grösse"));
    QVERIFY2(suggestions.contains(QStringLiteral("Größe")), qPrintable(suggestions.join(u' ')));
    QCOMPARE(checker.suggestions(QStringLiteral("Groesse")).value(0), QStringLiteral("Größe"));

    checker.addToPersonalWords(QStringLiteral("Müsli"));
    QVERIFY(checker.isCorrect(QStringLiteral("Müsli")));
}

// Added words count as right at once, in every language, and in the next run; the file holds one
// word a line.
void TestSpelling::personalWords() {
    if (!hasSystemDictionary(QStringLiteral("en_US")) ||
        !hasSystemDictionary(QStringLiteral("de_DE")))
        QSKIP("hunspell-en-us or hunspell-de-de is not installed");
    QTemporaryDir dir;
    // The folders data and morvane do not exist yet, so adding the first word has to create them.
    const QString file = dir.filePath(QStringLiteral("data/morvane/personal-dictionary.txt"));
    {
        SpellChecker checker({kSystemFolder}, file);
        QVERIFY(checker.setLanguage(QStringLiteral("en_US")));
        QVERIFY(!checker.isCorrect(QStringLiteral("Morvane")));
        checker.addToPersonalWords(QStringLiteral("Morvane"));
        checker.addToPersonalWords(QStringLiteral("Grüßli"));
        // The word is added a second time on purpose: the file compared below holds it once.
        checker.addToPersonalWords(QStringLiteral("Morvane"));
        QVERIFY(checker.isCorrect(QStringLiteral("Morvane")));
        QVERIFY(checker.isCorrect(QStringLiteral("Grüßli")));
        // The change of language comes after the words were added, so they must be carried over to
        // the newly loaded dictionary.
        QVERIFY(checker.setLanguage(QStringLiteral("de_DE")));
        QVERIFY(checker.isCorrect(QStringLiteral("Morvane")));
    }
    // A file that cannot be opened gives a text of its own, so a failed comparison tells it apart
    // from an empty file.
    const auto content = [&file] {
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll())
                                                 : QStringLiteral("(unreadable)");
    };
    QCOMPARE(content(), QStringLiteral("Morvane\nGrüßli\n"));

    SpellChecker next({kSystemFolder}, file);
    QCOMPARE(next.personalWords(), (QStringList{"Morvane", "Grüßli"}));
    QVERIFY(next.setLanguage(QStringLiteral("en_US")));
    QVERIFY(next.isCorrect(QStringLiteral("Morvane")));
    QVERIFY(next.misspelt(QStringLiteral("Morvane Grüßli")).isEmpty());

    // A word written into the file meanwhile is kept when the next one is added.
    SpellChecker other({kSystemFolder}, file);
    other.addToPersonalWords(QStringLiteral("Blogroll"));
    // This checker read the list before Blogroll was added and knows only two words. Writing the
    // file from that memory alone would lose Blogroll, so the add must respect what the file holds
    // now.
    next.addToPersonalWords(QStringLiteral("Permalink"));
    QCOMPARE(content(), QStringLiteral("Morvane\nGrüßli\nBlogroll\nPermalink\n"));
}

void TestSpelling::personalWordsThatCannotBeWritten() {
    QTemporaryDir dir;
    // The folder of the list is a file.
    writeFile(dir.filePath(QStringLiteral("data")), "x");
    // No dictionary folder is given, as adding a word needs no language. A file in the folder's
    // place makes the write fail even for root, which missing permissions would not.
    SpellChecker checker({}, dir.filePath(QStringLiteral("data/personal-dictionary.txt")));
    QVERIFY_THROWS_EXCEPTION(CommandError, checker.addToPersonalWords(QStringLiteral("Morvane")));
    // A word that could not be saved must not stay in memory either, so the list never shows more
    // than the file keeps.
    QCOMPARE(checker.personalWords(), QStringList());
}

// The guiless main sets up a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSpelling)
#include "tst_spelling.moc"
