#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvane Professional"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quorvane Professional"));
    window.resize(640, 420);
    window.show();
    return QApplication::exec();
}
