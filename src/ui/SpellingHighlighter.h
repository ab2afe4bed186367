#pragma once

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>

class SpellChecker;

// Underlines the misspelt words of a document with a red wave, block by block: a change
// re-checks only the paragraph it is in (and the next ones while a tag left open changes),
// and the checker's answers per word make even one huge paragraph cheap to check again.
class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    SpellingHighlighter(SpellChecker& checker, QTextDocument* document);

    // The look of a misspelt word, in the article and in the headline.
    static QTextCharFormat misspeltFormat();
    // Whether the paragraph before block ends inside an HTML tag, so that block starts in it.
    static bool startsInsideTag(const QTextBlock& block);

protected:
    void highlightBlock(const QString& text) override;

private:
    // The block state of a paragraph that ends inside an HTML tag.
    static constexpr int EndsInsideTag = 1;
    SpellChecker& m_checker;
};
