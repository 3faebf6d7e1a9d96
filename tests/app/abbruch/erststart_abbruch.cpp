// The start-up of the measurement program, ended by SIGKILL at the n-th of
// its steps (status steps and created tables; 0: never). Prints the number
// of steps when it ran through; any message box ends it with code 2, as a
// start that completes must ask nothing. Each message goes to stderr as
// "Meldung: <text>", the installation dialog as "Dialog: Installation der
// Datenbank" (closed at once), a failure that ends the start as
// "Fehler: <text>" (code 3; without a line when the start ends after telling
// its reason already).
#include "core/datenmodul.h"
#include "frame/anwendung.h"
#include "frame/dbinstform.h"
#include "frame/splashform.h"
#include "platform/dialogs/dialogs.h"

#include <QTextStream>
#include <csignal>
#include <cstdio>

int main(int argc, char* argv[]) {
    TAnwendung app(argc, argv);
    const int halt = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;
    int schritte = 0;
    auto schritt = [&schritte, halt] {
        if (++schritte == halt) std::raise(SIGKILL);
    };
    int meldungen = 0;
    dialogs::setAnswerer([&meldungen](dialogs::Kind, const QString&, const QString& text) {
        std::fprintf(stderr, "Meldung: %s\n", qPrintable(text));
        ++meldungen;
        return false;
    });
    TDatenModul dm;
    DatenModul = &dm;
    TSplashForm splash(dm);
    splash.NachSchritt = schritt;
    splash.DialogZeigen = [&meldungen](TDBInstForm&) {
        std::fprintf(stderr, "Dialog: Installation der Datenbank\n");
        ++meldungen;
    };
    dm.TabelleErzeugt = [&schritt](const QString&) { schritt(); };
    try {
        splash.Initialisieren();
    } catch (const std::exception& e) {
        if (const QString text = FehlerText(e); !text.isEmpty()) std::fprintf(stderr, "Fehler: %s\n", qPrintable(text));
        return 3;
    }
    std::printf("%d\n", schritte);
    dm.SitzungenSchliessen();
    return meldungen == 0 ? 0 : 2;
}
