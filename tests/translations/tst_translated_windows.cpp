#include "TempBlog.h"
#include "core/Configuration.h"
#include "core/Texts.h"
#include "core/Translation.h"
#include "publish/Session.h"
#include "ui/AccountCheckDialog.h"
#include "ui/ColorPickerDialog.h"
#include "ui/ConnectionLogWindow.h"
#include "ui/FtpConfigDialog.h"
#include "ui/MainWindow.h"
#include "ui/PostListDialog.h"
#include "ui/PostingConfigDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>

Q_DECLARE_METATYPE(SiteProtocol)

namespace {

// The windows are shown in a language of the program's own (installed as the program does), or
// in the translation of a file, or in the texts as written when neither is given.
QString language() {
    return qEnvironmentVariable("MORVANE_TEST_LANGUAGE");
}
QString translationFile() {
    return qEnvironmentVariable("MORVANE_TEST_TRANSLATION");
}
// Whether the menu bar and the status bar's first panel are checked too: both have a fixed
// width (the window's start width, the panel's), which a translation's texts have to keep to,
// and which no pseudo-translation of every text fits.
bool checkFixedRoom() {
    return qEnvironmentVariableIntValue("MORVANE_TEST_FIXED_ROOM") == 1;
}

int widestLine(const QFontMetrics& metrics, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

int buttonRoom(QAbstractButton* button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    if (element == QStyle::SE_PushButtonContents) {
        // The frame and the margin that the style keeps on either side of the caption.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        return button->style()->subElementRect(element, &option, button).width() - margin;
    }
    return button->style()->subElementRect(element, &option, button).width();
}

struct Checked {
    // "objectName: text needs N px, has M px" for each text that does not fit, and the texts
    // that run into each other or over the window's edge.
    QStringList clipped;
    int texts = 0;
};

// Every label, button, check box, radio button and group box title that window shows at its
// present size: the text's width against the room the control gives it, the place the text
// takes against the other texts and the window's edge. With menuBar, also every item of the
// menu bar, which has to show them all.
Checked checkTexts(QWidget* window, bool menuBar) {
    Checked result;
    // Where each text is drawn, in the window's coordinates.
    QList<std::pair<QWidget*, QRect>> places;
    const auto check = [&](QWidget* widget, const QString& text, int need, int room,
                           std::optional<QRect> place = std::nullopt) {
        if (text.isEmpty())
            return;
        ++result.texts;
        if (need > room)
            result.clipped.append(QStringLiteral("%1 \"%2\": needs %3 px, has %4 px")
                                      .arg(widget->objectName(), text)
                                      .arg(need)
                                      .arg(room));
        if (!place)
            return;
        if (place->right() >= window->width())
            result.clipped.append(QStringLiteral("%1 \"%2\": ends %3 px beyond the window")
                                      .arg(widget->objectName(), text)
                                      .arg(place->right() + 1 - window->width()));
        for (const auto& [other, otherPlace] : std::as_const(places))
            if (place->intersects(otherPlace))
                result.clipped.append(QStringLiteral("%1 \"%2\" runs into %3")
                                          .arg(widget->objectName(), text, other->objectName()));
        places.append({widget, *place});
    };
    const auto inWindow = [window](QWidget* widget, const QRect& rect) {
        return QRect(widget->mapTo(window, rect.topLeft()), rect.size());
    };
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label that wraps its lines fits by growing; rich text is measured by its layout.
            if (label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
            const QString text = label->buddy() ? TextFit::shownText(label->text()) : label->text();
            const int indent = label->indent() > 0 ? label->indent() : 0;
            const int need = widestLine(metrics, text);
            const QRect contents = label->contentsRect();
            // Where a left-aligned text is drawn; centred and right-aligned ones stay inside.
            QRect drawn(contents.left() + label->margin() + indent, contents.top(), need,
                        contents.height());
            if (!(label->alignment() & Qt::AlignLeft) && !(label->alignment() & Qt::AlignLeading))
                drawn = contents;
            check(label, text, need, contents.width() - 2 * label->margin() - indent,
                  inWindow(label, drawn));
        } else if (auto* checkBox = qobject_cast<QCheckBox*>(widget)) {
            const QString text = TextFit::shownText(checkBox->text());
            check(checkBox, text, widestLine(metrics, text),
                  buttonRoom(checkBox, QStyle::SE_CheckBoxContents),
                  inWindow(checkBox, checkBox->rect()));
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            const QString text = TextFit::shownText(radio->text());
            check(radio, text, widestLine(metrics, text),
                  buttonRoom(radio, QStyle::SE_RadioButtonContents),
                  inWindow(radio, radio->rect()));
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const QString text = TextFit::shownText(button->text());
            check(button, text, widestLine(metrics, text),
                  buttonRoom(button, QStyle::SE_PushButtonContents),
                  inWindow(button, button->rect()));
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            // The buttons inside are drawn over the frame: only the title's width counts.
            const QString text = TextFit::shownText(box->title());
            check(box, text, metrics.horizontalAdvance(text), box->contentsRect().width());
        } else if (auto* bar = qobject_cast<QMenuBar*>(widget); bar && menuBar) {
            // An item that does not fit the bar goes behind its overflow button.
            for (QAction* action : bar->actions()) {
                const QString text = TextFit::shownText(action->text());
                const QRect place = bar->actionGeometry(action);
                const bool inside = !place.isEmpty() && place.right() < bar->width();
                check(bar, text, inside ? 0 : metrics.horizontalAdvance(text),
                      inside ? 0 : bar->width() - std::max(0, place.left()));
            }
        }
    }
    return result;
}

// The letter after a single "&", in lower case; none when the text has no accelerator.
QChar accelerator(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return text.at(i + 1).toLower();
        ++i;
    }
    return {};
}

// Two controls of window, or two items of one of its menus, that Alt and the same letter would
// both reach: "menuBar \"&Datei\" and pictureDescriptionLabel \"Bil&d...\" share d".
QStringList sharedAccelerators(QWidget* window) {
    QStringList shared;
    const auto collect = [&shared](const QList<std::pair<QString, QString>>& named) {
        QHash<QChar, QString> seen;
        for (const auto& [name, text] : named) {
            const QChar letter = accelerator(text);
            if (letter.isNull())
                continue;
            const QString here = QStringLiteral("%1 \"%2\"").arg(name, text);
            if (seen.contains(letter))
                shared
                    << QStringLiteral("%1 and %2 share %3").arg(seen.value(letter), here, letter);
            else
                seen.insert(letter, here);
        }
    };
    QList<std::pair<QString, QString>> controls;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
            controls.append({label->objectName(), label->text()});
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            controls.append({button->objectName(), button->text()});
        else if (auto* bar = qobject_cast<QMenuBar*>(widget))
            for (QAction* action : bar->actions())
                if (action->isVisible())
                    controls.append({bar->objectName(), action->text()});
    }
    collect(controls);
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        QList<std::pair<QString, QString>> items;
        for (QAction* action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                items.append({menu->objectName(), action->text()});
        collect(items);
    }
    return shared;
}

Configuration sampleConfig() {
    Configuration config;
    config.user = QStringLiteral("blogger");
    config.host = QStringLiteral("ftp.example.org");
    config.directory = QStringLiteral("www/blog");
    config.name = QStringLiteral("My Blog");
    config.publicUrl = QStringLiteral("http://example.org/blog/");
    return config;
}

} // namespace

// The windows in a translation that makes every text about 40 % longer: each text that a window
// shows at its start size fits its control.
class TestTranslatedWindows : public QObject {
    Q_OBJECT

    QTranslator m_translator;
    QTemporaryDir m_config;
    TempBlog m_blog;
    Publish::Session m_session;
    std::unique_ptr<MainWindow> m_window;

    void expectFit(QWidget* window) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const Checked checked = checkTexts(window, checkFixedRoom());
        QVERIFY2(checked.texts > 0,
                 qPrintable(QStringLiteral("%1 shows no text").arg(window->objectName())));
        // Alt and a letter reach one control each.
        const QStringList shared = sharedAccelerators(window);
        QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QLatin1Char('\n'))));
        QVERIFY2(checked.clipped.isEmpty(),
                 qPrintable(
                     QStringLiteral("cut short in %1:\n  %2")
                         .arg(window->objectName(), checked.clipped.join(QStringLiteral("\n  ")))));
    }

private slots:
    void initTestCase() {
        // The choice of language goes to a settings file of the test's own.
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        if (!language().isEmpty()) {
            QVERIFY(Translation::install(language(), Translation::folder()));
            QCOMPARE(Translation::current(), language());
        } else if (!translationFile().isEmpty()) {
            QVERIFY2(m_translator.load(translationFile()), qPrintable(translationFile()));
            QVERIFY(QCoreApplication::installTranslator(&m_translator));
            // The windows made from here on speak the translation.
            QVERIFY(QCoreApplication::translate("MainWindow", "&File... |") !=
                    QStringLiteral("&File... |"));
        }
        // The check itself: a text made longer than its label shows is found.
        // The check itself finds a text cut short, one that runs into the next, and none once
        // the label is as wide as its text.
        QWidget holder;
        holder.resize(400, 40);
        auto* label = new QLabel(QStringLiteral("Pick"), &holder);
        label->setObjectName(QStringLiteral("narrowLabel"));
        label->adjustSize();
        label->setText(QStringLiteral("Pick Color"));
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        Checked checked = checkTexts(&holder, true);
        QCOMPARE(checked.texts, 1);
        QCOMPARE(checked.clipped.size(), 1);
        QVERIFY2(checked.clipped.first().startsWith(QStringLiteral("narrowLabel")),
                 qPrintable(checked.clipped.first()));

        label->adjustSize();
        auto* beside = new QLabel(QStringLiteral("Port:"), &holder);
        beside->setObjectName(QStringLiteral("besideLabel"));
        beside->move(label->width() - 6, 0);
        beside->adjustSize();
        beside->show();
        checked = checkTexts(&holder, true);
        QCOMPARE(checked.clipped.size(), 1);
        QVERIFY2(checked.clipped.first().contains(QStringLiteral("runs into")),
                 qPrintable(checked.clipped.first()));

        beside->move(label->width() + 4, 0);
        checked = checkTexts(&holder, true);
        QVERIFY2(checked.clipped.isEmpty(), qPrintable(checked.clipped.join(QLatin1Char('\n'))));
    }

    void init() {
        m_window = std::make_unique<MainWindow>(m_blog.state, m_session);
        m_window->show();
    }
    void cleanup() { m_window.reset(); }

    void mainWindow() { expectFit(m_window.get()); }

    // The hints of the menu items and controls, and the status texts of the window's own
    // commands, fit the status bar's first panel, which has no room to grow.
    void statusTexts() {
        if (!checkFixedRoom())
            QSKIP("the panel's width is fixed; a real translation keeps to it");
        QStringList texts;
        for (QAction* action : m_window->menuBar()->actions())
            texts << action->statusTip();
        for (QWidget* widget : m_window->findChildren<QWidget*>())
            texts << widget->statusTip();
        for (const char* text :
             {"post updated", "post deleted", "show local html", "displaying online version",
              "Display online page in standard browser", "recovery cannot be written",
              "editor restored", "Correct the published post and upload it"})
            texts << QCoreApplication::translate("MainWindow", text);
        for (const char* text :
             {"save picture", "preview post", "merge html", "locally saved html"})
            texts << QCoreApplication::translate("PageMerge", text);
        for (const char* text : {"backing up blog...", "backup done", "checking backup...",
                                 "backup refused", "restoring blog...", "restore done"})
            texts << QCoreApplication::translate("BlogBackup", text);
        const QLabel* panel = m_window->statusLabel;
        QStringList clipped;
        for (const QString& text : std::as_const(texts))
            if (panel->fontMetrics().horizontalAdvance(text) > panel->contentsRect().width())
                clipped << QStringLiteral("\"%1\": needs %2 px, has %3 px")
                               .arg(text)
                               .arg(panel->fontMetrics().horizontalAdvance(text))
                               .arg(panel->contentsRect().width());
        QVERIFY(texts.size() > 20);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // Help > Language: English and the translation beside the program, in their own names, the
    // current one checked; choosing another keeps it and says when it applies.
    void languageMenu() {
        auto* menu = m_window->findChild<QMenu*>(QStringLiteral("languageMenu"));
        QVERIFY(menu);
        QStringList names;
        QStringList checked;
        for (QAction* action : menu->actions()) {
            names << action->text();
            if (action->isChecked())
                checked << action->objectName();
        }
        QCOMPARE(names, (QStringList{QStringLiteral("English"), QStringLiteral("Deutsch")}));
        QCOMPARE(checked, QStringList{QStringLiteral("language_") + Translation::current()});

        const QString other = Translation::current() == QStringLiteral("de") ? QStringLiteral("en")
                                                                             : QStringLiteral("de");
        auto* choice = menu->findChild<QAction*>(QStringLiteral("language_") + other);
        auto* back =
            menu->findChild<QAction*>(QStringLiteral("language_") + Translation::current());
        QVERIFY(choice && back);
        // The settings hold the language the windows speak, as when the program started in it.
        QVERIFY(Translation::saveLanguage(Translation::settingsFile(), Translation::current()));
        const auto openBoxes = [] {
            QList<QMessageBox*> boxes;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                    boxes << box;
            return boxes;
        };
        choice->trigger();
        QTRY_COMPARE(openBoxes().size(), 1);
        QMessageBox* box = openBoxes().constFirst();
        QCOMPARE(box->windowTitle(), Texts::AppTitle);
        QCOMPARE(box->text(),
                 QCoreApplication::translate(
                     "MainWindow",
                     "The windows speak the new language from the next start of the program on."));
        expectFit(box);
        box->button(QMessageBox::Ok)->click();
        QTRY_VERIFY(openBoxes().isEmpty());
        QCOMPARE(Translation::savedLanguage(Translation::settingsFile(), Translation::folder()),
                 other);
        // The language kept already: nothing to say; back to the one the windows speak: kept,
        // and nothing to say either.
        choice->trigger();
        QTest::qWait(50);
        QVERIFY(openBoxes().isEmpty());
        back->trigger();
        QTest::qWait(50);
        QVERIFY(openBoxes().isEmpty());
        QCOMPARE(Translation::savedLanguage(Translation::settingsFile(), Translation::folder()),
                 Translation::current());
    }

    void ftpConfiguration_data() {
        QTest::addColumn<SiteProtocol>("protocol");
        QTest::newRow("FTP") << SiteProtocol::Ftp;
        // SFTP adds the key file row.
        QTest::newRow("SFTP") << SiteProtocol::Sftp;
    }
    void ftpConfiguration() {
        QFETCH(SiteProtocol, protocol);
        m_blog.state.config = sampleConfig();
        m_blog.state.config.protocol = protocol;
        FtpConfigDialog* dialog = m_window->ftpConfigDialog;
        showFtpConfig(m_blog.state, *m_window, *dialog);
        dialog->setTrustedCertificate(QStringLiteral("ab:cd"));
        dialog->show();
        expectFit(dialog);
        dialog->hide();
    }

    void postingConfiguration() {
        PostingConfigDialog* dialog = m_window->postingConfigDialog;
        showPostingConfig(m_blog.state, *dialog);
        dialog->show();
        expectFit(dialog);
        dialog->hide();
    }

    void colourPicker() {
        ColorPickerDialog* dialog = m_window->colorPicker;
        dialog->show();
        expectFit(dialog);
        dialog->hide();
    }

    void progressBox() {
        m_window->showProgress(QCoreApplication::translate("BlogBackup", "backing up blog..."),
                               QCoreApplication::translate("BlogBackup", "checking backup..."), 0,
                               10);
        expectFit(m_window->progressDialog);
        m_window->hideProgress();
    }

    void publishedPosts() {
        PostListDialog dialog(m_blog.state, m_window.get());
        dialog.show();
        expectFit(&dialog);
    }

    void accountCheck() {
        AccountCheckDialog dialog(QCoreApplication::translate("FtpConfigDialog", "Test"), *m_window,
                                  m_window.get());
        dialog.activityLabel->setText(QCoreApplication::translate(
            "FtpConfigDialog", "The account works with these settings."));
        dialog.show();
        expectFit(&dialog);
    }

    void connectionLog() {
        ConnectionLogWindow window(m_window.get());
        window.show();
        expectFit(&window);
    }
};

QTEST_MAIN(TestTranslatedWindows)
#include "tst_translated_windows.moc"
