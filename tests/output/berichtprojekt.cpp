/*
 * Sets up report tests and runs them two ways. anlegen writes projects K1 and K2 with sheets,
 * rooms, positions, measurement positions and lines, then summarizes quantities with K1 current.
 * fuellen composes the report SQL for the options and opens the print query that matches them, and
 * erstellen and bericht build the document in-process at a fixed date. The PDF path writes the
 * settings and the statement into a folder, runs the berichtpdf command, and reads the page count,
 * page size and text back through pdfinfo and pdftotext. baender and bandFolge read band texts and
 * band order out of a finished document.
 */
#include "berichtprojekt.h"

#include "datenmodulfixture.h"
#include "output/berichte.h"
#include "output/berichtssql.h"
#include "output/berichtsvorschau.h"

#include "core/inidaten.h"
#include "core/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace berichtprojekt {

namespace {

// Inserts a line directly, with its total given rather than computed. Width and height stay null,
// the sign is '+', and the project is always K1.
void zeile(TDatenModul& dm, int aufpos, int nr, const QVariant& anzahl, const QVariant& laenge, const QVariant& gesamt,
           const QString& formel, const QString& text = QString()) {
    dm.Verbindung().exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, laenge, breite, "
                                        "hoehe, vorzeichen, text, zeile, gesamt) values ('K1', ?, ?, ?, ?, NULL, NULL, "
                                        "'+', ?, ?, ?)"),
                         {aufpos, nr, anzahl, laenge, text, formel, gesamt});
}

}  // namespace

void anlegen(TDatenModul& dm) {
    dmfixture::projekt(dm, QStringLiteral("K1"));
    dmfixture::projekt(dm, QStringLiteral("K2"));
    data::Connection& c = dm.Verbindung();
    c.exec(QStringLiteral("update projekt set bezeichn = 'Neubau Halle', baustelle = 'Hafenstr. 1', "
                          "branche = 'Trockenbau', betr_1 = 'Erste Zeile', betr_2 = 'Zweite Zeile' where kommnr = 'K1'"));
    // Sheets 1 to 3 of partial invoices 1 to 3, sheet 4 of the offer.
    const int b1 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("1"), 1);
    const int b2 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("2"), 2);
    const int b3 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("3"), 3);
    const int b4 = dmfixture::blatt(dm, QStringLiteral("K1"), QStringLiteral("4"), QVariant());
    const int r1 = dmfixture::raum(dm, QStringLiteral("K1"), QStringLiteral("11"));
    const int r2 = dmfixture::raum(dm, QStringLiteral("K1"), QStringLiteral("12"));
    // "0101" in Los 1 and in Los 2, "0102" in Los 1.
    const int p1 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0101"));
    const int p2 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0101"));
    const int p3 = dmfixture::position(dm, QStringLiteral("K1"), QStringLiteral("0102"));
    // The first "0101" keeps the unit it was created with, and the second is moved to Los 2 as m2.
    c.exec(QStringLiteral("update position set posbez1 = 'Mauerwerk abbrechen', posbez2 = 'inkl. Entsorgung', "
                          "zeit1 = 12.5, mengeges = 100 where lfdnr = ?"),
           {p1});
    c.exec(QStringLiteral("update position set losnr = '2', einheit = 'm2', posbez1 = 'Putz', zeit1 = 0.25, "
                          "mengeges = 50 where lfdnr = ?"),
           {p2});
    c.exec(QStringLiteral("update position set einheit = 'Stk', posbez1 = 'Tür', mengeges = 4 where lfdnr = ?"), {p3});

    // Four measurement positions of the first "0101" spread over sheets 1 to 4. Two rooms give
    // reports more than one group per position.
    const int a11 = dmfixture::aufpos(dm, QStringLiteral("K1"), p1, b1, r1, QStringLiteral("m"), 7.5);
    const int a12 = dmfixture::aufpos(dm, QStringLiteral("K1"), p1, b2, r1, QStringLiteral("m"), 5);
    const int a21 = dmfixture::aufpos(dm, QStringLiteral("K1"), p2, b1, r1, QStringLiteral("m2"), 12.5);
    const int a3 = dmfixture::aufpos(dm, QStringLiteral("K1"), p3, b1, r2, QStringLiteral("Stk"), 3);
    const int a13 = dmfixture::aufpos(dm, QStringLiteral("K1"), p1, b3, r2, QStringLiteral("m"), 0.25);
    const int a14 = dmfixture::aufpos(dm, QStringLiteral("K1"), p1, b4, r1, QStringLiteral("m"), 20);
    // Position 0 links these two measurement positions to no position row. They are labelled
    // 'Nachtrag' below.
    const int n1 = dmfixture::aufpos(dm, QStringLiteral("K1"), 0, b1, r1, QStringLiteral("m2"));
    const int n2 = dmfixture::aufpos(dm, QStringLiteral("K1"), 0, b1, r1, QStringLiteral("Stk"));
    // Copies number, Los, title and descriptions from each linked position into its measurement
    // positions. The 0-linked rows are left out because their subqueries would find no row.
    c.exec(QStringLiteral("update aufpos set posnr = (select p.posnr from position p where p.lfdnr = aufpos.lfdposnr), "
                          "losnr = (select p.losnr from position p where p.lfdnr = aufpos.lfdposnr), "
                          "titelnr = (select p.titelnr from position p where p.lfdnr = aufpos.lfdposnr), "
                          "bezeichnung1 = (select p.posbez1 from position p where p.lfdnr = aufpos.lfdposnr), "
                          "bezeichnung2 = (select p.posbez2 from position p where p.lfdnr = aufpos.lfdposnr) "
                          "where lfdposnr <> 0"));
    c.exec(QStringLiteral("update aufpos set posnr = 'Nachtrag' where lfdposnr = 0"));
    // Only the measurement positions of the first "0101" get an OZ number, so reports see both a
    // filled and an empty one.
    c.exec(QStringLiteral("update aufpos set posnr_oz = '1.01.0101' where lfdposnr = ?"), {p1});
    // Lines of P1 on sheets 1 and 2 in room R1 interleave by number.
    zeile(dm, a11, 1, 2, 3.5, 7, QStringLiteral("2*3,5"), QStringLiteral("Wand"));
    zeile(dm, a12, 2, 1, 5, 5, QStringLiteral("5"));
    // A remark line: no count or length, total 0, text only.
    zeile(dm, a11, 3, QVariant(), QVariant(), 0, QString(), QStringLiteral("nur eine Bemerkung"));
    zeile(dm, a12, 4, 0, 5, 0, QStringLiteral("0*5"));
    zeile(dm, a11, 5, 1, 0.5, 0.5, QStringLiteral("0,5"));
    zeile(dm, a21, 1, 1, 12.5, 12.5, QStringLiteral("12,5"));
    zeile(dm, a3, 1, 3, QVariant(), 3, QStringLiteral("3"));
    zeile(dm, a13, 1, 1, 0.25, 0.25, QStringLiteral("0,25"));
    zeile(dm, a14, 1, 1, 20, 20, QStringLiteral("20"));
    zeile(dm, n1, 1, 1, 10, 10, QStringLiteral("10"));
    zeile(dm, n2, 1, 3, QVariant(), 3, QStringLiteral("3"));
    zeile(dm, n1, 2, 1, 2, 2, QStringLiteral("2"));

    // The rows were written by SQL behind the open table, so it is refreshed before K1 is located.
    // Quantities are then summarized with K1 current.
    dm.TabProjekt->refresh();
    dm.TabProjekt->locate(QStringLiteral("kommnr"), {QStringLiteral("K1")});
    dm.Mengen_Zusammenfassen();
}

// Each of the `anzahl` rows fills 9 fixed columns plus raum01–raum10, raumbez01–raumbez10 and
// wert01–wert10, 39 columns in all, each bound through one "?". For row z=2 on sheet "3", the
// position number is "0002", room 3 is "3.3", its name is "Zi 3" and its value is 2.3. Slots 9 and
// 10 are null. An `anzahl` of 0 or less writes nothing.
void baustellenZeilen(TDatenModul& dm, const QString& blattnr, int anzahl) {
    QStringList spalten{QStringLiteral("kommnr"), QStringLiteral("blattnr"), QStringLiteral("blattbez1"),
                        QStringLiteral("blattbez2"), QStringLiteral("monteur"), QStringLiteral("posnr"),
                        QStringLiteral("posbez1"), QStringLiteral("einheit"), QStringLiteral("matbez")};
    for (int i = 1; i <= 10; ++i) spalten << QStringLiteral("raum%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 10; ++i) spalten << QStringLiteral("raumbez%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 10; ++i) spalten << QStringLiteral("wert%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString sql = QStringLiteral("insert into erfass (%1) values (%2)")
                            .arg(spalten.join(QStringLiteral(", ")), QStringList(spalten.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    for (int z = 1; z <= anzahl; ++z) {
        QVariantList w{QStringLiteral("K1"), blattnr, QStringLiteral("Erdgeschoss"), QStringLiteral("Ost"),
                       QStringLiteral("Huber"), QStringLiteral("%1").arg(z, 4, 10, QLatin1Char('0')),
                       QStringLiteral("Position %1").arg(z), QStringLiteral("m2"), QStringLiteral("Gips")};
        // Rooms 1 to 8 used, slots 9 and 10 empty.
        for (int i = 1; i <= 10; ++i) w << (i <= 8 ? QVariant(QStringLiteral("%1.%2").arg(blattnr).arg(i)) : QVariant());
        for (int i = 1; i <= 10; ++i) w << (i <= 8 ? QVariant(QStringLiteral("Zi %1").arg(i)) : QVariant());
        for (int i = 1; i <= 10; ++i) w << (i <= 8 ? QVariant(z + i / 10.0) : QVariant());
        dm.Verbindung().exec(sql, w);
    }
}

// Moves every K1 row of every schema table that has a kommnr column to the new number, leaving K2
// as it is. The project table is then refreshed and the new number made current.
void kommnrSetzen(TDatenModul& dm, const QString& kommnr) {
    for (const data::TableDef& t : schema::tables())
        if (std::any_of(t.columns.begin(), t.columns.end(),
                        [](const data::ColumnDef& d) { return d.name == QLatin1String("kommnr"); }))
            dm.Verbindung().exec(QStringLiteral("update %1 set kommnr = ? where kommnr = 'K1'").arg(t.name), {kommnr});
    dm.TabProjekt->refresh();
    dm.TabProjekt->locate(QStringLiteral("kommnr"), {kommnr});
}

// Widens the K1 data of the listed tables to the limits of the schema. Each string column wider
// than one character, except kennzeichen and kommnr, is filled to its size. Floats get nine-digit
// values, and DateTime columns get one two-digit date with a time. Line numbers are raised, the
// project number is changed last, and quantities are summarized again.
void vollbreiteAnlegen(TDatenModul& dm) {
    data::Connection& c = dm.Verbindung();
    // Long words, blanks and umlauts, longer than the widest field.
    const QString fuellung = QStringLiteral(
        " Wärmedämmverbundsystemöffnungen Überstundenzuschläge für Außenwände größer zwölf Meter, "
        "Fußbodenheizungsverteilerschränke äußerst gründlich ausgeräumt und überprüft, Mörtelgüte");
    for (const QString tabelle : {QStringLiteral("PROJEKT"), QStringLiteral("POSITION"), QStringLiteral("TITEL"),
                                  QStringLiteral("LOS"), QStringLiteral("POSMENGE"), QStringLiteral("BERECH"),
                                  QStringLiteral("AUFPOS"), QStringLiteral("BLATT"), QStringLiteral("RAUM"),
                                  QStringLiteral("ERFASS")}) {
        const data::TableDef* t = schema::table(tabelle);
        const bool mitLfdnr = std::any_of(t->columns.begin(), t->columns.end(),
                                          [](const data::ColumnDef& d) { return d.name == QLatin1String("lfdnr"); });
        QStringList setzen;
        QVariantList werte;
        for (const data::ColumnDef& d : t->columns) {
            // Only DateTime columns get a "?". `werte` therefore holds one value per DateTime
            // column, in column order, matching the placeholders in `setzen`.
            if (d.type == data::FieldType::DateTime) {
                // The widest date: two-digit day and month and a time of day.
                setzen << d.name + QStringLiteral(" = ?");
                werte << QDateTime(QDate(2088, 12, 28), QTime(23, 58, 58));
            }
            // The filler is pasted into the SQL as a literal, so it must contain no single quote.
            // For example, "Wand" in a column of size 10 becomes "Wand" plus the filler's leading
            // blank and first five letters, which keeps existing values distinct.
            if (d.type == data::FieldType::String && d.size > 1 && d.name != QLatin1String("kennzeichen") &&
                d.name != QLatin1String("kommnr")) {
                // The value it has, continued to the full width: values stay distinct.
                setzen << QStringLiteral("%1 = substr(coalesce(%1, '') || '%2', 1, %3)").arg(d.name, fuellung).arg(d.size);
            } else if (d.type == data::FieldType::Float) {
                // Where the table has lfdnr, even rows get the negative value and odd rows the
                // positive one, so both sign widths appear.
                setzen << (mitLfdnr ? QStringLiteral("%1 = case when lfdnr % 2 = 0 then -999999999.999 else 999999999.999 end")
                                    : QStringLiteral("%1 = 999999999.999"))
                                  .arg(d.name);
            }
        }
        // Line number 1 becomes 999999001, the widest numbers the line column is tested with.
        if (tabelle == QLatin1String("BERECH")) setzen << QStringLiteral("lfdznr = lfdznr + 999999000");
        c.exec(QStringLiteral("update %1 set %2 where kommnr = 'K1'").arg(tabelle, setzen.join(QStringLiteral(", "))),
               werte);
    }
    // Every update above selects kommnr 'K1', so the number is changed only after all of them have
    // run.
    kommnrSetzen(dm, QString::fromUtf8(kVollbreiteKommnr));
    dm.Mengen_Zusammenfassen();
}

// The tables are opened before anlegen, which refreshes and locates on TabProjekt.
std::unique_ptr<TDatenModul> datenModul(const data::ServerSettings& s) {
    auto dm = dmfixture::erzeugen(s);
    dmfixture::oeffnen(*dm);
    anlegen(*dm);
    return dm;
}

// The options first compose the statement that anweisung() then returns. Three output kinds have
// their own query, and every other kind uses QPrintMassenzus. The query is closed before its SQL
// is replaced. kommnr comes from the current project row. von and bis are bound only when the
// statement names them, in any case, and take Edit1 and Edit2.
void fuellen(TDatenModul& dm, const AusgabeOptionen& o) {
    berichtssql::zusammensetzen(o);
    data::QueryDataSet* q = nullptr;
    switch (o.ausgabe) {
    case AusgabeOptionen::Teilrechnungsuebersicht: q = dm.QPrintTeilmengen; break;
    case AusgabeOptionen::Baustellenaufmass: q = dm.QPrintBaustelle; break;
    case AusgabeOptionen::Aufmasszettel: q = dm.QPrintBlanko; break;
    default: q = dm.QPrintMassenzus; break;
    }
    q->close();
    q->setSql(berichtssql::anweisung());
    q->setParam(QStringLiteral("kommnr"), dm.TabProjekt->fieldByName(QStringLiteral("kommnr")).asString());
    const QStringList namen = q->paramNames();
    if (namen.contains(QStringLiteral("von"), Qt::CaseInsensitive)) q->setParam(QStringLiteral("von"), o.Edit1);
    if (namen.contains(QStringLiteral("bis"), Qt::CaseInsensitive)) q->setParam(QStringLiteral("bis"), o.Edit2);
    q->open();
}

// Appends lines numbered von to bis−1 to the measurement position with the smallest lfdnr, each
// with count 1 and total 1. With von ≥ bis nothing is added. With no measurement positions, min()
// is null and the lines get a null position.
void zeilenAnhaengen(TDatenModul& dm, int von, int bis) {
    QSqlQuery q = dm.Verbindung().exec(QStringLiteral("select min(lfdnr) from aufpos"));
    q.next();
    for (int i = von; i < bis; ++i)
        dm.Verbindung().exec(QStringLiteral("insert into berech (kommnr, aufmassposnr, lfdznr, anzahl, vorzeichen, "
                                            "zeile, gesamt) values ('K1', ?, ?, 1, '+', '1', 1)"),
                             {q.value(0), i});
}

report::Document erstellen(TDatenModul& dm, const AusgabeOptionen& o) {
    fuellen(dm, o);
    return bericht(berichtsvorschau::berichtKlasse(o), o, dm);
}

// If erzeugen returns no report for the class, an empty document comes back. The fixed date
// matches the --datum the command gets, so both outputs can be compared.
report::Document bericht(const QString& klasse, const AusgabeOptionen& o, TDatenModul& dm) {
    auto b = berichte::erzeugen(klasse, o, &dm);
    if (!b) return {};
    return b->Vorbereiten(QDate(2024, 5, 17));
}

namespace {
// Holds the PDF path set by pdfAufruf, which pdfBefehl and letztesPdfFormat read afterwards.
QString& letztesPdf() {
    static QString p;
    return p;
}
}  // namespace

// Hands the statement composed by the last fuellen to the command through a file, always for
// project K1.
QString pdfUeberBefehl(const QString& ordner, const QString& klasse, const QStringList& optionen, int* seiten,
                       QString* fehler) {
    const QString sqlDatei = ordner + QStringLiteral("/statement.txt");
    QFile f(sqlDatei);
    f.open(QIODevice::WriteOnly);
    f.write(berichtssql::anweisung().toUtf8());
    f.close();
    return pdfBefehl(ordner, klasse, QStringLiteral("K1"), QStringList{QStringLiteral("--sql"), sqlDatei} + optionen, seiten,
                     fehler);
}

namespace {

// The command is found two folders above the test binary's own folder.
QString berichtpdf() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../../tools/berichtpdf/berichtpdf"); }

// The settings written for the command; its arguments, the PDF into `ordner`.
QStringList pdfAufruf(const QString& ordner, const QString& klasse, const QString& kommnr, const QStringList& optionen) {
    // The command reads the settings file of the data folder under this config home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ordner));
    // Creates the folder of the settings file under the new config home before anything is written
    // there.
    QDir().mkpath(QFileInfo(IniDateiPfad()).absolutePath());
    // IniAnlegen runs between taking this copy and IniSchreiben. The test's settings are put back
    // first, so those are what the command reads.
    const TIniRecord einstellungen = IniDaten;
    IniAnlegen();
    IniDaten = einstellungen;
    IniSchreiben();
    // The PDF is named after the report class, for example "<ordner>/<klasse>.pdf".
    letztesPdf() = ordner + QStringLiteral("/") + klasse + QStringLiteral(".pdf");
    return QStringList{klasse, kommnr, letztesPdf(), QStringLiteral("--datum"), QStringLiteral("17.05.2024")} + optionen;
}

}  // namespace

// Runs the command with the same arguments and settings as pdfBefehl and returns the run measured
// by spitzenspeicher::befehl.
spitzenspeicher::Lauf pdfBefehlGemessen(const QString& ordner, const QString& klasse, const QString& kommnr,
                                        const QStringList& optionen) {
    return spitzenspeicher::befehl(berichtpdf(), pdfAufruf(ordner, klasse, kommnr, optionen));
}

// Waits up to 60 s. A non-zero exit code or a missing PDF puts the command's stderr into `fehler`
// and returns an empty string, leaving `seiten` unset. Otherwise the page count comes from pdfinfo
// and the text from pdftotext in layout mode. Both pointers must be valid.
QString pdfBefehl(const QString& ordner, const QString& klasse, const QString& kommnr, const QStringList& optionen,
                  int* seiten, QString* fehler) {
    const QStringList argumente = pdfAufruf(ordner, klasse, kommnr, optionen);
    // Read after pdfAufruf, which sets the path.
    const QString pdf = letztesPdf();
    QProcess p;
    p.start(berichtpdf(), argumente);
    p.waitForFinished(60000);
    if (p.exitCode() != 0 || !QFile::exists(pdf)) {
        *fehler = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    *seiten = pdfSeiten(pdf);
    return ausfuehren(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

int pdfSeiten(const QString& pdf) {
    const QString info = ausfuehren(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // If pdfinfo prints no "Pages:" line, for example because it did not run, the count is −1.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString letztesPdfFormat() {
    const QString info = ausfuehren(QStringLiteral("pdfinfo"), {letztesPdf()});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]+)")).match(info);
    // Without a "Page size:" line the capture is empty, so an empty string comes back.
    return m.captured(1).trimmed();
}

// Each call replaces the fixture's data module, which is kept until cleanup.
report::Document Berichtstest::erstellen(const data::ServerSettings& s, const AusgabeOptionen& o) {
    m_dm = datenModul(s);
    return berichtprojekt::erstellen(*m_dm, o);
}

// The print query is filled once and serves two purposes: its statement goes to the command, and
// the in-process document counts pages for comparison. The page format is read while the temporary
// folder, and with it the PDF, still exists. The folder is removed on return.
Pdf Berichtstest::pdfErstellen(const data::ServerSettings& s, const AusgabeOptionen& o, const QStringList& optionen) {
    m_dm = datenModul(s);
    fuellen(*m_dm, o);
    QTemporaryDir dir;
    Pdf pdf;
    const QString klasse = berichtsvorschau::berichtKlasse(o);
    pdf.text = pdfUeberBefehl(dir.path(), klasse, optionen, &pdf.seiten, &pdf.fehler);
    pdf.berichtSeiten = bericht(klasse, o, *m_dm).pageCount();
    pdf.format = letztesPdfFormat();
    return pdf;
}

void Berichtstest::init() { IniVorbelegen(); }

void Berichtstest::cleanup() { m_dm.reset(); }

// A band mark switches collecting on only when its name equals `name`, and each matching mark
// starts a new entry. Non-empty texts after it are joined with blanks until the next mark, and
// each page starts with collecting off. For example, the marks and texts A "x" "y" B "z", read for
// A, give ["x y"].
QStringList baender(const report::Document& d, const QString& name) {
    QStringList out;
    for (const report::Page& p : d.pages) {
        bool in = false;
        for (const report::Op& o : p.ops) {
            if (o.kind == report::Op::BandMark) {
                in = o.text == name;
                if (in) out << QString();
            } else if (in && o.kind == report::Op::Text && !o.text.isEmpty()) {
                out.last() += (out.last().isEmpty() ? QString() : QStringLiteral(" ")) + o.text;
            }
        }
    }
    return out;
}

QStringList bandFolge(const report::Document& d, int seite) {
    QStringList out;
    // A page outside the document gives an empty list, not an error.
    if (seite < 0 || seite >= d.pageCount()) return out;
    for (const report::Op& o : d.pages[seite].ops)
        if (o.kind == report::Op::BandMark) out << o.text;
    return out;
}

// Waits up to 30 s and returns only stdout. A program that fails to start gives an empty string.
QString ausfuehren(const QString& programm, const QStringList& args) {
    QProcess p;
    p.start(programm, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace berichtprojekt
