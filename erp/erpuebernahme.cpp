#include "erp/erpuebernahme.h"

#include "frame/datenmodul.h"
#include "frame/inidaten.h"
#include "frame/tools.h"
#include "platform/data/connection.h"
#include "platform/dialogs/dialogs.h"

namespace erp {
namespace {

// Texts taken over unconverted: every byte stands for the character of its code.
QString roh(const QByteArray& b) { return QString::fromLatin1(b); }

void zeigen(ErpDateien& erp, int status) {
    erp.BtrieveStatus = status;
    erp.BtrieveFehlerAnzeigen();
}

// Closes the position file on every way out of an operation that opened it.
class LtpWaechter {
public:
    explicit LtpWaechter(ErpDateien& erp) : m_erp(erp) {}
    ~LtpWaechter() {
        if (m_erp.LtpOffen()) m_erp.LtpSchliessen();
    }

private:
    ErpDateien& m_erp;
};

// Holds the display of a data set while rows are added.
class AnzeigeHalten {
public:
    explicit AnzeigeHalten(data::DataSet* ds) : m_ds(ds) { m_ds->disableControls(); }
    ~AnzeigeHalten() { m_ds->enableControls(); }

private:
    data::DataSet* m_ds;
};

bool projektNummerGleich(const TLtpRecord& r, const QString& kommnr) {
    return OemNachAnsi(r.text(TLtpRecord::Kommnr)) == kommnr;
}

}  // namespace

ErpEinstellungen ErpEinstellungenAusIni() {
    ErpEinstellungen e;
    e.MasterVerzeichnis = IniDaten.MasterVerzeichnis;
    e.MasterDatei = IniDaten.MasterDatei;
    return e;
}

ProjektListe ProjekteAuflisten(ErpDateien& erp, int key) {
    ProjektListe liste;
    erp.BtrieveStatus = erp.FktErster(key);
    if (erp.BtrieveStatus > 0) {
        erp.BtrieveFehlerAnzeigen();
        liste.dateiende = erp.BtrieveStatus == records::EndOfFile;
        return liste;
    }
    while (erp.BtrieveStatus != records::EndOfFile) {
        const TFktRecord& r = erp.FktRecord;
        liste.zeilen << ProjektZeile{OemNachAnsi(r.text(TFktRecord::Kommnr)), OemNachAnsi(r.text(TFktRecord::Bezeichn)),
                                     OemNachAnsi(r.text(TFktRecord::Baustelle))};
        if (!erp.Ok(erp.FktNaechster(), true)) return liste;
    }
    liste.dateiende = true;
    return liste;
}

bool PositionUebernehmen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, qint64* lfdnr) {
    TLtpRecord& r = erp.LtpRecord;
    const QByteArray gelesen = r.daten();
    const double angebot = r.menge(0);
    try {
        data::Transaction t(dm.Verbindung());

        data::StoredProc* p = dm.stpAddPosition;
        p->clearParams();
        p->setParam(QStringLiteral("kommnr"), kommnr);
        p->setParam(QStringLiteral("lfdtitelnr"), 0);
        p->setParam(QStringLiteral("losnr"), roh(r.text(TLtpRecord::Losnr)));
        p->setParam(QStringLiteral("titelnr"), roh(r.text(TLtpRecord::Titelnr)));
        p->setParam(QStringLiteral("posnr"), roh(r.text(TLtpRecord::Posnr)));
        p->setParam(QStringLiteral("posnr_oz"), QString());
        // A zero byte is no character (and no engine stores it in a text).
        p->setParam(QStringLiteral("kennung"), r.kennung() ? QString(QChar(uchar(r.kennung()))) : QStringLiteral(""));
        p->setParam(QStringLiteral("posbez1"), OemNachAnsi(r.text(TLtpRecord::PosText1)));
        p->setParam(QStringLiteral("posbez2"), OemNachAnsi(r.text(TLtpRecord::PosText2)));
        p->setParam(QStringLiteral("einheit"), OemNachAnsi(r.text(TLtpRecord::Einheit)));
        p->setParam(QStringLiteral("preis"), r.real6(TLtpRecord::Preis));
        p->setParam(QStringLiteral("mengeges"), angebot);
        for (int i = 0; i < 3; ++i) p->setParam(QStringLiteral("zeit%1").arg(i + 1), r.real6(TLtpRecord::Zeit[i]));
        static const char* const kosten[] = {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"};
        for (int j = 0; j < TLtpRecord::KostenAnzahl; ++j)
            p->setParam(QStringLiteral("%1%2").arg(QLatin1String(kosten[j / 3])).arg(j % 3 + 1),
                        r.real6(TLtpRecord::Kosten + 6 * j));
        p->execProc();
        const qint64 nr = p->param(QStringLiteral("lfdnr")).toLongLong();

        // The link must fit the record before anything of the position stays.
        QString fehler;
        if (!r.Uebernehmen(nr, &fehler)) {
            dialogs::error(fehler);
            return false;  // rolled back
        }

        data::StoredProc* m = dm.stpAddPosmenge;
        m->clearParams();
        m->setParam(QStringLiteral("kommnr"), kommnr);
        m->setParam(QStringLiteral("lfdposnr"), nr);
        m->setParam(QStringLiteral("kennzeichen"), QStringLiteral("ANG"));
        m->setParam(QStringLiteral("mengenr"), 0);
        m->setParam(QStringLiteral("menge"), angebot);
        m->execProc();

        erp.BtrieveStatus = erp.LtpAendern();
        if (erp.BtrieveStatus > 0) {
            r.daten() = gelesen;
            erp.BtrieveFehlerAnzeigen();
            return false;  // rolled back
        }
        try {
            t.commit();
        } catch (const data::DbError& e) {
            // The rows are gone: take the link out of the ERP record again.
            const QString posnr = roh(r.text(TLtpRecord::Posnr));
            r.daten() = gelesen;
            const int status = erp.LtpAendern();
            if (status > 0) {
                // The ERP record still points at a row that does not exist.
                erp.BtrieveStatus = status;
                dialogs::error(e.message());
                dialogs::error(QStringLiteral("Die Verknüpfung der Position %2 (Projekt %1) mit der laufenden Nummer %3 "
                                              "konnte in der Quorbex-Datei nicht zurückgenommen werden. "
                                              "Bitte die Position prüfen.")
                                   .arg(kommnr, posnr, QString::number(nr)));
                return false;
            }
            throw;
        }
        if (lfdnr) *lfdnr = nr;
        return true;
    } catch (const data::DbError& e) {
        r.daten() = gelesen;
        dialogs::error(e.message());
        return false;
    }
}

// ---------------------------------------------------------------------------

bool TQuorbexImport::kopfUebernehmen(const QString& kommnr) {
    data::TableDataSet* p = m_dm.TabProjekt;
    try {
        p->edit();
        p->fieldByName(QStringLiteral("kommnr")).setValue(kommnr);
    } catch (const data::DbError& e) {
        if (p->isEditing()) p->cancel();
        dialogs::error(e.message());
        return false;
    }

    m_erp.BtrieveStatus = m_erp.FktSuchen(kommnr);
    if (m_erp.BtrieveStatus > 0) {
        // The blank project keeps no number it has no data for.
        p->cancel();
        m_erp.BtrieveFehlerAnzeigen();
        return false;
    }
    const TFktRecord& r = m_erp.FktRecord;
    auto setzen = [p](const char* feld, const QString& wert) { p->fieldByName(QLatin1String(feld)).setValue(wert); };
    setzen("kdnr", roh(r.text(TFktRecord::Kdnr)));
    setzen("Bezeichn", OemNachAnsi(r.text(TFktRecord::Bezeichn)));
    setzen("Datum", roh(r.text(TFktRecord::Datum)));
    setzen("Anrede", OemNachAnsi(r.text(TFktRecord::Anrede)));
    setzen("Branche", OemNachAnsi(r.text(TFktRecord::Branche)));
    setzen("Postfach", roh(r.text(TFktRecord::Postfach)));
    setzen("Strasse", OemNachAnsi(r.text(TFktRecord::Strasse)));
    setzen("Ort", OemNachAnsi(r.text(TFktRecord::Ort)));
    setzen("U_Zchn", OemNachAnsi(r.text(TFktRecord::UZchn)));
    setzen("I_Zchn", OemNachAnsi(r.text(TFktRecord::IZchn)));
    for (int i = 0; i < 5; ++i)
        p->fieldByName(QStringLiteral("Betr_%1").arg(i + 1)).setValue(OemNachAnsi(r.text(TFktRecord::Betr[i])));
    setzen("Baustelle", OemNachAnsi(r.text(TFktRecord::Baustelle)));
    setzen("gaeb_oz", OemNachAnsi(r.text(TFktRecord::GaebOz)));
    try {
        p->post();
    } catch (const data::DbError& e) {
        p->cancel();
        dialogs::error(e.message());
        return false;
    }
    return true;
}

TQuorbexImport::Ausgang TQuorbexImport::Importieren(const QString& kommnr) {
    Lose = Titel = Positionen = 0;
    if (kommnr.isEmpty()) return Ausgang::Nichts;
    QuorbexKommnr = kommnr;

    data::TableDataSet* projekt = m_dm.TabProjekt;
    if (!projekt->isActive() || projekt->recNo() < 0) {
        dialogs::information(QStringLiteral("Bitte zuerst ein neues Projekt anlegen."));
        return Ausgang::Fehler;
    }
    // The table keeps 10 characters of the number.
    const int breite = projekt->fieldByName(QStringLiteral("kommnr")).size();
    try {
        if (m_dm.AnzahlDatensaetze(QStringLiteral("SELECT kommnr FROM projekt WHERE kommnr = :kommnr"),
                                   {breite > 0 ? kommnr.left(breite) : kommnr}) > 0) {
            dialogs::information(QStringLiteral("Projekt schon vorhanden! Bitte den Positionsabgleich benutzen."));
            return Ausgang::Vorhanden;
        }
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return Ausgang::Fehler;
    }

    if (!kopfUebernehmen(kommnr)) return Ausgang::Fehler;

    {
        AnzeigeHalten halten(m_dm.TabPosition);
        LtpWaechter waechter(m_erp);

        if (!m_erp.Ok(m_erp.LtpOeffnen())) return Ausgang::Fehler;
        if (!m_erp.Ok(m_erp.LtpAbSuchen(kommnr))) return Ausgang::Fehler;
        TLtpRecord& r = m_erp.LtpRecord;
        while (m_erp.BtrieveStatus == 0 && projektNummerGleich(r, kommnr)) {
            try {
                switch (r.art()) {
                case 'L': {
                    data::StoredProc* s = m_dm.stpAddLos;
                    s->clearParams();
                    s->setParam(QStringLiteral("kommnr"), kommnr);
                    s->setParam(QStringLiteral("losnr"), roh(r.text(TLtpRecord::Losnr)));
                    s->setParam(QStringLiteral("losbez1"), OemNachAnsi(r.text(TLtpRecord::LosText1)));
                    s->setParam(QStringLiteral("losbez2"), OemNachAnsi(r.text(TLtpRecord::LosText2)));
                    s->execProc();
                    ++Lose;
                    break;
                }
                case 'T': {
                    data::StoredProc* s = m_dm.stpAddTitel;
                    s->clearParams();
                    s->setParam(QStringLiteral("kommnr"), kommnr);
                    s->setParam(QStringLiteral("lfdlosnr"), 0);
                    s->setParam(QStringLiteral("losnr"), roh(r.text(TLtpRecord::Losnr)));
                    s->setParam(QStringLiteral("titelnr"), roh(r.text(TLtpRecord::Titelnr)));
                    s->setParam(QStringLiteral("titelbez1"), OemNachAnsi(r.text(TLtpRecord::TitelText1)));
                    s->setParam(QStringLiteral("titelbez2"), OemNachAnsi(r.text(TLtpRecord::TitelText2)));
                    s->execProc();
                    ++Titel;
                    break;
                }
                case 'P':
                    if (!PositionUebernehmen(m_dm, m_erp, kommnr)) return Ausgang::Fehler;
                    ++Positionen;
                    if (Fortschritt)
                        Fortschritt(roh(r.text(TLtpRecord::Posnr)), OemNachAnsi(r.text(TLtpRecord::PosText1)));
                    break;
                default:
                    break;  // other kinds are passed over
                }
            } catch (const data::DbError& e) {
                dialogs::error(e.message());
                return Ausgang::Fehler;
            }
            if (!m_erp.Ok(m_erp.LtpNaechster(), true)) return Ausgang::Fehler;
        }
        if (!m_erp.Ok(m_erp.LtpSchliessen())) return Ausgang::Fehler;
    }
    // The main window shows the new positions.
    try {
        if (m_dm.TabPosition->isActive()) m_dm.TabPosition->refresh();
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    }
    return Ausgang::Importiert;
}

// ---------------------------------------------------------------------------

QStringList AbgleichKoepfe() {
    return {QStringLiteral("lfdnr"),    QStringLiteral("Üb."),       QStringLiteral("KZ"),
            QStringLiteral("Proj.Nr."), QStringLiteral("Los-Nr."),   QStringLiteral("Titel-Nr."),
            QStringLiteral("Pos.-Nr."), QStringLiteral("Bezeichn.1"), QStringLiteral("Bezeichn.2")};
}

QList<int> AbgleichBreiten() { return {30, 30, 12, 60, 30, 50, 60, 200, 200}; }

AbgleichListe AbgleichAuflisten(ErpDateien& erp, const QString& kommnr) {
    AbgleichListe liste;
    erp.FktOeffnen();
    erp.FktSuchen(kommnr);
    erp.LtpOeffnen();
    erp.BtrieveStatus = erp.LtpAbSuchen(kommnr);
    const TLtpRecord& r = erp.LtpRecord;
    // A failed get leaves the buffer zero, whose empty number ends the loop.
    while (erp.BtrieveStatus != records::EndOfFile && projektNummerGleich(r, kommnr)) {
        if (r.art() == 'P') {
            const qint16 nr = r.lfdnr();
            liste.zeilen << QStringList{QString::number(nr),
                                        nr != 0 ? QStringLiteral("ja") : QStringLiteral("nein"),
                                        QString(QChar(uchar(r.art()))),
                                        roh(r.text(TLtpRecord::Kommnr)),
                                        roh(r.text(TLtpRecord::Losnr)),
                                        roh(r.text(TLtpRecord::Titelnr)),
                                        roh(r.text(TLtpRecord::Posnr)),
                                        OemNachAnsi(r.text(TLtpRecord::PosText1)),
                                        OemNachAnsi(r.text(TLtpRecord::PosText2))};
            if (nr != 0) ++liste.uebernommen;
        }
        erp.BtrieveStatus = erp.LtpNaechster();
        if (erp.BtrieveStatus > 0 && erp.BtrieveStatus != records::EndOfFile) break;
    }
    return liste;
}

QString AbgleichStatusText(const AbgleichListe& liste) {
    if (liste.zeilen.isEmpty()) return QStringLiteral("Es wurden keine neuen Positionen gefunden.");
    return QString::number(liste.uebernommen) + QStringLiteral(" von ") + QString::number(liste.zeilen.size()) +
           QStringLiteral(" Positionen übernommen.");
}

bool PositionenAbgleichen(TDatenModul& dm, ErpDateien& erp, const QString& kommnr, int* neu) {
    if (neu) *neu = 0;
    for (int schritt = 0; schritt < 4; ++schritt) {
        switch (schritt) {
        case 0: erp.BtrieveStatus = erp.FktOeffnen(); break;
        case 1: erp.BtrieveStatus = erp.FktSuchen(kommnr); break;
        case 2: erp.BtrieveStatus = erp.LtpOeffnen(); break;
        default: erp.BtrieveStatus = erp.LtpAbSuchen(kommnr); break;
        }
        if (erp.BtrieveStatus > 0) {
            erp.BtrieveFehlerAnzeigen();
            return false;
        }
    }
    const QString projekt = dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    TLtpRecord& r = erp.LtpRecord;
    while (erp.BtrieveStatus == 0 && projektNummerGleich(r, kommnr)) {
        if (r.art() == 'P' && r.lfdnr() == 0) {
            if (!PositionUebernehmen(dm, erp, projekt)) return false;
            if (neu) ++*neu;
        }
        if (!erp.Ok(erp.LtpNaechster(), true)) return false;
    }
    return true;
}

void ErpSchliessen(ErpDateien& erp) {
    if (erp.LtpOffen()) {
        erp.BtrieveStatus = erp.LtpSchliessen();
        if (erp.BtrieveStatus > 0) {
            erp.BtrieveFehlerAnzeigen();
            erp.BtrieveBeenden();
            return;
        }
    }
    if (erp.FktOffen()) {
        erp.BtrieveStatus = erp.FktSchliessen();
        if (erp.BtrieveStatus > 0) {
            erp.BtrieveFehlerAnzeigen();
            erp.BtrieveBeenden();
            return;
        }
    }
    zeigen(erp, erp.BtrieveBeenden());
}

}  // namespace erp
