#pragma once

#include "core/SpellChecker.h"

#include <QObject>
#include <QPoint>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTimer;
class SpellingHighlighter;

// Spelling in the headline and the article: misspelt words are underlined as they are typed,
// and the edit menu of either field offers replacements for the misspelt word under the mouse
// (or the cursor, when the menu is opened from the keyboard), "Add to dictionary" and the
// spelling language. One language serves both fields; it comes from the locale until the user
// picks one, which the user's settings keep.
//
// The article is a QPlainTextEdit with a highlighter on its document. The headline is a
// QLineEdit, which has no character formats of its own; its text layout takes formats only the
// way an input method gives them for its pre-edit text, so the underlines go to it as such an
// event, with an empty pre-edit and no text committed: the text, its undo history and its
// signals stay untouched. While a real input method composes in the headline, its underlines
// wait.
class EditorSpelling : public QObject {
    Q_OBJECT
public:
    EditorSpelling(QLineEdit* headline, QPlainTextEdit* article, QObject* parent);
    ~EditorSpelling() override;

    SpellChecker& checker() { return m_checker; }
    // Switches both fields to language and keeps it in the user's settings.
    void setLanguage(const QString& language);
    // The file of the user's settings (in the user's configuration folder).
    static QString settingsFile();
    // The key under which the settings keep the language.
    static QString languageKey();
    // The name of a language as the submenu shows it, "American English", "Deutsch"; with its
    // country, "Deutsch (Deutschland)".
    static QString languageCaption(const QString& language, bool withTerritory = false);

    // The misspelt words of the headline as they are underlined now.
    QList<SpellingWords::Word> headlineMarks() const { return m_headlineMarks; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The standard edit menu of the field, with the spelling items for the word at position.
    QMenu* makeMenu(QWidget* field, int position);
    void addWordItems(QMenu* menu, QWidget* field, int position);
    void addLanguageMenu(QMenu* menu);
    // Puts replacement in place of the word of field at [start, start + length).
    void replaceWord(QWidget* field, int start, int length, const QString& replacement);
    void addToDictionary(const QString& word);
    // Checks both fields again, after a change of language or of the personal words.
    void recheck();
    void underlineHeadline();

    SpellChecker m_checker;
    QLineEdit* m_headline;
    QPlainTextEdit* m_article;
    SpellingHighlighter* m_highlighter;
    // The headline is underlined again once its change has been handled.
    QTimer* m_headlineTimer;
    QList<SpellingWords::Word> m_headlineMarks;
    // An input method shows pre-edit text in the headline now.
    bool m_headlineComposing = false;
    // The event with the underlines is on its way to the headline.
    bool m_sendingFormats = false;
};
