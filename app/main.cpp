#include "main.h"

#include "store/store.h"

#include <QApplication>
#include <QMainWindow>

int korvaniMain(int argc, char **argv, const HostHooks &hooks)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral(KORVANI_PRODUCT_NAME));
    QApplication::setApplicationVersion(QStringLiteral(KORVANI_VERSION_TEXT));

    QString error;
    if (!Store::open(QString::fromLatin1(Store::kMainStore), &error)) return 1;

    QMainWindow window;
    window.setWindowTitle(QStringLiteral(KORVANI_PRODUCT_NAME));
    window.resize(1280, 720);
    if (hooks.windowCreated)
        hooks.windowCreated(&window);
    else
        window.show();
    return application.exec();
}
