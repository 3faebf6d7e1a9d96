// The measurement program: splash window, start-up, main window.
#include "frame/anwendung.h"
#include "frame/datenmodul.h"
#include "frame/splashform.h"
#include "platform/dialogs/dialogs.h"

#include <QMainWindow>
#include <memory>

int main(int argc, char* argv[]) {
    TAnwendung app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Aufmass"));

    std::unique_ptr<QMainWindow> hauptfenster;
    std::unique_ptr<TDatenModul> datenModul;
    try {
        auto splash = std::make_unique<TSplashForm>(*(datenModul = std::make_unique<TDatenModul>()));
        DatenModul = datenModul.get();
        splash->show();
        QApplication::setApplicationDisplayName(QStringLiteral("Aufmaß-Modul"));
        splash->StatusSchritt(3, QStringLiteral("Formulare initialisieren."));
        QCoreApplication::processEvents();

        hauptfenster = std::make_unique<QMainWindow>();
        hauptfenster->setObjectName(QStringLiteral("RavezuzForm"));
        hauptfenster->setWindowTitle(QStringLiteral("Aufmaß"));
        hauptfenster->resize(900, 700);

        splash->Initialisieren();
    } catch (const std::exception& e) {
        dialogs::error(FehlerText(e));
        return 1;
    }
    hauptfenster->show();
    // Start-up measurement (bench/): end as soon as the main window is up.
    if (qEnvironmentVariableIsSet("AUFMASS_START_MESSEN"))
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    const int ergebnis = app.exec();
    datenModul->SitzungenSchliessen();
    return ergebnis;
}
