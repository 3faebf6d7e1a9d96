#include "frame/anwendung.h"

#include "platform/data/dberror.h"
#include "platform/dialogs/dialogs.h"

TAnwendung::TAnwendung(int& argc, char** argv) : QApplication(argc, argv) {}

int TAnwendung::Ausfuehren() {
    if (qEnvironmentVariableIsSet("AUFMASS_START_MESSEN"))
        QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
    return exec();
}

QString FehlerText(const std::exception& e) {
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
