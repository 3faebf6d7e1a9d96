#pragma once
// The options of the output dialog as one plain record. The dialog fills it
// from its controls when a report is previewed; the report windows read it
// while they prepare their pages instead of reaching into the dialog. The
// field names follow the dialog's controls.
#include <QString>

struct AusgabeOptionen {
    // The outputs of the list, by their index in the list.
    enum Ausgabe {
        Aufmassliste = 0,
        Aufmassblatt = 1,
        AufmassblattBemerkungLinks = 2,  // "Aufmaßblatt (Variante: Bemerkung links)"
        Raumbuch = 3,
        Positionsliste = 4,
        Teilrechnungsuebersicht = 5,  // "Mengenzusammenstellung (Teilrechnungsübersicht)"
        Baustellenaufmass = 6,
        Aufmasszettel = 7,  // "Aufmaßzettel (Blankoausdruck)"
        SqlAbfrage = 8,     // free statement, data export only, no report
    };
    // " Sortierung "
    enum Sortierung { SortAufmassblatt = 0, SortRaum = 1, SortPosition = 2 };
    // " Variante " of the blank forms; none is chosen until the forms are selected.
    enum Variante { VarianteKeine = -1, HochLBH = 0, HochTabelle = 1, QuerMitRaum = 2 };
    // "Variante" of the position list.
    enum VariantePosliste { Hochformat = 0, Querformat = 1 };

    Ausgabe ausgabe = Aufmassliste;
    Sortierung sortierung = SortAufmassblatt;
    Variante variante = VarianteKeine;
    VariantePosliste variantePosliste = Hochformat;

    // " Gruppierung "
    bool CheckBoxBlatt = true;       // "Aufmaßblatt"
    bool CheckBoxRaum = false;       // "Raum"
    bool CheckBoxZwSummen = false;   // "Zw.Summen"
    bool CheckBoxUeber = false;      // "Überschriften"
    // " Einstellungen "
    bool CheckBoxVorschub = true;    // "Seitenvorschub"
    bool CheckBoxBerech = false;     // "ohne Ber.zeilen"
    bool CheckBoxMitDaten = false;   // "mit Daten"
    bool CheckBoxDruckdatum = true;  // "Duckdatum"
    bool CheckBoxPosOZ = false;      // "Pos.Nr. nach OZ"
    QString EditBetreff = QStringLiteral("1");  // "Betreffzeilen", the text as typed
    // " Auswahl "
    bool CheckBoxBlattRaum = false;  // the range box
    QString Edit1 = QStringLiteral("0");          // "von:"
    QString Edit2 = QStringLiteral("999999999");  // "bis:"
    bool CheckBoxAllePos = false;    // "alle Positionen"
    bool CheckBoxAuchAngebot = false;  // "mit Ang.mengen"
};
