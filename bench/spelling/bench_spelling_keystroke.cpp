// One keystroke in a 5,000-word article, in the article's editor with the spelling highlighter
// (US English, the words underlined as they would be in the window) against the same editor
// without it: the key goes in, the changed paragraph is laid out again and the editor is painted.
// Two articles: one paragraph of 5,000 words (the worst case, since a change re-checks its whole
// paragraph) and 100 paragraphs of 50 words. Every 20th word is misspelt and every 50th is in
// bold, with a link now and then. The bar: a ratio of at most 1.5 for the single paragraph (the
// last line), and the highlighter's first check of the whole article reported beside it.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise; needs hunspell-en-us.

#include "core/SpellChecker.h"
#include "ui/SpellingHighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWords = 5000;
constexpr int kKeystrokes = 300;

QString article(int wordsPerParagraph) {
    static const char* const words[] = {
        "the",      "garden",  "behind",   "our",     "house",     "was",    "full",
        "of",       "apples",  "this",     "autumn",  "and",       "we",     "picked",
        "them",     "every",   "morning",  "before",  "breakfast", "while",  "neighbours",
        "walked",   "their",   "dogs",     "along",   "river",     "path",   "under",
        "yellow",   "leaves",  "that",     "fell",    "quietly",   "into",   "water",
        "children", "laughed", "pictures", "weekend", "market",    "bread",  "cheese",
        "coffee",   "friends", "stories",  "evening", "light",     "window", "letters"};
    static const char* const misspelt[] = {"recieve", "wierd", "occured", "seperate", "untill",
                                           "becuase", "thier", "freind",  "wich",     "tommorow"};
    QString text;
    for (int i = 0; i < kWords; ++i) {
        if (i > 0)
            text += (i % wordsPerParagraph == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
        QString word = QString::fromLatin1(i % 20 == 19 ? misspelt[(i / 20) % 10]
                                                        : words[(i * 7) % std::size(words)]);
        if (i % 50 == 25)
            word = QStringLiteral("<b>%1</b>").arg(word);
        else if (i % 250 == 100)
            word =
                QStringLiteral("<a href=\"https://example.org/p%1.htm\">%2</a>").arg(i).arg(word);
        text += word;
    }
    return text;
}

double medianMs(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The article's editor at its size in the window, with the text and the cursor in the middle of
// the first paragraph.
std::unique_ptr<QPlainTextEdit> editor(const QString& text) {
    auto edit = std::make_unique<QPlainTextEdit>();
    edit->resize(222, 115);
    edit->setPlainText(text);
    edit->show();
    QTextCursor cursor(edit->document());
    cursor.setPosition(int(edit->document()->firstBlock().length() / 2));
    edit->setTextCursor(cursor);
    edit->setFocus();
    QApplication::processEvents();
    return edit;
}

// One key typed, then the editor painted at once; in ms.
double keystroke(QPlainTextEdit* edit, int n) {
    static const char keys[] = "abcdefghij";
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(edit, keys[n % 10]);
    edit->viewport()->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Result {
    double plainMs;
    double spellingMs;
    double firstCheckMs;
};

Result measure(const QString& text, SpellChecker& checker) {
    auto plain = editor(text);
    auto spelling = editor(text);
    QElapsedTimer first;
    first.start();
    auto* highlighter = new SpellingHighlighter(checker, spelling->document());
    highlighter->rehighlight();
    const double firstCheckMs = double(first.nsecsElapsed()) / 1e6;
    for (int i = 0; i < 10; ++i) {
        keystroke(plain.get(), i);
        keystroke(spelling.get(), i);
    }
    std::vector<double> plainTimes, spellingTimes;
    for (int i = 0; i < kKeystrokes; ++i) {
        plainTimes.push_back(keystroke(plain.get(), i));
        spellingTimes.push_back(keystroke(spelling.get(), i));
    }
    return {medianMs(plainTimes), medianMs(spellingTimes), firstCheckMs};
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SpellChecker checker(SpellChecker::systemDictionaryFolders(), QString());
    if (!checker.setLanguage(QStringLiteral("en_US"))) {
        std::fprintf(stderr, "no en_US dictionary (hunspell-en-us)\n");
        return 2;
    }
    const Result paragraphs = measure(article(50), checker);
    // A new checker: the single paragraph's first check starts with no answers kept.
    SpellChecker fresh(SpellChecker::systemDictionaryFolders(), QString());
    fresh.setLanguage(QStringLiteral("en_US"));
    const Result single = measure(article(kWords), fresh);

    std::printf("one keystroke in a %d-word article, median of %d\n", kWords, kKeystrokes);
    std::printf("100 paragraphs: without spelling %.3f ms, with %.3f ms, ratio %.3f; first check "
                "%.1f ms\n",
                paragraphs.plainMs, paragraphs.spellingMs,
                paragraphs.spellingMs / paragraphs.plainMs, paragraphs.firstCheckMs);
    std::printf("one paragraph: without spelling %.3f ms, with %.3f ms; first check %.1f ms\n",
                single.plainMs, single.spellingMs, single.firstCheckMs);
    std::printf("ratio: %.3f\n", single.spellingMs / single.plainMs);
    return 0;
}
