#include "ui/EditorSpelling.h"

#include "core/CommandError.h"
#include "core/Texts.h"
#include "core/Translation.h"
#include "ui/SpellingHighlighter.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace {

// The most replacements the menu offers for one word.
constexpr int kMostSuggestions = 5;

} // namespace

EditorSpelling::EditorSpelling(QLineEdit* headline, QPlainTextEdit* article, QObject* parent)
    : QObject(parent),
      m_checker(SpellChecker::systemDictionaryFolders(), SpellChecker::defaultPersonalWordsFile()),
      m_headline(headline), m_article(article) {
    const QStringList available = m_checker.availableLanguages();
    const QString saved =
        QSettings(settingsFile(), QSettings::IniFormat).value(languageKey()).toString();
    m_checker.setLanguage(
        available.contains(saved)
            ? saved
            : SpellChecker::languageForLocale(SpellChecker::messagesLocale(), available));

    m_highlighter = new SpellingHighlighter(m_checker, m_article->document());

    m_headlineTimer = new QTimer(this);
    m_headlineTimer->setSingleShot(true);
    m_headlineTimer->setInterval(0);
    connect(m_headlineTimer, &QTimer::timeout, this, &EditorSpelling::underlineHeadline);
    connect(m_headline, &QLineEdit::textChanged, m_headlineTimer, qOverload<>(&QTimer::start));
    m_headlineTimer->start();

    m_headline->installEventFilter(this);
    m_article->installEventFilter(this);
    m_article->viewport()->installEventFilter(this);
}

EditorSpelling::~EditorSpelling() = default;

QString EditorSpelling::settingsFile() {
    // The same file as the language of the windows.
    return Translation::settingsFile();
}

QString EditorSpelling::languageKey() {
    return QStringLiteral("Spelling/Language");
}

QString EditorSpelling::languageCaption(const QString& language, bool withTerritory) {
    const QLocale locale(language);
    if (locale.language() == QLocale::C ||
        !language.startsWith(QLocale::languageToCode(locale.language())))
        return language;
    // The language as its speakers write it: "American English", "Deutsch".
    QString caption = locale.nativeLanguageName();
    if (caption.isEmpty())
        return language;
    caption[0] = caption[0].toUpper();
    if (withTerritory && !locale.nativeTerritoryName().isEmpty())
        caption += QStringLiteral(" (%1)").arg(locale.nativeTerritoryName());
    return caption;
}

void EditorSpelling::setLanguage(const QString& language) {
    if (!m_checker.setLanguage(language))
        return;
    QSettings settings(settingsFile(), QSettings::IniFormat);
    settings.setValue(languageKey(), language);
    settings.sync();
    recheck();
}

void EditorSpelling::recheck() {
    // New underlines are no change of the text: the document's change signals stay quiet, and the
    // window's comparison with the saved post and its recovery file with them. The document's
    // layout still redraws the lines.
    const QSignalBlocker quiet(m_article->document());
    m_highlighter->rehighlight();
    underlineHeadline();
}

void EditorSpelling::underlineHeadline() {
    m_headlineMarks = m_checker.misspelt(m_headline->text());
    // An event of ours would end the pre-edit text on show; the underlines follow when the input
    // method has committed it.
    if (m_headlineComposing)
        return;
    // The line edit places input method formats relative to its cursor.
    const int cursor = m_headline->cursorPosition();
    const QTextCharFormat format = SpellingHighlighter::misspeltFormat();
    QList<QInputMethodEvent::Attribute> attributes;
    for (const SpellingWords::Word& word : std::as_const(m_headlineMarks))
        attributes.append(
            {QInputMethodEvent::TextFormat, word.start - cursor, word.length, format});
    QInputMethodEvent event(QString(), attributes);
    m_sendingFormats = true;
    QCoreApplication::sendEvent(m_headline, &event);
    m_sendingFormats = false;
}

bool EditorSpelling::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_headline && event->type() == QEvent::InputMethod && !m_sendingFormats) {
        // A real input method composing a character (a dead key, a compose sequence, an Asian
        // input method) holds pre-edit text until it commits.
        const bool composing = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        if (m_headlineComposing && !composing)
            m_headlineTimer->start();
        m_headlineComposing = composing;
    }
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    const bool byMouse = menuEvent->reason() == QContextMenuEvent::Mouse;
    QMenu* menu = nullptr;
    if (watched == m_headline) {
        const int position =
            byMouse ? m_headline->cursorPositionAt(menuEvent->pos()) : m_headline->cursorPosition();
        menu = makeMenu(m_headline, position);
    } else if (watched == m_article || watched == m_article->viewport()) {
        // A click's place is in the viewport's coordinates.
        const int position = byMouse && watched == m_article->viewport()
                                 ? m_article->cursorForPosition(menuEvent->pos()).position()
                                 : m_article->textCursor().position();
        menu = makeMenu(m_article, position);
    } else {
        return QObject::eventFilter(watched, event);
    }
    // Opened without an event loop of its own; it goes when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(menuEvent->globalPos());
    return true;
}

QMenu* EditorSpelling::makeMenu(QWidget* field, int position) {
    QMenu* menu = field == m_headline ? m_headline->createStandardContextMenu()
                                      : m_article->createStandardContextMenu();
    menu->setObjectName(QStringLiteral("spellingMenu"));
    addWordItems(menu, field, position);
    addLanguageMenu(menu);
    return menu;
}

void EditorSpelling::addWordItems(QMenu* menu, QWidget* field, int position) {
    QString text;
    int offset = 0;
    bool insideTag = false;
    if (field == m_headline) {
        text = m_headline->text();
    } else {
        const QTextBlock block = m_article->document()->findBlock(position);
        text = block.text();
        offset = block.position();
        insideTag = SpellingHighlighter::startsInsideTag(block);
    }
    const SpellingWords::Word word = SpellingWords::at(text, position - offset, insideTag);
    if (word.length == 0)
        return;
    const QString spelling = text.mid(word.start, word.length);
    if (m_checker.isCorrect(spelling))
        return;

    QAction* first = menu->actions().value(0);
    const int start = offset + word.start;
    const QStringList suggestions = m_checker.suggestions(spelling, kMostSuggestions);
    for (const QString& suggestion : suggestions) {
        auto* action = new QAction(suggestion, menu);
        action->setObjectName(QStringLiteral("spellingSuggestion"));
        QFont font = action->font();
        font.setBold(true);
        action->setFont(font);
        connect(action, &QAction::triggered, this,
                [this, field, start, length = word.length, suggestion] {
                    replaceWord(field, start, length, suggestion);
                });
        menu->insertAction(first, action);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(tr("No suggestions"), menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    auto* add = new QAction(tr("Add to dictionary"), menu);
    add->setObjectName(QStringLiteral("addToDictionaryAction"));
    connect(add, &QAction::triggered, this, [this, spelling] { addToDictionary(spelling); });
    menu->insertAction(first, add);
    menu->insertSeparator(first);
}

void EditorSpelling::addLanguageMenu(QMenu* menu) {
    const QStringList languages = m_checker.availableLanguages();
    if (languages.isEmpty())
        return;
    menu->addSeparator();
    QMenu* submenu = menu->addMenu(tr("Spelling &Language"));
    submenu->setObjectName(QStringLiteral("spellingLanguageMenu"));
    auto* group = new QActionGroup(submenu);
    QStringList captions;
    for (const QString& language : languages)
        captions.append(languageCaption(language));
    for (qsizetype i = 0; i < languages.size(); ++i) {
        const QString& language = languages[i];
        // Languages of the same name (de_DE, de_BE, de_LU) are told apart by their country.
        QAction* action = submenu->addAction(
            captions.count(captions[i]) > 1 ? languageCaption(language, true) : captions[i]);
        action->setData(language);
        action->setCheckable(true);
        action->setChecked(language == m_checker.language());
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, language] { setLanguage(language); });
    }
}

void EditorSpelling::replaceWord(QWidget* field, int start, int length,
                                 const QString& replacement) {
    if (field == m_headline) {
        // One step back with Undo: the selection is replaced by one insert.
        m_headline->setSelection(start, length);
        m_headline->insert(replacement);
        return;
    }
    QTextCursor cursor(m_article->document());
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement);
    m_article->setTextCursor(cursor);
}

void EditorSpelling::addToDictionary(const QString& word) {
    try {
        m_checker.addToPersonalWords(word);
    } catch (const CommandError& error) {
        auto* box = new QMessageBox(QMessageBox::Warning, Texts::AppTitle, error.message(),
                                    QMessageBox::Ok, m_article->window());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    recheck();
}
