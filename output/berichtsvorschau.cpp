/*
 * Maps the dialog's options to a report window class name and passes preview requests to one
 * replaceable hook. The hook is a function-local static that starts as a message saying the report
 * does not exist yet. setVorschau swaps the hook and hands back the old one, so a caller can put
 * it back.
 */
#include "output/berichtsvorschau.h"

#include "platform/dialogs/dialogs.h"

namespace berichtsvorschau {
namespace {

void nochNichtVorhanden(const QString&, const AusgabeOptionen&, TDatenModul*)
{
    dialogs::information(QStringLiteral("Dieser Bericht ist noch nicht vorhanden."));
}

Vorschau& hook()
{
    // Built on first use, starting with the "not yet there" message.
    static Vorschau h = nochNichtVorhanden;
    return h;
}

}  // namespace

QString berichtKlasse(const AusgabeOptionen& o)
{
    // A position sort selects the "1" variants of the sheets and the room book.
    const bool position = o.sortierung == AusgabeOptionen::SortPosition;
    switch (o.ausgabe) {
    case AusgabeOptionen::Aufmassliste:
        return QStringLiteral("TPrintRavezuzlisteForm");
    case AusgabeOptionen::Aufmassblatt:
        return position ? QStringLiteral("TPrintRavezuzblatt1Form") : QStringLiteral("TPrintRavezuzBlattForm");
    case AusgabeOptionen::AufmassblattBemerkungLinks:
        return position ? QStringLiteral("TPrintRavezuzblatt1_AForm") : QStringLiteral("TPrintRavezuzBlatt_AForm");
    case AusgabeOptionen::Raumbuch:
        return position ? QStringLiteral("TPrintRaumBuch1Form") : QStringLiteral("TPrintRaumbuchForm");
    case AusgabeOptionen::Positionsliste:
        return o.variantePosliste == AusgabeOptionen::Querformat ? QStringLiteral("TPrintPosListeForm")
                                                                 : QStringLiteral("TPrintPosListeHochForm");
    case AusgabeOptionen::Teilrechnungsuebersicht:
        return QStringLiteral("TPrintMassenzusForm");
    case AusgabeOptionen::Baustellenaufmass:
        return QStringLiteral("TPrintBaustelleForm");
    case AusgabeOptionen::Aufmasszettel: {
        // For example, HochTabelle gives "TPrintBlankoTabelleDatenForm" with "mit Daten" and
        // "TPrintBlankoTabelleForm" without it.
        const QString daten = o.CheckBoxMitDaten ? QStringLiteral("Daten") : QString();
        switch (o.variante) {
        case AusgabeOptionen::HochLBH: return QStringLiteral("TPrintBlankoListe%1Form").arg(daten);
        case AusgabeOptionen::HochTabelle: return QStringLiteral("TPrintBlankoTabelle%1Form").arg(daten);
        case AusgabeOptionen::QuerMitRaum: return QStringLiteral("TPrintBlankoBlatt%1Form").arg(daten);
        case AusgabeOptionen::VarianteKeine: return QString();
        }
        return QString();
    }
    case AusgabeOptionen::SqlAbfrage:
        return QString();
    }
    return QString();
}

void zeigen(const QString& klasse, const AusgabeOptionen& optionen, TDatenModul* dm)
{
    hook()(klasse, optionen, dm);
}

Vorschau setVorschau(Vorschau vorschau)
{
    Vorschau alt = hook();
    // An empty function is replaced by the default, so zeigen never calls an empty std::function,
    // which would throw bad_function_call.
    hook() = vorschau ? std::move(vorschau) : Vorschau(nochNichtVorhanden);
    return alt;
}

}  // namespace berichtsvorschau
