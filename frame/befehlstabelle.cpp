/*
 * Keeps the main window's commands in one table by name and works out each command's enabled state
 * from two inputs. The first is a per-command flag stored as a dynamic property (set with
 * freigeben). The second is a connection condition: either a custom rule from verbundenWenn or,
 * for a command bound to a window, whether that window has an opener. Any change to openers
 * updates every command. Handlers run through ausfuehren, which turns the known exception types
 * into messages.
 */
#include "frame/befehlstabelle.h"

#include "platform/data/dataset.h"
#include "platform/dialogs/dialogs.h"

#include <QAction>

namespace {
// The dynamic property on each QAction that holds its own enable flag.
const char* const kRegel = "freigabeRegel";
}

TBefehlsTabelle::TBefehlsTabelle(QObject* parent) : QObject(parent) {}

// Only these names are accepted by fensterVerbinden; any other name is refused.
const QStringList& TBefehlsTabelle::fensterNamen() {
    static const QStringList namen = {
        QStringLiteral("ProjektPosForm"),         QStringLiteral("BlattForm"),         QStringLiteral("RaumForm"),
        QStringLiteral("MonteurForm"),            QStringLiteral("CopyFormBaustelle"), QStringLiteral("NachtragFormBaustelle"),
        QStringLiteral("ErfassungFormBaustelle"), QStringLiteral("BerechnungForm"),    QStringLiteral("AusgabeForm"),
        QStringLiteral("RavezuzRueckForm"),       QStringLiteral("EinstellungenForm"), QStringLiteral("TabellenStruktur"),
        QStringLiteral("DreieckForm"),            QStringLiteral("SucheQuorbex"),      QStringLiteral("PosAbgleichForm")};
    return namen;
}

QAction* TBefehlsTabelle::aktion(const QString& name, const QString& text, const QString& hinweis,
                                 const QString& fenster, std::function<void()> handler) {
    auto* a = new QAction(text, parent());
    a->setObjectName(name);
    // Without a hint, the tooltip is the text without its mnemonic ampersand, e.g. "&Schließen"
    // becomes "Schließen".
    a->setToolTip(hinweis.isEmpty() ? QString(text).remove(QLatin1Char('&')) : hinweis);
    a->setStatusTip(hinweis);
    if (!fenster.isEmpty()) m_fensterVon.insert(a, fenster);
    // The handler is copied into the lambda and run guarded, so an error in it ends up as a
    // message and not in the event loop.
    if (handler) connect(a, &QAction::triggered, this, [handler] { ausfuehren(handler); });
    aufnehmen(name, a);
    return a;
}

void TBefehlsTabelle::aufnehmen(const QString& name, QAction* a) {
    // A newly taken action starts with its own flag on, so only its connection condition can still
    // disable it.
    a->setProperty(kRegel, true);
    m_befehle.insert(name, a);
    aktualisieren(a);
}

void TBefehlsTabelle::verbundenWenn(const QString& name, std::function<bool()> regel) {
    // An unknown name is ignored; a second rule for the same action replaces the first.
    if (QAction* a = befehl(name)) {
        m_regeln.insert(a, std::move(regel));
        aktualisieren(a);
    }
}

bool TBefehlsTabelle::fensterVerbinden(const QString& fensterName, std::function<void()> oeffnen) {
    // Returns false for a name outside fensterNamen, without touching any opener.
    if (!fensterNamen().contains(fensterName)) return false;
    // An empty function disconnects the window, which disables the commands that open it.
    if (oeffnen) m_oeffner.insert(fensterName, std::move(oeffnen));
    else m_oeffner.remove(fensterName);
    // Every command is re-evaluated, because any custom rule may also depend on this window.
    alleAktualisieren();
    return true;
}

void TBefehlsTabelle::oeffnen(const QString& fensterName) {
    const auto it = m_oeffner.constFind(fensterName);
    if (it == m_oeffner.constEnd()) return;
    const std::function<void()> f = it.value();  // a copy: the opener may reconnect windows
    f();
}

void TBefehlsTabelle::freigeben(QAction* a, bool an) {
    // A null action, e.g. from an unknown name through the string overload, is a no-op.
    if (!a) return;
    a->setProperty(kRegel, an);
    aktualisieren(a);
}

void TBefehlsTabelle::alleAktualisieren() {
    for (QAction* a : std::as_const(m_befehle)) aktualisieren(a);
}

void TBefehlsTabelle::aktualisieren(QAction* a) {
    bool verbunden = true;
    // A custom rule takes precedence over the window binding; a command with neither counts as
    // connected.
    if (const auto r = m_regeln.constFind(a); r != m_regeln.constEnd()) verbunden = r.value()();
    else if (m_fensterVon.contains(a)) verbunden = fensterVerbunden(m_fensterVon.value(a));
    a->setEnabled(a->property(kRegel).toBool() && verbunden);
}

// An abort is swallowed silently; exceptions of other types leave this function unhandled.
void TBefehlsTabelle::ausfuehren(const std::function<void()>& f) {
    try {
        f();
    } catch (const data::Abort&) {
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    } catch (const std::exception& e) {
        dialogs::error(QString::fromLocal8Bit(e.what()));
    }
}
