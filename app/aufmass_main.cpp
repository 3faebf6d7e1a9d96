// The measurement program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Aufmaß-Modul"));
    QMainWindow window;
    window.setObjectName(QStringLiteral("RavezuzForm"));
    window.setWindowTitle(QStringLiteral("Aufmaß"));
    window.resize(900, 700);
    window.show();
    return app.exec();
}
