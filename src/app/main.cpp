#include "app/BlogLocation.h"
#include "app/StartUp.h"
#include "config/PasswordKeyring.h"
#include "core/AppState.h"
#include "core/StateFolder.h"
#include "core/Translation.h"
#include "net/ConnectionLog.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    // The web view hands its page to a screen reader only with this set (on Linux the engine
    // leaves it off otherwise); it costs nothing while no assistive technology listens.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    QApplication app(argc, argv);
    BlogLocation::setProgramNames();
    // The windows in the language the user chose (English until one is chosen).
    const QString translations = Translation::folder();
    Translation::install(Translation::savedLanguage(Translation::settingsFile(), translations),
                         translations);
    // Every exchange with a server, for the connection log window and the log file.
    ConnectionLog::instance().start(ConnectionLog::defaultFolder());
    // The installed icon; a portable program finds none and keeps the default.
    QApplication::setWindowIcon(QIcon::fromTheme(QGuiApplication::desktopFileName()));

    AppState state;
    state.blogDir = BlogLocation::chooseBlogFolder(QCoreApplication::applicationDirPath());
    // A new configuration keeps its password in the system keyring where one runs; a file that
    // holds the stored form keeps it until the user moves it.
    state.config.passwordInKeyring = PasswordKeyring::serviceAvailable();
    Publish::Session session;
    MainWindow window(state, session);
    window.show();
    // A start-up that stopped early still keeps the editor from here on (and asks first).
    QObject::connect(
        &window, &MainWindow::commandEnded, &window,
        [&window] { window.offerRecovery(StateFolder::path()); }, Qt::SingleShotConnection);
    window.runCommand([&] {
        // The configuration on the window's thread (the keyring answers there); the fetch of
        // missing files on the command worker, so the window paints and Cancel works meanwhile.
        // Each step opens its dialog without waiting and goes on when it is answered.
        StartUp::showBlogFolder(state, window);
        window.loadConfigInCommand([&] {
            // What the editor held when the program last ended unsaved, over the
            // configuration's posting defaults.
            window.offerRecoveryInCommand(StateFolder::path(), [&] {
                window.runOnWorker(
                    [&](Shell& shell) { StartUp::ensureBlogFiles(state, shell, session); });
            });
        });
    });
    return QApplication::exec();
}
