#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// The words of a text that spelling looks at: runs of letters (with an apostrophe or a hyphen
// inside), outside HTML tags and entities, never a word with a digit in it and never a web or
// mail address or a file name. A tag may go on over the end of the text (a tag broken over two
// lines of the article); insideTag carries that from one text to the next.
namespace SpellingWords {

struct Word {
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    bool operator==(const Word&) const = default;
};

// The words of text. insideTag says whether text begins within a tag, and says afterwards
// whether it ends within one.
QList<Word> find(const QString& text, bool* insideTag = nullptr);
// The word that position touches (inside it or right after it); length 0 when none does.
Word at(const QString& text, int position, bool startsInsideTag = false);

} // namespace SpellingWords

// Spelling in one language at a time with the Hunspell dictionaries of the system, plus the
// user's own words. A dictionary is a pair <language>.aff and <language>.dic ("en_US", "de_DE")
// in one of the dictionary folders; its words are in the character set that the .aff names
// (UTF-8 or ISO-8859-1 mostly), and every word goes through that set on its way in and out.
// The answer for each word is kept, so that checking a long text again after one change costs
// little more than finding its words. Lives on one thread.
class SpellChecker {
public:
    // The personal word list: one word a line, UTF-8; with no file name, the words added are
    // kept for this run only.
    SpellChecker(QStringList dictionaryFolders, QString personalWordsFile);
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    // Where Debian and other systems keep Hunspell dictionaries; $DICPATH first when set.
    static QStringList systemDictionaryFolders();
    // personal-dictionary.txt in the user's data folder.
    static QString defaultPersonalWordsFile();

    // The languages that have both files in a dictionary folder and a character set we can read,
    // sorted.
    QStringList availableLanguages() const;
    // The language for a locale name such as "de_AT.UTF-8": the locale's own when it is
    // available, German ones to de_DE, everything else to en_US; when that is not available either,
    // the first available; empty when there is none.
    static QString languageForLocale(const QString& localeName, const QStringList& available);
    // The locale that messages are shown in: LC_ALL, else LC_MESSAGES, else LANG.
    static QString messagesLocale();

    // Loads the dictionary of language. False, and no language, when it cannot be loaded.
    bool setLanguage(const QString& language);
    // Empty while no dictionary is loaded; then every word counts as right.
    QString language() const { return m_language; }

    bool isCorrect(const QString& word);
    // Up to most replacements for word, the likeliest first.
    QStringList suggestions(const QString& word, int most = 5);
    // The ranges of the misspelt words of text (see SpellingWords::find()).
    QList<SpellingWords::Word> misspelt(const QString& text, bool* insideTag = nullptr);

    // Adds word to the personal word list, which is written again at once (whole or not at
    // all); throws CommandError when it cannot be written. The word counts as right from now on
    // in every language.
    void addToPersonalWords(const QString& word);
    QStringList personalWords() const { return m_personalWords; }
    const QString& personalWordsFile() const { return m_personalWordsFile; }

private:
    struct Dictionary {
        QString affFile;
        QString dicFile;
    };
    // The dictionary files of language, if it is available.
    bool findDictionary(const QString& language, Dictionary* found) const;
    // The character set named by the SET line of an .aff file ("UTF-8" when it has none).
    static QByteArray characterSet(const QString& affFile);
    static bool readableCharacterSet(const QByteArray& name);
    std::string encode(const QString& word, bool* ok) const;
    QString decode(const std::string& bytes) const;
    bool lookUp(const QString& word);
    void loadPersonalWords();

    QStringList m_dictionaryFolders;
    QString m_personalWordsFile;
    QStringList m_personalWords;
    QString m_language;
    std::unique_ptr<Hunspell> m_hunspell;
    // The dictionary's character set is Latin-1 (else UTF-8).
    bool m_latin1 = false;
    QHash<QString, bool> m_answers;
};
