/*
 * Copies calculation lines (table berech) into the current measurement position, renumbers a
 * position's lines and deletes marked lines, each inside one database transaction. Every public
 * call runs its work through transaktion. That helper settles TabBerechnung first and commits only
 * when the writer returns. On any exception it reloads the line table and the position's aufmenge
 * through NeuLaden and rethrows. Anfuegen and Einfuegen resolve the target with aktuellesZiel;
 * einsetzen then copies each source through kopieren and recomputes aufmenge once. After a
 * successful commit the caller's data set is refreshed outside the transaction.
 */
#include "measurement/zeilenkopie.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "core/zeilenregeln.h"

#include <QSqlQuery>
#include <optional>

namespace zeilenkopie {

// Null and invalid variants give an empty string. Otherwise the value is formatted in %g form with
// up to 15 significant digits, and only the point is swapped: 2.5 gives "2,5", and 1e20 gives
// "1e+20". No digit grouping is added.
QString ZahlText(const QVariant& wert) {
    if (wert.isNull() || !wert.isValid()) return {};
    return QString::number(wert.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Empty factors leave their slot empty but keep every asterisk. For example, anzahl 2, laenge 3.5,
// breite and hoehe null, zeile "x", gesamt 7 and text "Wand" give "2*3,5***x=7 Wand".
QString AnzeigeText(const QVariant& anzahl, const QVariant& laenge, const QVariant& breite, const QVariant& hoehe,
                    const QString& zeile, const QVariant& gesamt, const QString& text) {
    return ZahlText(anzahl) + QLatin1Char('*') + ZahlText(laenge) + QLatin1Char('*') + ZahlText(breite) +
           QLatin1Char('*') + ZahlText(hoehe) + QLatin1Char('*') + zeile + QLatin1Char('=') + ZahlText(gesamt) +
           QLatin1Char(' ') + text;
}

namespace {

// Key column of TabRavezuzPos; NeuLaden uses it both to read the position's number and to locate
// the row whose aufmenge is replaced.
const QString kDatensatz = QStringLiteral("lfdnr");

// Runs a write in one transaction; on failure everything is read again.
template <typename F>
auto transaktion(TDatenModul& dm, F&& schreiben) {
    // Brings the line table out of any edit before the transaction starts, so a pending row is not
    // written inside it.
    dm.TabBerechnung->checkBrowseMode();
    try {
        // The commit is reached only when the writer returns normally; an exception leaves this
        // block before commit.
        data::Transaction tx(dm.Verbindung());
        auto ergebnis = schreiben(dm.Verbindung());
        tx.commit();
        return ergebnis;
    } catch (...) {
        // NeuLaden catches its own database errors, so the rethrow passes on the writer's original
        // exception.
        NeuLaden(dm);
        throw;
    }
}

// Collects the keys of the position's lines with lfdznr >= abZeile, sorted by line number and then
// by key, and rewrites their lfdznr one by one. With startwert 10 and schrittweite 5, upward gives
// 10, 15, 20 and downward gives 10, 5, 0. The join with aufpos means a position number missing
// there renumbers nothing. fortschritt is called with 1, 2, … after each line.
int renummerieren(data::Connection& c, int aufmassposnr, int abZeile, const Umnummerierung& u,
                  const std::function<void(int)>& fortschritt) {
    QList<int> zeilen;
    {
        QSqlQuery q = c.exec(QStringLiteral("select b.lfdnr from berech b, aufpos a where (a.lfdnr = ?) "
                                            "and (a.lfdnr = b.aufmassposnr) and (b.lfdznr >= ?) "
                                            "order by b.lfdznr, b.lfdnr"),
                             {aufmassposnr, abZeile});
        while (q.next()) zeilen << q.value(0).toInt();
    }
    int zaehler = u.startwert;
    int schritt = 0;
    for (int lfdnr : std::as_const(zeilen)) {
        c.execCached(QStringLiteral("update berech set lfdznr = ? where lfdnr = ?"), {zaehler, lfdnr}).finish();
        if (fortschritt) fortschritt(++schritt);
        zaehler += u.aufwaerts ? u.schrittweite : -u.schrittweite;
    }
    // The count of lines found, which is also the number of updates run.
    return int(zeilen.size());
}

// The receiving measurement position of the copies.
struct Ziel {
    int aufmassposnr = 0;
    QVariant einheit;
    QVariant kommnr;
};

// Throws DbError when no measurement position is current; inside transaktion that triggers
// NeuLaden and reaches the caller. kommnr comes from the current project when TabProjekt has a
// row, and from the position otherwise.
Ziel aktuellesZiel(TDatenModul& dm) {
    if (dm.TabRavezuzPos->isEmpty()) throw data::DbError(QStringLiteral("Keine Aufmaßposition ausgewählt."));
    Ziel z;
    z.aufmassposnr = dm.TabRavezuzPos->fieldByName(QStringLiteral("lfdnr")).asInteger();
    z.einheit = dm.TabRavezuzPos->fieldByName(QStringLiteral("einheit")).value();
    if (!dm.TabProjekt->isEmpty()) z.kommnr = dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).value();
    else z.kommnr = dm.TabRavezuzPos->fieldByName(QStringLiteral("kommnr")).value();
    return z;
}

// Writes a copy of line `quelle` with number `lfdznr`; false when the source is gone.
bool kopieren(data::Connection& c, const Ziel& z, int quelle, const std::function<int()>& nummer) {
    // Reads the source's eight columns by running number. The query is cached, so finish releases
    // it before the next source runs it again.
    QSqlQuery& q = c.execCached(QStringLiteral("select anzahl, laenge, breite, hoehe, vorzeichen, text, zeile, "
                                               "bemerkung from berech where lfdnr = ?"),
                                {quelle});
    if (!q.next()) {
        q.finish();
        return false;
    }
    QVariantList werte;
    for (int i = 0; i < 8; ++i) werte << q.value(i);
    q.finish();
    // A NULL factor becomes nullopt, so zeilen::Summe can tell a missing factor from a zero.
    auto faktor = [](const QVariant& v) -> std::optional<double> {
        if (v.isNull()) return std::nullopt;
        return v.toDouble();
    };
    // Keeps NULL as NULL and stores every other value as a double.
    auto zahl = [](const QVariant& v) { return v.isNull() ? QVariant() : QVariant(v.toDouble()); };
    zeilen::Faktoren f;
    f.anzahl = faktor(werte.at(0));
    f.laenge = faktor(werte.at(1));
    f.breite = faktor(werte.at(2));
    f.hoehe = faktor(werte.at(3));
    f.vorzeichen = zeilen::VorzeichenNormalisieren(werte.at(4).toString());
    f.zeile = werte.at(6).toString();
    // The unit is the target's, not the source's, so the total is computed for the receiving
    // position.
    f.einheit = z.einheit.toString();
    // nummer() is called once per inserted row. gesamt is recomputed from the factors rather than
    // copied from the source.
    c.execCached(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, laenge, breite, hoehe, "
                                "vorzeichen, text, zeile, einheit, bemerkung, gesamt) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {z.kommnr, z.aufmassposnr, nummer(), zahl(werte.at(0)), zahl(werte.at(1)), zahl(werte.at(2)),
                  zahl(werte.at(3)), f.vorzeichen, werte.at(5).toString(), f.zeile, z.einheit,
                  werte.at(7).toString(), zeilen::Summe(f)})
        .finish();
    return true;
}

// Copies the lines numbered by `nummer` (the k-th copy written); then aufmenge.
Ergebnis einsetzen(TDatenModul& dm, data::Connection& c, const Ziel& z, const QList<int>& quellen,
                   const std::function<int(int)>& nummer, const std::function<void(int)>& fortschritt) {
    // nummer receives the count of copies written so far, so a vanished source takes no number.
    // With erhoehen, n 10 and schritt 10, if the second source is gone, the third copy gets 20.
    // fortschritt counts every source, skipped ones included.
    Ergebnis e;
    int schritt = 0;
    for (int quelle : quellen) {
        if (kopieren(c, z, quelle, [&] { return nummer(e.eingefuegt); })) ++e.eingefuegt;
        else ++e.uebersprungen;
        if (fortschritt) fortschritt(++schritt);
    }
    // Runs once after all copies and still inside the transaction, so a failure here rolls back
    // the copies too.
    dm.AufmengeBerechnen(z.aufmassposnr);
    return e;
}

}  // namespace

int Umnummerieren(TDatenModul& dm, int aufmassposnr, int abZeile, const Umnummerierung& u,
                  const std::function<void(int)>& fortschritt) {
    // Refreshes only after a commit; on failure transaktion has already reloaded the tables.
    const int anzahl = transaktion(dm, [&](data::Connection& c) { return renummerieren(c, aufmassposnr, abZeile, u, fortschritt); });
    dm.TabBerechnung->refresh();
    return anzahl;
}

Ergebnis Anfuegen(TDatenModul& dm, const QList<int>& quellen, const std::function<void(int)>& fortschritt) {
    // An empty list starts no transaction and refreshes nothing.
    if (quellen.isEmpty()) return {};
    const Ergebnis e = transaktion(dm, [&](data::Connection& c) {
        const Ziel z = aktuellesZiel(dm);
        // Numbered after the last line, as a line appended there would be.
        int letzte = 0;
        {
            // For a position without lines, max gives NULL and toInt gives 0, so numbering starts
            // from 0.
            QSqlQuery q = c.exec(QStringLiteral("select max(lfdznr) from berech where aufmassposnr = ?"), {z.aufmassposnr});
            if (q.next()) letzte = q.value(0).toInt();
        }
        // Each call advances nr from the previous number through NeueZeilenNr; the copy index is
        // ignored.
        int nr = letzte;
        return einsetzen(dm, c, z, quellen,
                         [&nr](int) { return nr = zeilen::NeueZeilenNr(nr, nr, IniDaten.ControlZeileNr); },
                         fortschritt);
    });
    dm.TabBerechnung->refresh();
    // Puts the cursor on the last row, where the appended copies lie.
    dm.TabBerechnung->last();
    return e;
}

Ergebnis Einfuegen(TDatenModul& dm, const QList<int>& quellen, int n, const Umnummerierung& u, bool erhoehen,
                   int schritt, const std::function<void(int)>& fortschritt) {
    if (quellen.isEmpty()) return {};
    const Ergebnis e = transaktion(dm, [&](data::Connection& c) {
        const Ziel z = aktuellesZiel(dm);
        // Renumbers first, without progress reports, so the copies can take the numbers from n on.
        // With erhoehen, n 5 and schritt 1, three copies get 5, 6 and 7; without it, all three get
        // 5.
        renummerieren(c, z.aufmassposnr, n, u, {});
        return einsetzen(dm, c, z, quellen, [&](int k) { return erhoehen ? n + k * schritt : n; }, fortschritt);
    });
    dm.TabBerechnung->refresh();
    return e;
}

// Deletes through the data set's rows, moving to each bookmark in turn, inside one transaction.
void Loeschen(TDatenModul& dm, const QList<data::Bookmark>& zeilen) {
    data::DataSet* t = dm.TabBerechnung;
    transaktion(dm, [&](data::Connection&) {
        for (const data::Bookmark& b : zeilen) {
            t->gotoBookmark(b);
            t->deleteRecord();
        }
        // transaktion returns the writer's result, so the lambda must return a value.
        return 0;
    });
}

// Cancels an open edit, re-reads the lines and puts the current position's aufmenge from aufpos
// back into its loaded row. A database error here is swallowed, so the caller still sees the error
// that led here.
void NeuLaden(TDatenModul& dm) {
    // The data sets changed rows in memory per statement; the database knows better.
    try {
        data::DataSet* t = dm.TabBerechnung;
        if (t->isEditing()) t->cancel();
        if (t->isActive()) t->refresh();
        if (!dm.TabRavezuzPos->isActive() || dm.TabRavezuzPos->isEmpty()) return;
        const QVariant p = dm.TabRavezuzPos->fieldByName(kDatensatz).value();
        QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select aufmenge from aufpos where lfdnr = ?"), {p});
        if (q.next()) dm.TabRavezuzPos->setLoadedValue(kDatensatz, p, QStringLiteral("aufmenge"), q.value(0));
    } catch (const data::DbError&) {
        // The first error is the one the user sees.
    }
}

}  // namespace zeilenkopie
