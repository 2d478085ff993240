// The yardstick for start-up: the smallest Qt Widgets program that shows something, one shown label.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Hello, world"));
    label.show();
    return application.exec();
}
