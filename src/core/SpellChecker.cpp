/*
 * Finds the words in article text and checks them against a Hunspell dictionary and the user's own
 * word list. misspelt() takes word ranges from SpellingWords::find() and passes each word to
 * isCorrect(), which tries the kept answers, then the personal words, then Hunspell through
 * lookUp(). setLanguage() must succeed before real checking starts. Words reach Hunspell through
 * encode() and suggestions return through decode(), both steered by m_latin1. The kept answers
 * hold for one dictionary only, so changing the language empties them, as does adding a word.
 */
#include "core/SpellChecker.h"

#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <hunspell.hxx>

#include <algorithm>

namespace SpellingWords {

namespace {

// Marks count as well, so an accent stored as a character of its own (e followed by U+0301) does
// not cut a word in two.
bool isWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c.isMark();
}

// Characters that join two parts into one word: "don't", "don’t", "well-known".
bool isJoiner(QChar c) {
    return c == QLatin1Char('\'') || c == QChar(0x2019) || c == QLatin1Char('-');
}

// Only a letter, '/', '!' or '?' directly after '<' opens a tag. The '<' in "a < b" is plain text,
// and so is one that ends the text.
bool startsTag(const QString& text, int i) {
    if (text.at(i) != QLatin1Char('<') || i + 1 >= text.size())
        return false;
    const QChar next = text.at(i + 1);
    return next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') ||
           next == QLatin1Char('?');
}

// The length of an entity ("&amp;", "&#228;") at i, 0 when there is none.
int entityLength(const QString& text, int i) {
    // For "&amp;" at 0, j stops at 4 on the semicolon and the result is 5. "&;" has no name and
    // "R&D" no semicolon, so both give 0.
    int j = i + 1;
    while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == QLatin1Char('#')))
        ++j;
    return j > i + 1 && j < text.size() && text.at(j) == QLatin1Char(';') ? j + 1 - i : 0;
}

// A web or mail address, a host or a file name: no words to check in it.
bool isAddress(QStringView chunk) {
    if (chunk.contains(u"://") || chunk.contains(QLatin1Char('@')) ||
        chunk.startsWith(u"www.", Qt::CaseInsensitive) ||
        chunk.startsWith(u"mailto:", Qt::CaseInsensitive))
        return true;
    // "example.org", "index.htm": a dot between two letters or digits.
    for (qsizetype i = 1; i + 1 < chunk.size(); ++i) {
        // The loop bounds leave a neighbour on both sides, so the full stop that ends a sentence
        // does not make its last word an address.
        if (chunk.at(i) == QLatin1Char('.') && isWordCharacter(chunk.at(i - 1)) &&
            isWordCharacter(chunk.at(i + 1)))
            return true;
    }
    return false;
}

// Appends the words between begin and end. Positions count from the start of the whole text, not
// from begin, so callers can use them on text directly.
void addWords(const QString& text, int begin, int end, QList<Word>& words) {
    int p = begin;
    while (p < end) {
        if (!isWordCharacter(text.at(p))) {
            ++p;
            continue;
        }
        const int start = p;
        bool digit = false;
        while (p < end) {
            const QChar c = text.at(p);
            if (isWordCharacter(c)) {
                digit = digit || c.isNumber();
                ++p;
            } else if (isJoiner(c) && p + 1 < end && isWordCharacter(text.at(p + 1))) {
                // A joiner is taken only with a word character behind it. "dogs'" therefore yields
                // "dogs", and "one--two" yields two words.
                ++p;
            } else {
                break;
            }
        }
        // The flag covers the whole joined word, so "mp3-player" is dropped entirely rather than
        // leaving "player" to be checked.
        if (!digit)
            words.append({start, p - start});
    }
}

} // namespace

// Scans left to right in two states, inside a tag or outside. In "<b>Hi</b>" the first tag closes
// at 2, the piece "Hi" is reported as start 3, length 2, and the closing tag is skipped.
QList<Word> find(const QString& text, bool* insideTag) {
    QList<Word> words;
    bool inTag = insideTag && *insideTag;
    const int size = int(text.size());
    int i = 0;
    while (i < size) {
        if (inTag) {
            const int close = int(text.indexOf(QLatin1Char('>'), i));
            // The tag stays open to the end of the text. inTag is still true after the break, and
            // the caller passes it on to the next text.
            if (close < 0)
                break;
            i = close + 1;
            inTag = false;
            continue;
        }
        const QChar c = text.at(i);
        if (startsTag(text, i)) {
            inTag = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('&')) {
            // A bare '&' has entity length 0. The minimum of 1 moves past it, as the loop would
            // otherwise never end.
            i += std::max(1, entityLength(text, i));
            continue;
        }
        // A '<' that reaches this point opens no tag. It must be stepped over here, because the
        // piece below stops at '<' and would be empty, leaving i where it is.
        if (c.isSpace() || c == QLatin1Char('<')) {
            ++i;
            continue;
        }
        // One blank-separated piece, up to a tag or an entity within it.
        int end = i;
        while (end < size && !text.at(end).isSpace() && text.at(end) != QLatin1Char('<') &&
               text.at(end) != QLatin1Char('&'))
            ++end;
        // The address test needs the whole piece: addWords() would split "example.org" at the dot
        // into two words and check both.
        if (!isAddress(QStringView(text).mid(i, end - i)))
            addWords(text, i, end, words);
        i = end;
    }
    if (insideTag)
        *insideTag = inTag;
    return words;
}

Word at(const QString& text, int position, bool startsInsideTag) {
    // find() writes the state at the end of the text into this local copy; the result is not
    // needed here.
    bool inTag = startsInsideTag;
    for (const Word& word : find(text, &inTag)) {
        // The end is included so that a cursor just behind a word still finds it: in "a cat",
        // position 5 touches the word with start 2 and length 3. Words are at least one character
        // apart, so no position fits two.
        if (word.start <= position && position <= word.end())
            return word;
    }
    return {};
}

} // namespace SpellingWords

namespace {

// Brings the spellings of a set to one form for comparison: "ISO8859-1" and "iso-8859-1" both
// become "ISO88591", "UTF-8" becomes "UTF8".
QString normalisedCharacterSet(const QByteArray& name) {
    QString set = QString::fromLatin1(name).toUpper();
    set.remove(QLatin1Char('-'));
    set.remove(QLatin1Char('_'));
    return set;
}

bool isLatin1(const QByteArray& name) {
    return normalisedCharacterSet(name) == QLatin1String("ISO88591");
}

const QRegularExpression& languageName() {
    // "en_US", "de_DE", "de_DE_frami", "nl": never the "hyph_" or "th_" files of other tools.
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{2,3}(_[A-Za-z0-9]+)*$"));
    return pattern;
}

// The forms of a German word typed without umlauts or ß ("Groesse", "Strasse"): every choice of
// ae, oe, ue and ss written as ä, ö, ü and ß. A word has few such pairs; past eight the rest stay.
QStringList umlautForms(const QString& word) {
    struct Pair {
        const char16_t* typed;
        const char16_t* written;
    };
    static constexpr Pair pairs[] = {{u"ae", u"ä"}, {u"oe", u"ö"}, {u"ue", u"ü"}, {u"Ae", u"Ä"},
                                     {u"Oe", u"Ö"}, {u"Ue", u"Ü"}, {u"AE", u"Ä"}, {u"OE", u"Ö"},
                                     {u"UE", u"Ü"}, {u"ss", u"ß"}};
    struct Site {
        int at;
        QString written;
    };
    // Places where a pair was typed, in ascending order. The limit of 8 keeps the number of forms
    // at 255 or fewer, since each place doubles the choices.
    QList<Site> sites;
    for (int i = 0; i + 1 < word.size() && sites.size() < 8; ++i) {
        for (const Pair& pair : pairs) {
            if (QStringView(word).mid(i, 2) == QStringView(pair.typed)) {
                sites.append({i, QString::fromUtf16(pair.written)});
                ++i; // the pairs do not overlap: "sss" is "ßs"
                break;
            }
        }
    }
    QStringList forms;
    // Each bit of choice stands for one site. Counting starts at 1 because 0 would give the word
    // unchanged. "Fuesse" has sites at 1 and 3, giving "Füsse", "Fueße" and "Füße".
    for (int choice = 1; choice < (1 << sites.size()); ++choice) {
        QString form;
        int from = 0;
        for (int s = 0; s < sites.size(); ++s) {
            if (!(choice & (1 << s)))
                continue;
            // Copies what lies between the last replaced pair and this one. Sites that were not
            // chosen fall into this stretch and stay as typed.
            form += QStringView(word).mid(from, sites[s].at - from);
            form += sites[s].written;
            from = sites[s].at + 2;
        }
        form += QStringView(word).mid(from);
        forms.append(form);
    }
    return forms;
}

} // namespace

SpellChecker::SpellChecker(QStringList dictionaryFolders, QString personalWordsFile)
    : m_dictionaryFolders(std::move(dictionaryFolders)),
      m_personalWordsFile(std::move(personalWordsFile)) {
    loadPersonalWords();
}

// Defined here because the header only declares Hunspell, and unique_ptr needs the complete type
// to delete it.
SpellChecker::~SpellChecker() = default;

QStringList SpellChecker::systemDictionaryFolders() {
    QStringList folders;
    const QString fromEnvironment = qEnvironmentVariable("DICPATH");
    for (const QString& folder : fromEnvironment.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    // Order matters: findDictionary() takes the first folder that holds both files, so folders
    // from DICPATH go ahead of these.
    folders << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/local/share/hunspell")
            << QStringLiteral("/usr/share/myspell/dicts");
    return folders;
}

QString SpellChecker::defaultPersonalWordsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/personal-dictionary.txt");
}

QStringList SpellChecker::availableLanguages() const {
    QStringList languages;
    for (const QString& folder : m_dictionaryFolders) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("*.dic")}, QDir::Files);
        for (const QString& file : files) {
            const QString language = QFileInfo(file).completeBaseName();
            // A language present in several folders is listed once, and files whose names are not
            // language names are passed over.
            if (languages.contains(language) || !languageName().match(language).hasMatch())
                continue;
            const QString aff = dir.filePath(language + QStringLiteral(".aff"));
            if (QFileInfo(aff).isFile() && readableCharacterSet(characterSet(aff)))
                languages.append(language);
        }
    }
    languages.sort();
    return languages;
}

QString SpellChecker::languageForLocale(const QString& localeName, const QStringList& available) {
    if (available.isEmpty())
        return {};
    // "de_AT.UTF-8@euro" -> "de_AT"
    QString name = localeName.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (available.contains(name))
        return name;
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    // An empty, "C" or "POSIX" locale names no language and goes straight to the general fallbacks
    // below.
    if (!language.isEmpty() && language != QLatin1String("C") &&
        language != QLatin1String("POSIX")) {
        // A dictionary of the same language: its main country first (de_DE for de_AT).
        QString main = language + QLatin1Char('_') + language.toUpper();
        if (available.contains(main))
            return main;
        for (const QString& candidate : available) {
            // Compares the whole language part. For "en_IE" the guess above is "en_EN"; with only
            // "en_GB" and "en_US" available, this picks "en_GB", the first in the list.
            if (candidate.section(QLatin1Char('_'), 0, 0) == language)
                return candidate;
        }
    }
    if (available.contains(QLatin1String("en_US")))
        return QStringLiteral("en_US");
    return available.first();
}

QString SpellChecker::messagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset, so the next one is asked.
        QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool SpellChecker::findDictionary(const QString& language, Dictionary* found) const {
    // language becomes part of a file path below, so a name with a slash or a dot is refused
    // before any folder is searched.
    if (!languageName().match(language).hasMatch())
        return false;
    for (const QString& folder : m_dictionaryFolders) {
        const QDir dir(folder);
        const QString aff = dir.filePath(language + QStringLiteral(".aff"));
        const QString dic = dir.filePath(language + QStringLiteral(".dic"));
        if (QFileInfo(aff).isFile() && QFileInfo(dic).isFile()) {
            if (!readableCharacterSet(characterSet(aff)))
                return false;
            *found = {aff, dic};
            return true;
        }
    }
    return false;
}

QByteArray SpellChecker::characterSet(const QString& affFile) {
    QFile file(affFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The SET line comes before any affix rule; Hunspell's own default is ISO-8859-1.
    for (int line = 0; line < 500 && !file.atEnd(); ++line) {
        const QByteArray text = file.readLine().trimmed();
        // Both prefixes are 4 bytes long, which mid(4) cuts off; "SET UTF-8" gives "UTF-8".
        // trimmed() has already removed the line ending, including a carriage return.
        if (text.startsWith("SET ") || text.startsWith("SET\t"))
            return text.mid(4).trimmed();
    }
    return QByteArrayLiteral("ISO8859-1");
}

bool SpellChecker::readableCharacterSet(const QByteArray& name) {
    // These are the two sets that encode() and decode() can handle. Accepting another one here
    // would need a conversion there too.
    return normalisedCharacterSet(name) == QLatin1String("UTF8") || isLatin1(name);
}

bool SpellChecker::setLanguage(const QString& language) {
    if (language == m_language && m_hunspell)
        return true;
    // The old state goes before the new dictionary is looked for, so a failure leaves no language
    // loaded instead of the former one. The kept answers belong to the old dictionary and would be
    // wrong for the next.
    m_hunspell.reset();
    m_language.clear();
    m_answers.clear();
    Dictionary dictionary;
    if (!findDictionary(language, &dictionary))
        return false;
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(dictionary.affFile).constData(),
                                            QFile::encodeName(dictionary.dicFile).constData());
    // Must be set before the loop below, since encode() depends on it.
    m_latin1 = isLatin1(QByteArray::fromStdString(m_hunspell->get_dict_encoding()));
    m_language = language;
    // A new Hunspell object knows nothing of the user's words. One that does not fit a Latin-1
    // dictionary is left out here, but isCorrect() still accepts it from m_personalWords.
    for (const QString& word : std::as_const(m_personalWords)) {
        bool ok = false;
        const std::string bytes = encode(word, &ok);
        if (ok)
            m_hunspell->add(bytes);
    }
    return true;
}

std::string SpellChecker::encode(const QString& word, bool* ok) const {
    if (!m_latin1) {
        *ok = true;
        return word.toStdString();
    }
    *ok = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() <= 0xff; });
    // Converting a character above 0xff to Latin-1 would lose it, and a different word would be
    // checked. ok is false instead, and the callers do without the word.
    return *ok ? word.toLatin1().toStdString() : std::string();
}

QString SpellChecker::decode(const std::string& bytes) const {
    return m_latin1 ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                    : QString::fromStdString(bytes);
}

// Needs a loaded dictionary: m_hunspell is used without a test, so callers check it first.
bool SpellChecker::lookUp(const QString& word) {
    bool ok = false;
    const std::string bytes = encode(word, &ok);
    // With a Latin-1 dictionary, a word containing U+2019 cannot be encoded at all. It fails here
    // and gets its chance below with the plain apostrophe.
    if (ok && m_hunspell->spell(bytes))
        return true;
    // A typographic apostrophe where the dictionary knows the plain one.
    if (word.contains(QChar(0x2019))) {
        QString plain = word;
        plain.replace(QChar(0x2019), QLatin1Char('\''));
        const std::string plainBytes = encode(plain, &ok);
        return ok && m_hunspell->spell(plainBytes);
    }
    return false;
}

bool SpellChecker::isCorrect(const QString& word) {
    if (!m_hunspell || word.isEmpty())
        return true;
    const auto known = m_answers.constFind(word);
    if (known != m_answers.constEnd())
        return *known;
    // A bound on what typing can pile up in one session; the answers come back cheaply.
    if (m_answers.size() > 200000)
        m_answers.clear();
    // The personal list matches exact spelling and works for words the dictionary's set cannot
    // hold. Other forms of those words are left to Hunspell, which was given them too.
    const bool correct = m_personalWords.contains(word) || lookUp(word);
    m_answers.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word, int most) {
    QStringList found;
    if (!m_hunspell || word.isEmpty())
        return found;
    bool ok = false;
    const std::string bytes = encode(word, &ok);
    if (!ok)
        return found;
    // Umlauts written out, as on a keyboard without them: the word as it is written comes first.
    if (m_language.startsWith(QLatin1String("de"))) {
        for (const QString& form : umlautForms(word)) {
            // umlautForms() only combines letters, so a form is offered only when the dictionary
            // knows it: "Strasse" brings up "Straße". lookUp() is used directly, which keeps these
            // trial forms out of m_answers.
            if (found.size() < most && lookUp(form))
                found.append(form);
        }
    }
    for (const std::string& suggestion : m_hunspell->suggest(bytes)) {
        const QString text = decode(suggestion);
        // Hunspell may suggest a form already found above; it is not listed twice.
        if (!text.isEmpty() && !found.contains(text))
            found.append(text);
        if (found.size() >= most)
            break;
    }
    return found;
}

QList<SpellingWords::Word> SpellChecker::misspelt(const QString& text, bool* insideTag) {
    QList<SpellingWords::Word> wrong;
    if (!m_hunspell) {
        // The text is still scanned without a dictionary, because insideTag must be right for the
        // text that follows.
        SpellingWords::find(text, insideTag);
        return wrong;
    }
    for (const SpellingWords::Word& word : SpellingWords::find(text, insideTag)) {
        if (!isCorrect(text.mid(word.start, word.length)))
            wrong.append(word);
    }
    return wrong;
}

void SpellChecker::addToPersonalWords(const QString& word) {
    const QString added = word.trimmed();
    // The file holds one word a line, so a line break inside a word would turn it into two entries
    // when read back.
    if (added.isEmpty() || added.contains(QLatin1Char('\n')))
        return;
    // Words put into the file since it was read (by hand, or by another window) stay in it.
    loadPersonalWords();
    if (m_personalWords.contains(added))
        return;
    // Works on a copy: if writing throws, m_personalWords has not taken in the new word, and a
    // later attempt is not turned away as already present.
    QStringList words = m_personalWords;
    words.append(added);
    if (!m_personalWordsFile.isEmpty()) {
        // The folder may not exist before the first word is saved.
        QDir().mkpath(QFileInfo(m_personalWordsFile).absolutePath());
        writeFileAtomically(m_personalWordsFile,
                            (words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    m_personalWords = words;
    // The running Hunspell object is told at once; otherwise it would learn the word only when
    // setLanguage() next loads a dictionary.
    if (m_hunspell) {
        bool ok = false;
        const std::string bytes = encode(added, &ok);
        if (ok)
            m_hunspell->add(bytes);
    }
    // Added words change the answers for their other forms ("Morvane" also "MORVANE").
    m_answers.clear();
}

void SpellChecker::loadPersonalWords() {
    // Merges the file into the list and removes nothing, so it can run again before each addition.
    // A file that cannot be opened, such as one not yet created, leaves the list as it is.
    if (m_personalWordsFile.isEmpty())
        return;
    QFile file(m_personalWordsFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    // The newline after the last word yields an empty piece, which is dropped below along with
    // blank lines.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString word = line.trimmed();
        if (!word.isEmpty() && !m_personalWords.contains(word))
            m_personalWords.append(word);
    }
}
