/*
 * Hands measured quantities from POSMENGE back into the ERP position file for the current project
 * and writes one protocol line per quantity. AuswahlPruefen checks "von" and "bis".
 * AuswahlAusfuehren opens the selection, and MengenVeraltet compares it with a fresh quantity
 * summary; both build on the same three lines from kopfZeilen. Uebertragen then walks the
 * project's ERP records, reads each linked position's quantities with one prepared statement, sets
 * them into the record's slots and saves the record. The optional callbacks pass the SQL text, the
 * progress and the written quantities to the window.
 */
#include "erp/erprueckgabe.h"

#include "core/datenmodul.h"
#include "core/mengensumme.h"
#include "core/tools.h"
#include "platform/data/connection.h"
#include "platform/dialogs/dialogs.h"
#include "platform/text/numberformat.h"

#include <QFile>
#include <QSqlQuery>
#include <QRegularExpression>

namespace erp {
namespace {

// A whole number as typed (blanks around it allowed); nothing otherwise.
std::optional<qint64> ganzeZahl(const QString& text) {
    // Nine digits at most, so any match fits in qint64 and in int. A leading sign is allowed, for
    // example "+5" or "-3".
    static const QRegularExpression muster(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    const QString t = text.trimmed();
    if (!muster.match(t).hasMatch()) return std::nullopt;
    return t.toLongLong();
}

// Whatever is spliced into the SQL text is the number rewritten by QString::number, and text that
// is not a whole number becomes "0". For example, " 07 " gives "7".
QString zahlText(const QString& text) { return QString::number(ganzeZahl(text).value_or(0)); }

// There are always three lines, and the third is the condition, which MengenVeraltet takes by
// index 2. An offer ignores "von" and "bis". With einzeln, "von" is an exact match and "bis" is
// unused. Otherwise von "3" and bis "5" give "and (m.mengenr >= 3) and (m.mengenr <= 5)". An empty
// "von" or "bis" adds no bound.
QStringList kopfZeilen(const RueckAuswahl& a) {
    QString bedingung;
    if (a.angebot) {
        bedingung = QStringLiteral("Where (m.kommnr = :kommnr) and (m.kennzeichen = 'ANG' ) ");
    } else {
        bedingung = QStringLiteral("Where (m.kommnr = :kommnr) and (m.kennzeichen = 'TR' ) ");
        if (a.einzeln && !a.von.isEmpty()) bedingung += QStringLiteral("and (m.mengenr = ") + zahlText(a.von) + QStringLiteral(") ");
        if (!a.einzeln && !a.von.isEmpty())
            bedingung += QStringLiteral("and (m.mengenr >= ") + zahlText(a.von) + QStringLiteral(") ");
        if (!a.einzeln && !a.bis.isEmpty())
            bedingung += QStringLiteral("and (m.mengenr <= ") + zahlText(a.bis) + QStringLiteral(") ");
    }
    return {QStringLiteral("SELECT m.lfdposnr, m.kennzeichen, m.mengenr, m.menge "), QStringLiteral("FROM posmenge m "),
            bedingung};
}

// The quantities of one position; `lfdposnr` is its number or a placeholder.
QStringList positionsZeilen(const RueckAuswahl& a, const QString& lfdposnr) {
    // The condition line ends with a blank, so " and (m.lfdposnr = ...)" joins onto it in valid
    // SQL.
    return kopfZeilen(a) << QStringLiteral(" and (m.lfdposnr = ") + lfdposnr + QStringLiteral(") ")
                         << QStringLiteral("ORDER BY m.mengenr ");
}

// Closes the position file and ends the session on every way out.
class ErpWaechter {
public:
    explicit ErpWaechter(ErpDateien& erp) : m_erp(erp) {}
    ~ErpWaechter() {
        if (m_erp.LtpOffen()) m_erp.LtpSchliessen();
        m_erp.BtrieveBeenden();
    }

private:
    ErpDateien& m_erp;
};

// One row of the position statement, in its column order.
struct Menge {
    qint64 lfdposnr = 0;
    QString kennzeichen;
    qint64 mengenr = 0;
    double menge = 0.0;
};

}  // namespace

// The checks mirror kopfZeilen. Offers use neither number, and "bis" counts only when einzeln is
// false.
bool AuswahlPruefen(const RueckAuswahl& a, QString* fehler) {
    if (a.angebot) return true;
    if (!a.von.isEmpty() && !ganzeZahl(a.von)) {
        if (fehler) *fehler = QStringLiteral("Bitte bei \"von:\" die Nummer der Teilrechnung als ganze Zahl angeben!");
        return false;
    }
    if (!a.einzeln && !a.bis.isEmpty() && !ganzeZahl(a.bis)) {
        if (fehler) *fehler = QStringLiteral("Bitte bei \"bis:\" die Nummer der Teilrechnung als ganze Zahl angeben!");
        return false;
    }
    return true;
}

QStringList AuswahlSql(const RueckAuswahl& a) {
    return kopfZeilen(a) << QStringLiteral("ORDER BY m.lfdposnr ");
}

QStringList PositionsSql(const RueckAuswahl& a, qint64 lfdposnr) {
    return positionsZeilen(a, QString::number(lfdposnr));
}

QByteArray ProtokollZeile(bool ok, const QByteArray& kommnr, const QByteArray& posnr, qint64 lfdQuorbex,
                          qint64 lfdposnr, qint64 mengenr, double menge) {
    QByteArray z = ok ? QByteArrayLiteral("OK! Komm.Nr: ") : QByteArrayLiteral("FEHLER! Komm.Nr: ");
    z += kommnr;
    z += "  Pos.Nr: ";
    z += posnr;
    z += "  lfd.Nr(Quorbex): ";
    z += QByteArray::number(lfdQuorbex);
    z += "  lfd.Nr(Rovidoz): ";
    z += QByteArray::number(lfdposnr);
    z += "  Teilrechnung: ";
    z += QByteArray::number(mengenr);
    z += "  Menge: ";
    z += text::floatToStr(menge).toLatin1();
    return z;
}

// The data set is closed before its SQL is replaced. Both callbacks are optional.
int TRueckUebergabe::AuswahlAusfuehren(const RueckAuswahl& a) {
    const QStringList sql = AuswahlSql(a);
    if (SqlAnzeigen) SqlAnzeigen(sql);
    data::QueryDataSet* q = m_dm.QPosRueck;
    q->close();
    q->setSql(sql);
    q->open();
    if (AuswahlGeoeffnet) AuswahlGeoeffnet(q->recordCount());
    return q->recordCount();
}

bool TRueckUebergabe::MengenVeraltet(const RueckAuswahl& a) {
    // The summary's rows under the selection's own condition (alias m), each
    // against its POSMENGE row. Supplements (0) are never handed over. Sums
    // of the same rows may differ in the last bits by the order of adding.
    const QString sql =
        QStringLiteral("SELECT count(*) FROM (SELECT CAST(? AS VARCHAR(10)) AS kommnr, s.lfdposnr, s.kennzeichen, "
                       "s.mengenr, s.menge FROM (%1) s) m "
                       "LEFT JOIN posmenge p ON p.kommnr = m.kommnr AND p.lfdposnr = m.lfdposnr "
                       "AND p.kennzeichen = m.kennzeichen AND p.mengenr = m.mengenr ")
            .arg(mengen::SummenSql()) +
        QString(kopfZeilen(a).at(2)).replace(QStringLiteral(":kommnr"), QStringLiteral("?")) +
        QStringLiteral("AND m.lfdposnr > 0 AND (p.lfdposnr IS NULL OR p.menge IS NULL "
                       "OR abs(p.menge - m.menge) > 1e-10 * (1 + abs(m.menge)))");
    // The same kommnr is bound to every positional placeholder.
    const QString kommnr = m_dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    QSqlQuery q = m_dm.Verbindung().exec(sql, {kommnr, kommnr, kommnr});
    // An empty result counts as not stale. The tolerance scales with the size of the quantity: a
    // summed 100 may differ by about 1.01e-8.
    return q.next() && q.value(0).toInt() > 0;
}

TRueckUebergabe::Ausgang TRueckUebergabe::Uebertragen(const RueckAuswahl& a, const QString& protokollPfad) {
    // The counters are reset, so a refused or failed run reports zero and never the previous run's
    // totals.
    Geschrieben = Zeilen = 0;
    QString fehler;
    if (!AuswahlPruefen(a, &fehler)) {
        dialogs::warning(fehler);
        return Ausgang::Ungueltig;
    }
    bool veraltet = false;
    try {
        // An empty selection returns before any question is asked, and the protocol file is left
        // untouched.
        if (AuswahlAusfuehren(a) == 0) return Ausgang::KeineDaten;
        veraltet = MengenVeraltet(a);
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
        return Ausgang::Fehler;
    }
    // Lines changed after the last summary: POSMENGE holds older quantities.
    if (veraltet && !dialogs::questionDefaultNo(QStringLiteral("Die Aufmaßmengen wurden nach dem letzten "
                                                               "Zusammenfassen geändert. Trotzdem übergeben?")))
        return Ausgang::Abgelehnt;
    if (!dialogs::question(QStringLiteral("Daten an Quorbex übergeben ?"))) return Ausgang::Abgelehnt;

    // Emptied only now that the user wants the transfer: "Nein" keeps the
    // protocol of the last transfer, the record of what was last written
    // into the ERP, instead of leaving an empty file.
    QFile protokoll(protokollPfad);
    if (!protokoll.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dialogs::error(QStringLiteral("Die Datei protokoll.txt kann nicht angelegt werden."));
        return Ausgang::Fehler;
    }
    // Each line ends with CR LF, and Zeilen counts the lines written.
    auto schreiben = [&](const QByteArray& zeile) {
        protokoll.write(zeile);
        protokoll.write("\r\n");
        ++Zeilen;
    };

    // From here on, every return closes the position file if it is open and ends the session.
    ErpWaechter waechter(m_erp);
    if (!m_erp.Ok(m_erp.LtpOeffnen())) return Ausgang::Fehler;
    const QString kommnr = m_dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).asString();
    // Numbers are compared trimmed, so blank padding in the stored key does not end the walk
    // early.
    const QString gesucht = kommnr.trimmed();
    if (!m_erp.Ok(m_erp.LtpAbSuchen(kommnr))) return Ausgang::Fehler;

    TLtpRecord& r = m_erp.LtpRecord;
    // The position statement, prepared once with the record's number bound:
    // the same statement for every record without preparing it anew.
    const QString positionsSql =
        positionsZeilen(a, QStringLiteral("?")).join(QLatin1Char('\n')).replace(QStringLiteral(":kommnr"), QStringLiteral("?"));
    data::Connection& verbindung = m_dm.Verbindung();
    // The walk stops at the first bad status or at the first record of another project.
    while (m_erp.BtrieveStatus == 0 && OemNachAnsi(r.text(TLtpRecord::Kommnr)).trimmed() == gesucht) {
        // Only 'P' records carry quantities; the other record kinds are just stepped over.
        if (r.art() == 'P') {
            const QByteArray pKommnr = r.text(TLtpRecord::Kommnr);
            const QByteArray pPosnr = r.text(TLtpRecord::Posnr);
            // The link is the running number stored when the position was taken over; 0 means the
            // position was never taken over.
            const qint16 link = r.lfdnr();

            // A record never taken over has no quantities of its own (0 is
            // also the number of the supplements).
            QList<Menge> mengen;
            if (link > 0) {
                try {
                    // The text shown has the number filled in, while the query actually run is the
                    // cached prepared one.
                    if (SqlAnzeigen) SqlAnzeigen(PositionsSql(a, link));
                    QSqlQuery& q = verbindung.execCached(positionsSql, {kommnr, int(link)});
                    while (q.next())
                        mengen << Menge{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                                        q.value(3).toDouble()};
                    // Finishing the query frees the cached statement so the next record can reuse
                    // it.
                    q.finish();
                } catch (const data::DbError& e) {
                    dialogs::error(e.message());
                    return Ausgang::Fehler;
                }
            }

            QList<QByteArray> zeilen;
            QStringList meldungen;
            int neu = 0;
            // A position without quantities still gets one FEHLER line, with zeros.
            if (mengen.isEmpty()) zeilen << ProtokollZeile(false, pKommnr, pPosnr, link, 0, 0, 0.0);
            for (const Menge& m : mengen) {
                // Zero quantities are never written into the record; they are logged as FEHLER
                // with zeros.
                if (m.menge == 0.0) {
                    zeilen << ProtokollZeile(false, pKommnr, pPosnr, link, 0, 0, 0.0);
                    continue;
                }
                // Only the record's slots: "ANG" slot 0, "TR" 1 to 40.
                const int slot = TLtpRecord::MengenSlot(m.kennzeichen, m.mengenr);
                // A negative slot means the mark or the number has no place in the record, so the
                // quantity is logged as FEHLER.
                bool ok = slot >= 0;
                // When Ueberschreiben is false and the record already holds, say, 12.5 in the
                // slot, nothing is set. ok stays true, though, so the line is logged as OK and the
                // progress callback still fires.
                if (ok && (Ueberschreiben || r.menge(slot) == 0.0)) {
                    QString fehler;
                    ok = r.setMengeFuer(m.kennzeichen, m.mengenr, m.menge, &fehler);
                    if (ok) ++neu;
                    // Beyond the ERP's 6-byte real: shown, not only logged.
                    else meldungen << QStringLiteral("Position %1: %2")
                                          .arg(OemNachAnsi(pPosnr).trimmed(), fehler);
                }
                if (ok && Fortschritt) Fortschritt(Anzeige{pKommnr, pPosnr, link, m.lfdposnr, m.mengenr, m.menge});
                zeilen << ProtokollZeile(ok, pKommnr, pPosnr, link, m.lfdposnr, m.mengenr, m.menge);
            }
            // The record is saved once per position, and only if at least one slot changed.
            if (neu > 0) {
                // A failed save returns before this position's lines are written, so the protocol
                // holds only lines of positions whose record was saved.
                if (!m_erp.Ok(m_erp.LtpAendern())) return Ausgang::Fehler;
                Geschrieben += neu;
                // Schritt is called once for each quantity actually written.
                if (Schritt)
                    for (int i = 0; i < neu; ++i) Schritt();
            }
            for (const QByteArray& z : zeilen) schreiben(z);
            if (!meldungen.isEmpty()) {
                protokoll.flush();  // the protocol line first, then the message
                for (const QString& m : std::as_const(meldungen)) dialogs::error(m);
            }
        }
        // The status check at the top of the loop ends the walk after the project's last record.
        if (!m_erp.Ok(m_erp.LtpNaechster(), true)) return Ausgang::Fehler;
    }

    // The file is closed and the session ended here explicitly, so that a failure in either one is
    // reported as Fehler.
    if (!m_erp.Ok(m_erp.LtpSchliessen())) return Ausgang::Fehler;
    if (!m_erp.Ok(m_erp.BtrieveBeenden())) return Ausgang::Fehler;
    protokoll.close();
    return Ausgang::Fertig;
}

}  // namespace erp
