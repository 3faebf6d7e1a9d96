// The measurement program: splash window, start-up, main window.
#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "erp/posabgleich.h"
#include "erp/ravezuzrueck.h"
#include "erp/unitsuchequorbex.h"
#include "frame/anwendung.h"
#include "frame/einstellungenform.h"
#include "frame/ravezuzform.h"
#include "frame/splashform.h"
#include "frame/tabellenstruktur.h"
#include "frame/uebersetzung.h"
#include "measurement/berechnungform.h"
#include "measurement/blattform.h"
#include "measurement/copyformbaustelle.h"
#include "measurement/dreieckform.h"
#include "measurement/erfassungformbaustelle.h"
#include "measurement/kalenderform.h"
#include "measurement/kopieberechnung.h"
#include "measurement/monteurform.h"
#include "measurement/nachtragformbaustelle.h"
#include "measurement/projektposform.h"
#include "measurement/raumform.h"
#include "output/ausgabeform.h"
#include "output/berichte.h"
#include "output/berichtsvorschau.h"
#include "platform/dialogs/dialogs.h"

#include <memory>

namespace {

// The opener of a modal window that takes the main window and the data module.
template <typename Fenster>
std::function<void()> modal(TRavezuzForm& w, TDatenModul& dm) {
    return [&w, &dm] {
        Fenster f(&w, &dm);
        f.exec();
    };
}

// The windows of the other program parts, opened from the main window's commands.
void fensterVerbinden(TRavezuzForm& w, TDatenModul& dm) {
    w.fensterVerbinden(QStringLiteral("SucheQuorbex"), modal<TSucheQuorbex>(w, dm));
    w.fensterVerbinden(QStringLiteral("PosAbgleichForm"), modal<TPosAbgleichForm>(w, dm));
    w.fensterVerbinden(QStringLiteral("BlattForm"), modal<TBlattForm>(w, dm));
    w.fensterVerbinden(QStringLiteral("RaumForm"), modal<TRaumForm>(w, dm));
    w.fensterVerbinden(QStringLiteral("MonteurForm"), modal<TMonteurForm>(w, dm));
    w.fensterVerbinden(QStringLiteral("ProjektPosForm"), modal<TProjektPosForm>(w, dm));
    w.fensterVerbinden(QStringLiteral("RavezuzRueckForm"), [&w, &dm] {
        TRavezuzRueckForm f(&w, &dm);
        f.BlaetterBearbeiten = [&w] { w.DBGridBlattDblClick(); };
        f.exec();
    });
    w.fensterVerbinden(QStringLiteral("CopyFormBaustelle"), modal<TCopyFormBaustelle>(w, dm));
    w.fensterVerbinden(QStringLiteral("NachtragFormBaustelle"), [&w, &dm] {
        TNachtragFormBaustelle f(&dm, &w);
        f.ZuordnungsModus = 1;
        f.exec();
    });
    // The output dialog previews its reports through the program's preview.
    berichtsvorschau::setVorschau(BerichtZeigen);
    w.fensterVerbinden(QStringLiteral("AusgabeForm"), modal<TAusgabeForm>(w, dm));
    w.fensterVerbinden(QStringLiteral("EinstellungenForm"), [&w] {
        TEinstellungenForm f(&w);
        f.exec();
        // "Aufm. erf." follows the site-capture setting at once.
        if (f.gespeichert()) w.BefehleAktualisieren();
    });
    w.fensterVerbinden(QStringLiteral("TabellenStruktur"), [&w, &dm] {
        TTabellenStruktur f(&w, &dm);
        f.SperrenGeloescht = [&w](const QStringList& kommnrn) { w.SperrenGeloescht(kommnrn); };
        f.exec();
    });
    w.fensterVerbinden(QStringLiteral("BerechnungForm"), [] { BerechnungForm->Zeigen(); });
    // The stand-alone calculator only computes: no value buttons.
    w.fensterVerbinden(QStringLiteral("DreieckForm"), [&w] {
        TDreieckForm f(&w);
        f.Tag = 1;
        f.exec();
        f.Tag = 0;
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    TAnwendung app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Aufmass"));
    DeutscheUebersetzungLaden(app);

    std::unique_ptr<TDatenModul> datenModul;
    std::unique_ptr<TRavezuzForm> hauptfenster;  // goes before the data module
    // Child windows of the main window; they go before it.
    std::unique_ptr<TKopieBerechnung> kopieBerechnung;
    std::unique_ptr<TBerechnungForm> berechnungForm;
    try {
        auto splash = std::make_unique<TSplashForm>(*(datenModul = std::make_unique<TDatenModul>()));
        DatenModul = datenModul.get();
        splash->show();
        QApplication::setApplicationDisplayName(QStringLiteral("Aufmaß-Modul"));
        splash->StatusSchritt(3, QStringLiteral("Formulare initialisieren."));
        QCoreApplication::processEvents();

        // The permanent windows, in their order; the main window comes first.
        hauptfenster = std::make_unique<TRavezuzForm>(datenModul.get());
        // Child of the main window: goes with it, touches no database now.
        new TKalenderForm(hauptfenster.get(), datenModul.get());
        // The line editor and the copy buffer, children of the main window
        // as well; none touches the database while being created.
        berechnungForm = std::make_unique<TBerechnungForm>(hauptfenster.get(), datenModul.get());
        BerechnungForm = berechnungForm.get();
        kopieBerechnung = std::make_unique<TKopieBerechnung>(hauptfenster.get(), datenModul.get());
        KopieBerechnung = kopieBerechnung.get();
        BerechnungForm->Kopie = KopieBerechnung;
        fensterVerbinden(*hauptfenster, *datenModul);
        // The site-capture window: permanent, a child window of the main window.
        auto* erfassung = new TErfassungFormBaustelle(datenModul.get(), hauptfenster.get());
        hauptfenster->fensterVerbinden(QStringLiteral("ErfassungFormBaustelle"), [erfassung] { erfassung->exec(); });

        splash->Initialisieren();
    } catch (const std::exception& e) {
        if (const QString text = FehlerText(e); !text.isEmpty()) dialogs::error(text);
        return 1;
    }
    hauptfenster->show();
    // Closing the main window releases its lock and closes the sessions.
    return app.Ausfuehren();
}
