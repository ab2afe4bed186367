/*
 * Hands each paragraph to the spell checker with a flag telling whether it starts inside an HTML
 * tag, and stores the flag's final value as the block state that the next paragraph reads.
 */
#include "ui/SpellingHighlighter.h"

#include "core/SpellChecker.h"

SpellingHighlighter::SpellingHighlighter(SpellChecker& checker, QTextDocument* document)
    : QSyntaxHighlighter(document), m_checker(checker) {}

QTextCharFormat SpellingHighlighter::misspeltFormat() {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    format.setUnderlineColor(QColor(Qt::red));
    return format;
}

bool SpellingHighlighter::startsInsideTag(const QTextBlock& block) {
    const QTextBlock previous = block.previous();
    return previous.isValid() && previous.userState() == EndsInsideTag;
}

void SpellingHighlighter::highlightBlock(const QString& text) {
    // The first paragraph has no predecessor and gets -1 here, so it starts outside a tag.
    bool insideTag = previousBlockState() == EndsInsideTag;
    const QTextCharFormat format = misspeltFormat();
    for (const SpellingWords::Word& word : m_checker.misspelt(text, &insideTag))
        setFormat(word.start, word.length, format);
    setCurrentBlockState(insideTag ? EndsInsideTag : 0);
}
