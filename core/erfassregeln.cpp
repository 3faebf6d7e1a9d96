/*
 * Attaches the entry rules to the module's ERFASS data sets, each hook calling the one already set
 * before it. Before an insert the current sheet's row count is checked against kMaxZeilen. After
 * the insert the new row is filled from the window's state, marked unmodified, and a position
 * picker is queued. m_pruefungGelaufen carries the check's result from beforeInsert to
 * afterInsert. Before posting, a new row needs a position or "Nachtrag". Scrolling QErfass filters
 * the table to that row's sheet. Hooks set after Anbinden() replace these rules rather than being
 * chained.
 */
#include "core/erfassregeln.h"

#include "core/datenmodul.h"
#include "platform/dialogs/dialogs.h"

#include <QMetaObject>
#include <QPointer>
#include "platform/data/wallclock.h"

namespace {

QString kurz(const QString& s, int laenge) { return s.size() > laenge ? s.left(laenge) : s; }

// The number is padded to two digits: nr("raum", 3) gives "raum03", and 12 gives "raum12".
QString nr(const char* praefix, int k) { return QStringLiteral("%1%2").arg(QLatin1String(praefix)).arg(k, 2, 10, QLatin1Char('0')); }

}  // namespace

// Cuts each current value to a fixed length, for example the commission number to 10 characters,
// each room to 15 and each room name to 50.
void TErfassZustand::Kuerzen() {
    AktKommnr = kurz(AktKommnr, 10);
    AktBlattnr = kurz(AktBlattnr, 15);
    AktBlattbez1 = kurz(AktBlattbez1, 50);
    AktBlattbez2 = kurz(AktBlattbez2, 50);
    AktMonteur = kurz(AktMonteur, 30);
    for (QString& r : AktRaum) r = kurz(r, 15);
    for (QString& r : AktRaumbez) r = kurz(r, 50);
    AktPosnr = kurz(AktPosnr, 10);
    AktPosbez1 = kurz(AktPosbez1, 40);
    AktPosbez2 = kurz(AktPosbez2, 40);
    AktEinheit = kurz(AktEinheit, 5);
}

void TErfassZustand::RaeumeLeeren() {
    for (QString& r : AktRaum) r.clear();
    for (QString& r : AktRaumbez) r.clear();
}

NummerBedingung NummerGleich(const QString& spalte, const QString& nummer) {
    // An empty number matches NULL as well as '' and binds no value; any other number binds
    // exactly one placeholder.
    if (nummer.isEmpty()) return {QStringLiteral("(%1 IS NULL OR %1 = '')").arg(spalte), {}};
    return {QStringLiteral("(%1 = ?)").arg(spalte), {nummer}};
}

TErfassRegeln::TErfassRegeln(TDatenModul& dm) : m_dm(dm) {}

void TErfassRegeln::Anbinden() {
    data::TableDataSet* t = m_dm.TabErfass;
    // Each rule runs after a hook the module may already have.
    t->beforeInsert = [alt = t->beforeInsert, this](data::DataSet& ds) {
        if (alt) alt(ds);
        neueZeilePruefen();
    };
    t->afterInsert = [alt = t->afterInsert, this](data::DataSet& ds) {
        if (alt) alt(ds);
        // std::exchange clears the flag, so a passed check counts for this one insert only.
        if (!std::exchange(m_pruefungGelaufen, false) || !ohneDialog() || !NeueZeile(ds)) return;
        neueZeileFuellen(ds);
        // What every new row starts with is no input: a row left without a
        // position and without anything typed is given up, not stored.
        ds.setUnmodified();
        positionWaehlenSpaeter();
    };
    t->beforePost = [alt = t->beforePost, this](data::DataSet& ds) {
        if (alt) alt(ds);
        // With the rules active, a new row whose lfdposnr is 0 or less and whose posnr is not
        // "Nachtrag" is refused. Any modified row gets today's midnight in bearbeitet.
        if (aktiv() && NeueZeile(ds) && !PositionOderNachtrag(ds)) throw data::DbError(kOhnePosition);
        if (aktiv() && ds.isModified())
            ds.fieldByName(QStringLiteral("bearbeitet")).setValue(data::todayMidnight());
    };
    t->afterScroll = [alt = t->afterScroll, this](data::DataSet& ds) {
        if (alt) alt(ds);
        if (!ohneDialog()) return;
        m_fenster->BlattkopfLaden();
        m_fenster->KopfAnzeigen();
    };
    t->onCalcFields = [alt = t->onCalcFields](data::DataSet& ds) {
        if (alt) alt(ds);
        ds.fieldByName(QStringLiteral("Gesamt")).setValue(Gesamt(ds));
    };
    data::QueryDataSet* q = m_dm.QErfass;
    q->afterScroll = [alt = q->afterScroll, this](data::DataSet& ds) {
        if (alt) alt(ds);
        if (!aktiv() || ds.isEmpty()) return;
        BlattFiltern(*m_dm.TabErfass, ds.fieldByName(QStringLiteral("blattnr")).asString());
    };
}

int TErfassRegeln::ZeilenImBlatt(const QString& kommnr, const QString& blattnr) {
    // The number of result rows is the count: never a count(*) here.
    if (blattnr.isEmpty())
        return m_dm.AnzahlDatensaetze(
            QStringLiteral("select lfdnr from erfass where (blattnr is null or blattnr = '') and (kommnr = :kommnr)"),
            {kommnr});
    return m_dm.AnzahlDatensaetze(
        QStringLiteral("select lfdnr from erfass where (blattnr = :blattnr) and (kommnr = :kommnr)"), {blattnr, kommnr});
}

void TErfassRegeln::BlattFiltern(data::TableDataSet& tabErfass, const QString& blattnr) {
    const NummerBedingung b = NummerGleich(QStringLiteral("blattnr"), blattnr);
    tabErfass.setFilter(b.sql, b.werte);
    tabErfass.setFiltered(true);
}

double TErfassRegeln::Gesamt(const data::DataSet& zeile) {
    double summe = 0;
    // Sums wert01 up to the two-digit column for kRaeume; a row with values 1.5 and 2 and zeros
    // elsewhere gives 3.5.
    for (int k = 1; k <= TErfassZustand::kRaeume; ++k) summe += zeile.fieldByName(nr("wert", k)).asFloat();
    return summe;
}

bool TErfassRegeln::PositionOderNachtrag(const data::DataSet& zeile) {
    return zeile.fieldByName(QStringLiteral("lfdposnr")).asInteger() > 0 ||
           zeile.fieldByName(QStringLiteral("posnr")).asString() == QLatin1String("Nachtrag");
}

void TErfassRegeln::neueZeilePruefen() {
    // Cleared first, so a refused or skipped check leaves afterInsert with nothing to fill.
    m_pruefungGelaufen = false;
    if (!ohneDialog()) return;
    const TErfassZustand& z = m_fenster->Zustand();
    // A sheet that already holds kMaxZeilen rows takes no more: the user is told and the insert is
    // aborted.
    if (ZeilenImBlatt(z.AktKommnr, z.AktBlattnr) >= kMaxZeilen) {
        dialogs::information(kBlattVoll);
        throw data::Abort();
    }
    m_pruefungGelaufen = true;
}

void TErfassRegeln::neueZeileFuellen(data::DataSet& ds) {
    const TErfassZustand& z = m_fenster->Zustand();
    auto setzen = [&ds](const QString& feld, const QVariant& wert) { ds.fieldByName(feld).setValue(wert); };
    setzen(QStringLiteral("lfdnr"), 0);
    setzen(QStringLiteral("blattnr"), z.AktBlattnr);
    setzen(QStringLiteral("blattbez1"), z.AktBlattbez1);
    setzen(QStringLiteral("blattbez2"), z.AktBlattbez2);
    // An invalid date is stored as null, not as an invalid value.
    setzen(QStringLiteral("datum"), z.AktDatum.isValid() ? QVariant(z.AktDatum) : QVariant());
    setzen(QStringLiteral("monteur"), z.AktMonteur);
    for (int k = 1; k <= TErfassZustand::kRaeume; ++k) {
        setzen(nr("raum", k), z.AktRaum.at(k - 1));
        setzen(nr("raumbez", k), z.AktRaumbez.at(k - 1));
    }
    setzen(QStringLiteral("uebergeben"), false);
}

void TErfassRegeln::positionWaehlenSpaeter() {
    // The picker opens once the data set has finished beginning the row, not
    // from inside its event; a row given up meanwhile gets no picker.
    QMetaObject::invokeMethod(
        &m_dm,
        [this] {
            // The state is checked when the call runs, so a row cancelled in the meantime opens no
            // picker.
            if (ohneDialog() && m_dm.TabErfass->state() == data::DataSetState::Insert) m_fenster->BtnPosNeuClick();
        },
        Qt::QueuedConnection);
}
