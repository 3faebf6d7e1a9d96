#include "frame/anwendung.h"

#include "core/inidaten.h"
#include "platform/data/connection.h"
#include "platform/dialogs/dialogs.h"

#include <QTimer>

#include <cstdio>

TAnwendung::TAnwendung(int& argc, char** argv) : QApplication(argc, argv) {}

int TAnwendung::Ausfuehren() {
    // A zero timer fires only once the window has shown its first view and the
    // loop has nothing left to do: the program is ready for its user then.
    if (qEnvironmentVariableIsSet("AUFMASS_START_MESSEN"))
        QTimer::singleShot(0, this, [] {
            std::fputs("bereit\n", stdout);
            std::fflush(stdout);
            while (std::getchar() != EOF) {
            }
            QCoreApplication::quit();
        });
    return exec();
}

QString FehlerText(const std::exception& e) {
    if (dynamic_cast<const StartBeendet*>(&e)) return QString();
    // A refused connection says why in German, the engine's text below.
    if (const auto* verweigert = dynamic_cast<const data::ConnectFailed*>(&e)) return Verbindungsfehler(*verweigert);
    if (const auto* db = dynamic_cast<const data::DbError*>(&e)) return db->message();
    return QString::fromLocal8Bit(e.what());
}

bool TAnwendung::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        dialogs::error(FehlerText(e));
    } catch (...) {
        dialogs::error(QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}
