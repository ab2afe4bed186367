#include "app/AppState.h"
#include "app/TForm1.h"
#include "app/Texts.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(Texts::AppTitle);

    AppState state;
    TForm1 form(state);
    form.show();
    form.PrepareBlogFolder();
    return QApplication::exec();
}
