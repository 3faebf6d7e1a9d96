#pragma once
// The data module: the one data layer of the measurement program. It owns the
// connection to the database (the two sessions of the program share it), a
// table data set per table, the queries and stored procedures that windows and
// the ERP exchange use, and their data sources. Windows bind to the sources
// and re-link the detail tables through the relation switchers. The current
// project of the whole program is the current row of TabProjekt.
//
// The module also owns the rules of the measurement lines (TabBerechnung) and
// the quantity summary per partial invoice.
#include "platform/data/connection.h"
#include "platform/data/dataset.h"
#include "platform/data/querydataset.h"
#include "platform/data/storedproc.h"
#include "platform/data/tabledataset.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class ErfassungsFenster;
class TErfassRegeln;

// For the rules that fill a new row: true while the data set is still
// inserting. A row begun can be given up again before its after-insert rules
// run (a view writes an open cell into the row it came from); the rules must
// then leave the row that is current, a stored one, alone.
inline bool NeueZeile(const data::DataSet& ds) { return ds.state() == data::DataSetState::Insert; }

class TDatenModul : public QObject {
    Q_OBJECT
public:
    explicit TDatenModul(QObject* parent = nullptr);
    ~TDatenModul() override;

    // --- Sessions ---------------------------------------------------------
    // The connection of every data set; opened on first use with the server
    // settings that SitzungenEinstellen or DatenbankIniSetzen gave it.
    data::Connection& Verbindung();
    // Server name, user and password from the configuration record; an open
    // session is closed first.
    void SitzungenEinstellen();
    // Session settings plus the database name DBName for every data set.
    void DatenbankIniSetzen();
    // Closes every data set and the connection (shut-down).
    void SitzungenSchliessen();

    // Creates every table whose data is missing (start-up, installation
    // dialog). Without the database it says so and shows the installation
    // dialog when one is given.
    void CreateDatenbank(std::function<void()> installationsDialog = {});
    // Whether a table of the schema is missing from the database (one look
    // at its catalogue; false when the database itself is missing).
    bool TabellenFehlen();
    // Told after each table the creation made (tests end a start there).
    std::function<void(const QString& tabelle)> TabelleErzeugt;

    // --- Tables -----------------------------------------------------------
    data::TableDataSet* TabProjekt;
    data::TableDataSet* TabPosition;
    data::TableDataSet* TabLos;
    data::TableDataSet* TabTitel;
    data::TableDataSet* TabPosMenge;
    data::TableDataSet* TabBlatt;
    data::TableDataSet* TabRaum;
    data::TableDataSet* TabRavezuzPos;
    data::TableDataSet* TabBerechnung;
    data::TableDataSet* TabGliedC;
    data::TableDataSet* TabGliedD;
    data::TableDataSet* TabGliedE;
    data::TableDataSet* TabGruppe;
    data::TableDataSet* TabMonteur;
    data::TableDataSet* TabErfass;
    data::TableDataSet* TabTemp;

    // --- Queries ----------------------------------------------------------
    data::QueryDataSet* QBerechnung;
    data::QueryDataSet* QPosMenge;
    data::QueryDataSet* QPosRueck;
    data::QueryDataSet* QRueckTemp;
    data::QueryDataSet* QPrintMassenzus;
    data::QueryDataSet* QPrintTeilmengen;
    data::QueryDataSet* QPrintBlanko;
    data::QueryDataSet* QPrintBaustelle;
    data::QueryDataSet* QSQLAbfrage;
    data::QueryDataSet* QKopieBerechnung;
    data::QueryDataSet* QNummer;
    data::QueryDataSet* QNummerTemp;
    data::QueryDataSet* QErfass;
    data::QueryDataSet* QCopy;
    data::QueryDataSet* QNachtrag;
    data::QueryDataSet* QRaum;
    data::QueryDataSet* QBlatt;
    data::QueryDataSet* QTemp;
    data::QueryDataSet* QInsert;
    data::QueryDataSet* QDelete;

    // --- Stored procedures --------------------------------------------------
    data::StoredProc* stpAddLos;
    data::StoredProc* stpAddTitel;
    data::StoredProc* stpAddPosition;
    data::StoredProc* stpAddPosmenge;

    // --- Data sources -------------------------------------------------------
    data::DataSource* DSProjekt;
    data::DataSource* DSPosition;
    data::DataSource* DSLos;
    data::DataSource* DSTitel;
    data::DataSource* DSPosMenge;
    data::DataSource* DSBlatt;
    data::DataSource* DSRaum;
    data::DataSource* DSRavezuzPos;
    data::DataSource* DSBerechnung;
    data::DataSource* DSGruppe;
    data::DataSource* DSErfass;
    data::DataSource* DSMonteur;
    data::DataSource* DSTemp;
    data::DataSource* DSGliedC;  // no data set
    data::DataSource* DSGliedD;
    data::DataSource* DSGliedE;
    data::DataSource* DSQBerechnung;
    data::DataSource* DSQPrintMassenzus;
    data::DataSource* DSQKopieBerechnung;
    data::DataSource* DSQPosMenge;
    data::DataSource* DSQPosRueck;
    data::DataSource* DSQPrintTeilmengen;
    data::DataSource* DSQPrintBlanko;
    data::DataSource* DSQRueckTemp;
    data::DataSource* DSQPrintBaustelle;
    data::DataSource* DSQSQLAbfrage;
    data::DataSource* DSQNummer;
    data::DataSource* DSQNachtrag;
    data::DataSource* DSQCopy;
    data::DataSource* DSQRaum;
    data::DataSource* DSQBlatt;

    // --- Public fields --------------------------------------------------------
    QString OffenesProjekt;  // project opened and locked on this workstation
    int LetzteZeileNr = 0;   // last line number of the position a new line is begun in
    int VorigeZeileNr = 0;   // number of the line current when a line was begun

    // --- Attached project ----------------------------------------------------
    // While no project is attached (the main window's start and search
    // views) the detail tables load no rows, whatever their links say;
    // attaching loads the rows of the current project. Attached at creation.
    void ProjektLoesen();
    void ProjektAnbinden();
    bool ProjektAngebunden() const { return m_angebunden; }

    // --- Relation switchers (Sender unused) ---------------------------------
    void Clear_Rel_TabPosition(QObject* Sender = nullptr);
    void Rel_TabPosition_TabProjekt(QObject* Sender = nullptr);
    void Rel_TabPosition_TabRavezuzPos(QObject* Sender = nullptr);
    void Rel_TabRavezuzPos_TabProjekt(QObject* Sender = nullptr);
    void Clear_Rel_TabRavezuzPos(QObject* Sender = nullptr);
    void Rel_TabRavezuzPos_TabBlatt(QObject* Sender = nullptr);
    void Rel_TabRavezuzPos_TabRaum(QObject* Sender = nullptr);
    void Rel_TabRavezuzPos_TabGliedC(QObject* Sender = nullptr);
    void Rel_TabRavezuzPos_TabGliedD(QObject* Sender = nullptr);
    void Rel_TabRavezuzPos_TabGliedE(QObject* Sender = nullptr);
    void Clear_Rel_TabBlatt(QObject* Sender = nullptr);
    void Clear_Rel_TabRaum(QObject* Sender = nullptr);
    void Rel_TabBlatt_TabRavezuzPos(QObject* Sender = nullptr);
    void Rel_TabBlatt_TabProjekt(QObject* Sender = nullptr);
    void Rel_TabRaum_TabRavezuzPos(QObject* Sender = nullptr);
    void Rel_TabRaum_TabProjekt(QObject* Sender = nullptr);
    // Links the bill positions, sheets and rooms to the current project as a
    // whole again, after a window had narrowed them.
    void ProjektlistenVerknuepfen();

    // The four procedures of the ERP import, parameters in order, :lfdnr first.
    static QList<data::ProcedureDef> Prozeduren();

    // Number of rows of a statement (run in QTemp); values are bound.
    int AnzahlDatensaetze(const QString& sql, const QVariantList& werte = {});

    // --- Measurement lines and quantities -----------------------------------
    // Sets aufmenge of the current measurement position to the sum of its lines.
    void RavezuzMenge_Berechnen();
    // The same for any measurement position (the one a line belongs to).
    void AufmengeBerechnen(int aufmassposnr);
    // Sums the measured quantities of the current project per bill position
    // and partial invoice into POSMENGE.
    void Mengen_Zusammenfassen(QObject* Sender = nullptr);

    // --- Site capture ------------------------------------------------------
    // The capture window whose state the site-capture row rules read; the
    // rules stand still without one.
    void ErfassungsFensterSetzen(ErfassungsFenster* fenster);
    TErfassRegeln& ErfassRegeln() const { return *m_erfassRegeln; }

Q_SIGNALS:
    // After every scroll of TabProjekt: the current project's lock is set.
    void SperreGeaendert(bool gesperrt);

private:
    void tabellenAnlegen();
    void abfragenAnlegen();
    void prozedurenAnlegen();
    void quellenAnlegen();
    void regelnAnbinden();
    void berechnungRegelnAnbinden();
    void verbindungSetzen();
    void detailsLaden(bool laden);
    data::TableDataSet* tabelle(const QString& objektName, const QString& tabelle, const QStringList& felder);
    data::QueryDataSet* abfrage(const QString& objektName, const QStringList& sql);
    data::DataSource* quelle(const QString& objektName, data::DataSet* dataSet);
    void umschalten(data::TableDataSet* t, data::DataSource* quelle, const QString& index, const QString& felder,
                    bool schliessen);

    std::unique_ptr<data::Connection> m_verbindung;
    bool m_angebunden = true;
    QList<QPair<int, double>> m_neueMengen;  // written, not yet shown
    data::ServerSettings m_einstellungen;
    QList<data::DataSet*> m_dataSets;
    std::unique_ptr<TErfassRegeln> m_erfassRegeln;
};

// The instance of the program, made at start-up.
extern TDatenModul* DatenModul;
