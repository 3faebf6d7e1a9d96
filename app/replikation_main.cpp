// The replication program of the site notebook.
#include "frame/anwendung.h"
#include "frame/uebersetzung.h"
#include "replication/datenmodul.h"
#include "replication/formreplikation.h"

// Starts the replication program: the data module is declared before the window that takes its
// address, so the window is destroyed first when main returns.
int main(int argc, char* argv[]) {
    TAnwendung app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Replikation"));
    DeutscheUebersetzungLaden(app);
    repl::TDatenModul datenModul;
    repl::TFormReplikation fenster(&datenModul);
    fenster.show();
    return app.Ausfuehren();
}
