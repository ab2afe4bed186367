#include "app/StartUp.h"
#include "core/AppState.h"
#include "core/Texts.h"
#include "publish/Session.h"
#include "ui/MainWindow.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(Texts::AppTitle);

    AppState state;
    Publish::Session session;
    MainWindow window(state, session);
    window.show();
    window.runCommand([&] { StartUp::prepareBlogFolder(state, window, session); });
    return QApplication::exec();
}
