#include "core/Translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The choice of language: which translations a folder offers, the user's choice kept in the
// settings file, and the translators installed for it (with the program's real German file).
class TestTranslation : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_translations;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_translations = m_dir.filePath(QStringLiteral("translations"));
        QVERIFY(QDir().mkpath(m_translations));
        QVERIFY(QFile::copy(QStringLiteral(MORVANE_GERMAN_QM),
                            m_translations + QStringLiteral("/morvane_de.qm")));
    }

    void availableLanguages() {
        QCOMPARE(Translation::availableLanguages(m_translations),
                 (QStringList{QStringLiteral("en"), QStringLiteral("de")}));
        // A folder without translations offers the texts as written.
        QCOMPARE(Translation::availableLanguages(m_dir.filePath(QStringLiteral("none"))),
                 QStringList{QStringLiteral("en")});
        QCOMPARE(Translation::nativeName(QStringLiteral("en")), QStringLiteral("English"));
        QCOMPARE(Translation::nativeName(QStringLiteral("de")), QStringLiteral("Deutsch"));
    }

    void savedLanguage_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("language");
        QTest::newRow("no settings yet") << QByteArray() << QStringLiteral("en");
        QTest::newRow("German") << QByteArray("[General]\nLanguage=de\n") << QStringLiteral("de");
        QTest::newRow("English") << QByteArray("[General]\nLanguage=en\n") << QStringLiteral("en");
        // A language whose translation is not (or no longer) installed.
        QTest::newRow("no translation")
            << QByteArray("[General]\nLanguage=fr\n") << QStringLiteral("en");
    }
    void savedLanguage() {
        QFETCH(QByteArray, content);
        QFETCH(QString, language);
        // A file of each row's own: QSettings keeps what it read of a file in the process.
        const QString settings =
            m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ini"));
        if (!content.isEmpty()) {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QCOMPARE(Translation::savedLanguage(settings, m_translations), language);
    }

    void saveLanguage() {
        // The folder of the settings file is made when it is missing.
        const QString settings = m_dir.filePath(QStringLiteral("config/morvane/settings.ini"));
        QVERIFY(Translation::saveLanguage(settings, QStringLiteral("de")));
        QCOMPARE(Translation::savedLanguage(settings, m_translations), QStringLiteral("de"));
        QVERIFY(Translation::saveLanguage(settings, QStringLiteral("en")));
        QCOMPARE(Translation::savedLanguage(settings, m_translations), QStringLiteral("en"));
        // A settings file that cannot be written (its folder is a file).
        QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!Translation::saveLanguage(m_dir.filePath(QStringLiteral("blocker/settings.ini")),
                                           QStringLiteral("de")));
    }

    void install() {
        const QString source = QStringLiteral("&File... |");
        QCOMPARE(Translation::current(), QStringLiteral("en"));
        QVERIFY(Translation::install(QStringLiteral("de"), m_translations));
        QCOMPARE(Translation::current(), QStringLiteral("de"));
        QCOMPARE(QCoreApplication::translate("MainWindow", "&File... |"),
                 QStringLiteral("&Datei... |"));
        // Qt's own texts come with it.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Abbrechen"));
        // A language without a translation leaves the texts as written.
        QVERIFY(!Translation::install(QStringLiteral("fr"), m_translations));
        QCOMPARE(Translation::current(), QStringLiteral("en"));
        QCOMPARE(QCoreApplication::translate("MainWindow", "&File... |"), source);
        QVERIFY(Translation::install(QStringLiteral("de"), m_translations));
        QVERIFY(Translation::install(QStringLiteral("en"), m_translations));
        QCOMPARE(QCoreApplication::translate("MainWindow", "&File... |"), source);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    }
};

QTEST_MAIN(TestTranslation)
#include "tst_translation.moc"
