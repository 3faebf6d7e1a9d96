// The replication program of the site notebook.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Replikation"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Replikation Baustellenaufmass 2.4.0.7"));
    window.show();
    return app.exec();
}
