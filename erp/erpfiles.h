#pragma once
// Access to the Quorbex ERP's project file and position file: file names, the
// two record layouts, the 6-byte real of their numeric fields and the record
// operations with their status handling.
#include "platform/records/recordfile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

namespace erp {

// The two settings the ERP files depend on (from the configuration record).
struct ErpEinstellungen {
    QString MasterVerzeichnis;
    QString MasterDatei = QStringLiteral("Quorbex");
};

// Full paths of the project file and the position file; empty when
// MasterDatei names no known file family (compared exactly, case-sensitive).
QString FktDateiName(const ErpEinstellungen& e);
QString LtpDateiName(const ErpEinstellungen& e);

// ---- Texts in the ERP's DOS code page ------------------------------------

// A text of the ERP converted for display (umlauts, ß, ², ³ mapped; every
// other byte stands for the character of the same code).
QString OemText(const QByteArray& dos);
// The reverse: the mapped characters back to their DOS bytes, other characters
// below 256 as their code, anything else as '?'.
QByteArray OemBytes(const QString& text);
// True when every character of text has a DOS byte of its own: ASCII and the
// mapped characters (what the file tool accepts as plain text).
bool OemDarstellbar(const QString& text);
bool OemDarstellbar(const QByteArray& dos);

// ---- 6-byte reals ----------------------------------------------------------

using Real6 = std::array<quint8, 6>;
// Exponent byte 0 reads as 0 whatever the other bytes hold.
double Real6Lesen(const quint8* p);
// Rounds to 40 bits of significand; too small magnitudes give 0. Magnitudes of
// 2^127 and more (and NaN, infinity) do not fit: std::nullopt.
std::optional<Real6> Real6Aus(double v);

// ---- Records ----------------------------------------------------------------

struct TextFeld {
    int offset;
    int breite;  // characters the layout leaves before the next field
};

// Fixed-length record buffer; text fields are length-prefixed DOS texts.
class ErpSatz {
public:
    explicit ErpSatz(int laenge) : m_daten(laenge, '\0') {}

    QByteArray& daten() { return m_daten; }
    const QByteArray& daten() const { return m_daten; }
    void leeren() { m_daten.fill('\0'); }

    // Exactly n characters as stored (n = the length byte), no trimming.
    QByteArray text(TextFeld f) const;
    // Refuses (false, nothing changed) a text longer than the field.
    bool setText(TextFeld f, const QByteArray& dos);
    double real6(int offset) const;
    bool setReal6(int offset, double v);  // false on overflow, nothing stored
    quint8 byte(int offset) const { return quint8(m_daten[offset]); }
    void setByte(int offset, quint8 b) { m_daten[offset] = char(b); }

protected:
    QByteArray m_daten;
};

// Project record: 2020 bytes, read only by the program.
class TFktRecord : public ErpSatz {
public:
    static constexpr int Laenge = 2020;
    static constexpr TextFeld Kdnr{0x000, 15};
    static constexpr TextFeld Kommnr{0x010, 51};
    static constexpr TextFeld Bezeichn{0x044, 30};
    static constexpr TextFeld Datum{0x063, 10};
    static constexpr TextFeld Anrede{0x06E, 30};
    static constexpr TextFeld Branche{0x08D, 30};
    static constexpr TextFeld Postfach{0x0AC, 30};
    static constexpr TextFeld Strasse{0x0CB, 30};
    static constexpr TextFeld Ort{0x0EA, 30};
    static constexpr TextFeld UZchn{0x109, 15};
    static constexpr TextFeld IZchn{0x119, 15};
    static constexpr TextFeld Betr[5] = {{0x129, 50}, {0x15C, 50}, {0x18F, 50}, {0x1C2, 50}, {0x1F5, 50}};
    static constexpr TextFeld Baustelle{0x4E2, 255};
    static constexpr TextFeld GaebOz{0x62B, 255};

    // Key numbers of the project file.
    static constexpr int KeyName = 5;
    static constexpr int KeyKommnr = 6;
    static constexpr int KeyBaustelle = 7;

    TFktRecord() : ErpSatz(Laenge) {}
    static records::FileLayout layout();
};

// Position record of kind "L" (Los), "T" (title) or "P" (bill position): 1498 bytes.
class TLtpRecord : public ErpSatz {
public:
    static constexpr int Laenge = 1498;
    static constexpr int Art = 0x000;        // one raw character
    static constexpr TextFeld Kommnr{0x00D, 10};
    static constexpr TextFeld Losnr{0x018, 2};
    static constexpr TextFeld Titelnr{0x01B, 10};
    static constexpr TextFeld Posnr{0x026, 10};
    static constexpr int Kennung = 0x031;    // one raw character
    // Kind "L"
    static constexpr TextFeld LosText1{0x13B, 40};
    static constexpr TextFeld LosText2{0x164, 40};
    // Kind "T"
    static constexpr TextFeld TitelText1{0x073, 50};
    static constexpr TextFeld TitelText2{0x0A6, 50};
    // Kind "P"
    static constexpr int Mengen = 0x073;     // 41 Real6 slots: 0 offer, k partial invoice k
    static constexpr int MengenSlots = 41;
    static constexpr TextFeld PosText1{0x169, 40};
    static constexpr TextFeld PosText2{0x192, 40};
    static constexpr TextFeld Einheit{0x1BB, 17};
    static constexpr int Kosten = 0x1CD;     // 15 Real6: lohnnetto1..3, matnetto1..3, fremdnetto1..3, gernetto1..3, sonstnetto1..3
    static constexpr int KostenAnzahl = 15;
    static constexpr int Zeit[3] = {0x281, 0x287, 0x28D};
    static constexpr int Preis = 0x341;
    static constexpr int Lfdnr = 0x412;      // 16-bit signed, little-endian
    static constexpr int Uebernommen = 0x414;

    static constexpr int KeyKommnr = 0;      // duplicates, in physical order

    TLtpRecord() : ErpSatz(Laenge) {}
    static records::FileLayout layout();

    char art() const { return m_daten[Art]; }
    char kennung() const { return m_daten[Kennung]; }

    double menge(int slot) const;
    // Slot 0..40 only; false (nothing stored) for another slot or an overflow.
    bool setMenge(int slot, double v);
    // The slot of a quantity row: "ANG" slot 0, "TR" its number 1..40; -1 when
    // the row has no slot in the record.
    static int MengenSlot(const QString& kennzeichen, qint64 mengenr);
    // Writes a quantity row's amount into its slot; on refusal *fehler holds
    // the German message and the record is unchanged.
    bool setMengeFuer(const QString& kennzeichen, qint64 mengenr, double menge, QString* fehler);

    qint16 lfdnr() const;
    // Running numbers 0..32767 only; another number is refused, nothing stored.
    static bool LfdnrPasst(qint64 lfdnr);
    static QString LfdnrFehlerText(qint64 lfdnr);
    bool setLfdnr(qint64 lfdnr);
    void setLfdnrRoh(qint16 wert);  // any 16-bit value (file tool)
    // Marks the record as taken over with the given running number: +0x414 := 1,
    // +0x412 := lfdnr. Refused (false, *fehler set, nothing changed) when the
    // number does not fit.
    bool Uebernehmen(qint64 lfdnr, QString* fehler);
};

// The message of a failing record operation: "Btrieve-Fehler: " and the status.
QString BtrieveFehlerText(int status);

// Both ERP files with their record buffers and the record manager's session.
// The destructor closes what is still open and stops the session, so every
// way out of a window releases the files.
class ErpDateien {
public:
    explicit ErpDateien(const ErpEinstellungen& einstellungen);
    ~ErpDateien();
    ErpDateien(const ErpDateien&) = delete;
    ErpDateien& operator=(const ErpDateien&) = delete;

    QString FktDatei() const { return m_fktDatei; }
    QString LtpDatei() const { return m_ltpDatei; }
    bool FktOffen() const { return m_fkt.isOpen(); }
    bool LtpOffen() const { return m_ltp.isOpen(); }

    // Each operation returns the status (0 ok, 9 end of file, other > 0 error);
    // none shows a message.
    int FktOeffnen();
    int LtpOeffnen();
    int FktSchliessen();
    int LtpSchliessen();
    int FktErster(int key);
    int FktNaechster();
    int FktSuchen(const QString& nummer);
    int LtpAbSuchen(const QString& nummer);
    int LtpNaechster();
    int LtpAendern();
    int BtrieveBeenden();

    // Shows "Btrieve-Fehler: " and BtrieveStatus when it is above 0.
    void BtrieveFehlerAnzeigen() const;
    // Keeps the status in BtrieveStatus; false (with the message shown) for a
    // failure. With `endeErlaubt` the end of the file (9) is no failure.
    bool Ok(int status, bool endeErlaubt = false);

    // Status word the callers store each status in.
    int BtrieveStatus = 0;
    TFktRecord FktRecord;
    TLtpRecord LtpRecord;

private:
    int holen(ErpSatz& satz, int status, const QByteArray& gelesen);
    static QByteArray schluessel(const QString& nummer);

    QString m_fktDatei;
    QString m_ltpDatei;
    records::Session m_session;
    records::RecordFile m_fkt{m_session};
    records::RecordFile m_ltp{m_session};
};

}  // namespace erp
