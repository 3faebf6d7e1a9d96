// The measurement program: splash window, start-up, main window.
#include "erp/posabgleich.h"
#include "erp/ravezuzrueck.h"
#include "erp/unitsuchequorbex.h"
#include "frame/anwendung.h"
#include "frame/datenmodul.h"
#include "frame/einstellungenform.h"
#include "frame/ravezuzform.h"
#include "frame/splashform.h"
#include "frame/tabellenstruktur.h"
#include "frame/uebersetzung.h"
#include "output/ausgabeform.h"
#include "output/berichte.h"
#include "output/berichtsvorschau.h"
#include "platform/dialogs/dialogs.h"

#include <memory>

namespace {

// The windows of the other program parts, opened from the main window's commands.
void fensterVerbinden(TRavezuzForm& w, TDatenModul& dm) {
    w.fensterVerbinden(QStringLiteral("SucheQuorbex"), [&w, &dm] {
        TSucheQuorbex f(&w, &dm);
        f.exec();
    });
    w.fensterVerbinden(QStringLiteral("PosAbgleichForm"), [&w, &dm] {
        TPosAbgleichForm f(&w, &dm);
        f.exec();
    });
    w.fensterVerbinden(QStringLiteral("RavezuzRueckForm"), [&w, &dm] {
        TRavezuzRueckForm f(&w, &dm);
        f.BlaetterBearbeiten = [&w] { w.DBGridBlattDblClick(); };
        f.exec();
    });
    // The output dialog previews its reports through the program's preview.
    berichtsvorschau::setVorschau(BerichtZeigen);
    w.fensterVerbinden(QStringLiteral("AusgabeForm"), [&w, &dm] {
        TAusgabeForm f(&w, &dm);
        f.exec();
    });
    w.fensterVerbinden(QStringLiteral("EinstellungenForm"), [&w] {
        TEinstellungenForm f(&w);
        f.exec();
        // "Aufm. erf." follows the site-capture setting at once.
        if (f.gespeichert()) w.BefehleAktualisieren();
    });
    w.fensterVerbinden(QStringLiteral("TabellenStruktur"), [&w, &dm] {
        TTabellenStruktur f(&w, &dm);
        f.exec();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    TAnwendung app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Aufmass"));
    DeutscheUebersetzungLaden(app);

    std::unique_ptr<TDatenModul> datenModul;
    std::unique_ptr<TRavezuzForm> hauptfenster;  // goes before the data module
    try {
        auto splash = std::make_unique<TSplashForm>(*(datenModul = std::make_unique<TDatenModul>()));
        DatenModul = datenModul.get();
        splash->show();
        QApplication::setApplicationDisplayName(QStringLiteral("Aufmaß-Modul"));
        splash->StatusSchritt(3, QStringLiteral("Formulare initialisieren."));
        QCoreApplication::processEvents();

        // The permanent windows, in their order; the main window comes first.
        hauptfenster = std::make_unique<TRavezuzForm>(datenModul.get());
        fensterVerbinden(*hauptfenster, *datenModul);

        splash->Initialisieren();
    } catch (const std::exception& e) {
        dialogs::error(FehlerText(e));
        return 1;
    }
    hauptfenster->show();
    // Start-up measurement (bench/): end as soon as the main window is up.
    if (qEnvironmentVariableIsSet("AUFMASS_START_MESSEN"))
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Closing the main window releases its lock and closes the sessions.
    return app.exec();
}
