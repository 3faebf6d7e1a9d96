/*
 * Maps report class names to factories that build report windows from the dialog's options, and
 * maps each name back to the options it implies. A single static table, built on first use, holds
 * the factories; registrieren adds to it and erzeugen looks names up in it. ausgabeFuer sets the
 * output, sort or variant that a class name implies, vorbelegen fills an output's defaults, and
 * voreinstellungenFuer combines the two so that the class name overrides the defaults.
 * BerichtZeigen builds a report, prepares its pages and shows them in a modal preview.
 */
#include "output/berichte.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "output/druckvorschau.h"
#include "output/printbaustelle.h"
#include "output/printblanko.h"
#include "output/printmassenzus.h"
#include "output/printposliste.h"
#include "output/printraumbuch.h"
#include "output/printravezuz.h"
#include "platform/dialogs/dialogs.h"

#include <QHash>

namespace berichte {

namespace {
// Turns a report type into a factory that constructs it from the options and the data module and
// hands it to the caller as a unique_ptr.
template <class T>
Fabrik fabrik() {
    return [](const AusgabeOptionen& o, TDatenModul* dm) { return std::make_unique<T>(o, dm); };
}

// A function-local static, built on the first call; registrieren and erzeugen both work on this
// same table.
QHash<QString, Fabrik>& tabelle() {
    static QHash<QString, Fabrik> t{
        {QStringLiteral("TPrintRavezuzlisteForm"), fabrik<TPrintRavezuzlisteForm>()},
        {QStringLiteral("TPrintRavezuzBlattForm"), fabrik<TPrintRavezuzBlattForm>()},
        {QStringLiteral("TPrintRavezuzblatt1Form"), fabrik<TPrintRavezuzblatt1Form>()},
        {QStringLiteral("TPrintRavezuzBlatt_AForm"), fabrik<TPrintRavezuzBlatt_AForm>()},
        {QStringLiteral("TPrintRavezuzblatt1_AForm"), fabrik<TPrintRavezuzblatt1_AForm>()},
        {QStringLiteral("TPrintRaumbuchForm"), fabrik<TPrintRaumbuchForm>()},
        {QStringLiteral("TPrintRaumBuch1Form"), fabrik<TPrintRaumBuch1Form>()},
        {QStringLiteral("TPrintPosListeHochForm"), fabrik<TPrintPosListeHochForm>()},
        {QStringLiteral("TPrintPosListeForm"), fabrik<TPrintPosListeForm>()},
        {QStringLiteral("TPrintMassenzusForm"), fabrik<TPrintMassenzusForm>()},
        {QStringLiteral("TPrintBaustelleForm"), fabrik<TPrintBaustelleForm>()},
        {QStringLiteral("TPrintBlankoListeForm"), fabrik<TPrintBlankoListeForm>()},
        {QStringLiteral("TPrintBlankoTabelleForm"), fabrik<TPrintBlankoTabelleForm>()},
        {QStringLiteral("TPrintBlankoBlattForm"), fabrik<TPrintBlankoBlattForm>()},
        {QStringLiteral("TPrintBlankoListeDatenForm"), fabrik<TPrintBlankoListeDatenForm>()},
        {QStringLiteral("TPrintBlankoTabelleDatenForm"), fabrik<TPrintBlankoTabelleDatenForm>()},
        {QStringLiteral("TPrintBlankoBlattDatenForm"), fabrik<TPrintBlankoBlattDatenForm>()},
    };
    return t;
}
}  // namespace

// QHash::insert replaces an existing entry, so registering a built-in name overrides its factory.
void registrieren(const QString& klasse, Fabrik f) { tabelle().insert(klasse, std::move(f)); }

// Returns null both for unknown names and for names registered with an empty factory.
std::unique_ptr<TPrintBerichtForm> erzeugen(const QString& klasse, const AusgabeOptionen& o, TDatenModul* dm) {
    const auto it = tabelle().constFind(klasse);
    if (it == tabelle().constEnd() || !*it) return nullptr;
    return (*it)(o, dm);
}

// Returns false and leaves o untouched for names not in the table. The exact list name is tested
// first because it would otherwise fall through to the sheet branch at the end. The prefix tests
// follow the same idea: "TPrintRavezuzblatt1_AForm" matches none of them and ends as
// AufmassblattBemerkungLinks with SortPosition.
bool ausgabeFuer(const QString& klasse, AusgabeOptionen& o) {
    if (!tabelle().contains(klasse)) return false;
    if (klasse == QLatin1String("TPrintRavezuzlisteForm")) {
        o.ausgabe = AusgabeOptionen::Aufmassliste;
        return true;
    }
    // Room books by the sort, position lists by the variant, blank forms by
    // the variant and "mit Daten".
    if (klasse.startsWith(QLatin1String("TPrintRaum"))) {
        o.ausgabe = AusgabeOptionen::Raumbuch;
        const bool nachPosition = klasse == QLatin1String("TPrintRaumBuch1Form");
        // For the other room book, a position sort falls back to the sheet sort, while a room or
        // sheet sort stays as chosen.
        if (nachPosition) o.sortierung = AusgabeOptionen::SortPosition;
        else if (o.sortierung == AusgabeOptionen::SortPosition) o.sortierung = AusgabeOptionen::SortAufmassblatt;
        return true;
    }
    if (klasse.startsWith(QLatin1String("TPrintPosListe"))) {
        o.ausgabe = AusgabeOptionen::Positionsliste;
        o.variantePosliste = klasse == QLatin1String("TPrintPosListeForm") ? AusgabeOptionen::Querformat
                                                                           : AusgabeOptionen::Hochformat;
        return true;
    }
    if (klasse == QLatin1String("TPrintMassenzusForm")) {
        o.ausgabe = AusgabeOptionen::Teilrechnungsuebersicht;
        return true;
    }
    if (klasse == QLatin1String("TPrintBaustelleForm")) {
        o.ausgabe = AusgabeOptionen::Baustellenaufmass;
        return true;
    }
    if (klasse.startsWith(QLatin1String("TPrintBlanko"))) {
        o.ausgabe = AusgabeOptionen::Aufmasszettel;
        o.variante = klasse.startsWith(QLatin1String("TPrintBlankoListe"))    ? AusgabeOptionen::HochLBH
                     : klasse.startsWith(QLatin1String("TPrintBlankoTabelle")) ? AusgabeOptionen::HochTabelle
                                                                                : AusgabeOptionen::QuerMitRaum;
        // "TPrintBlankoBlattDatenForm" gives QuerMitRaum with "mit Daten" on;
        // "TPrintBlankoBlattForm" gives the same variant with it off.
        o.CheckBoxMitDaten = klasse.contains(QLatin1String("Daten"));
        return true;
    }
    // Every remaining name in the table lands here, including names added through registrieren
    // that match no prefix above.
    o.ausgabe = klasse.endsWith(QLatin1String("_AForm")) ? AusgabeOptionen::AufmassblattBemerkungLinks
                                                         : AusgabeOptionen::Aufmassblatt;
    // The sheets sorted by position are the "1" classes.
    const bool nachPosition = klasse.startsWith(QLatin1String("TPrintRavezuzblatt1"));
    if (nachPosition) o.sortierung = AusgabeOptionen::SortPosition;
    else if (o.sortierung == AusgabeOptionen::SortPosition) o.sortierung = AusgabeOptionen::SortAufmassblatt;
    return true;
}

// "Pos.Nr. nach OZ" is only preset when the project table is open, its pos_oz field is true, and
// the ini setting allows it. The grouping boxes are set only for outputs 0 to 4; the later outputs
// keep their values. Example: Raumbuch (3) gives Blatt off, Raum on and SortRaum.
void vorbelegen(AusgabeOptionen& o, TDatenModul* dm) {
    const int nr = o.ausgabe;
    const data::Field* posOz =
        dm && dm->TabProjekt->isActive() ? dm->TabProjekt->findField(QStringLiteral("pos_oz")) : nullptr;
    o.CheckBoxPosOZ = posOz && posOz->asBoolean() && IniDaten.DruckenPosOZ;
    if (nr <= AusgabeOptionen::Positionsliste) {
        o.CheckBoxBlatt = nr == AusgabeOptionen::Aufmassblatt || nr == AusgabeOptionen::AufmassblattBemerkungLinks;
        o.CheckBoxRaum = nr == AusgabeOptionen::Raumbuch;
    }
    o.CheckBoxBlattRaum = true;
    o.CheckBoxAllePos = false;
    switch (o.ausgabe) {
    case AusgabeOptionen::Aufmassliste:
        o.sortierung = AusgabeOptionen::SortPosition;
        break;
    case AusgabeOptionen::Aufmassblatt:
    case AusgabeOptionen::AufmassblattBemerkungLinks:
        o.sortierung = AusgabeOptionen::SortAufmassblatt;
        break;
    case AusgabeOptionen::Raumbuch:
        o.sortierung = AusgabeOptionen::SortRaum;
        break;
    case AusgabeOptionen::Positionsliste:
        o.CheckBoxVorschub = false;
        break;
    case AusgabeOptionen::Aufmasszettel:
        o.variante = AusgabeOptionen::HochLBH;
        break;
    default:
        break;
    }
}

// The class is first applied to a fresh record only to learn its output, so that the defaults are
// for the right output. It is then applied to o again so that its sort or variant wins. Example:
// TPrintRaumBuch1Form is preset to SortRaum and then set to SortPosition.
bool voreinstellungenFuer(const QString& klasse, AusgabeOptionen& o, TDatenModul* dm) {
    AusgabeOptionen wahl;
    if (!ausgabeFuer(klasse, wahl)) return false;
    o.ausgabe = wahl.ausgabe;
    vorbelegen(o, dm);
    return ausgabeFuer(klasse, o);
}

}  // namespace berichte

bool BerichtZeigen(const QString& berichtKlasse, const AusgabeOptionen& optionen, TDatenModul* dm) {
    std::unique_ptr<TPrintBerichtForm> bericht = berichte::erzeugen(berichtKlasse, optionen, dm);
    // An unregistered name, or one with an empty factory, only shows a notice.
    if (!bericht) {
        dialogs::information(QStringLiteral("Dieser Bericht ist noch nicht vorhanden."));
        return false;
    }
    // Vorbereiten builds every page from the options given at construction.
    auto doc = std::make_shared<const report::Document>(bericht->Vorbereiten());
    // The report is released before the preview opens: the pages are all it needs.
    bericht.reset();
    // The preview interface is registered once, on the first preview that finds none.
    if (!report::previewInterface())
        report::registerPreviewInterface(std::make_shared<TQRCostumPreviewInterface>());
    return report::previewModal(doc);
}
