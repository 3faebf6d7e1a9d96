/*
 * Reads and writes the ERP's fixed-length project and position records. ErpSatz holds the raw
 * bytes and converts its length-prefixed text fields through the DOS byte table, and its 6-byte
 * reals through Real6Lesen and Real6Aus. TFktRecord and TLtpRecord add their field offsets and key
 * layouts; for positions they also add the quantity slots and the running number. ErpDateien owns
 * one record-manager session and the two record files, and every get passes through holen, which
 * zeroes the shared buffer FktRecord or LtpRecord and fills it only on success. The files must be
 * opened before the gets, and Ok stores each status in BtrieveStatus before it decides whether to
 * show a message.
 */
#include "erp/erpfiles.h"

#include "core/tools.h"

#include "platform/dialogs/dialogs.h"

#include <cmath>
#include <cstring>

namespace erp {
namespace {

// DOS byte -> character of the program (all other bytes keep their code).
struct OemPaar {
    quint8 dos;
    char16_t zeichen;
};
// OemBytes and both OemDarstellbar overloads search this table linearly; above ASCII, only the
// characters and bytes listed here count as representable.
constexpr OemPaar kOemTabelle[] = {
    {129, u'\u00FC'}, {132, u'\u00E4'}, {142, u'\u00C4'}, {148, u'\u00F6'}, {153, u'\u00D6'},
    {154, u'\u00DC'}, {225, u'\u00DF'}, {252, u'\u00B3'}, {253, u'\u00B2'},
};

// The longest path the record manager's key buffer held, without its terminator.
constexpr int kMaxPfad = 254;
// The length schluessel gives every key buffer: one length byte plus at most 254 key bytes.
constexpr int kSchluesselPuffer = 255;

// A length-prefixed string key spans the length byte plus the field's breite bytes, so Kommnr with
// breite 51 gives a 52-byte key at offset 0x010.
records::KeyDef lstringKey(int number, TextFeld f, bool duplicates) {
    records::KeyDef k;
    k.number = number;
    k.offset = f.offset;
    k.length = 1 + f.breite;
    k.kind = records::KeyKind::LString;
    k.duplicates = duplicates;
    return k;
}

}  // namespace

// The family name is compared exactly and case-sensitively, and the directory is joined with '/'
// whatever separator it already ends with.
QString FktDateiName(const ErpEinstellungen& e) {
    if (e.MasterDatei == QLatin1String("Quorbex")) return e.MasterVerzeichnis + QStringLiteral("/QX_FKT_1.DAT");
    if (e.MasterDatei == QLatin1String("Zarq")) return e.MasterVerzeichnis + QStringLiteral("/KMVFKT1.DAT");
    return QString();
}

QString LtpDateiName(const ErpEinstellungen& e) {
    if (e.MasterDatei == QLatin1String("Quorbex")) return e.MasterVerzeichnis + QStringLiteral("/QX_LTP_1.DAT");
    if (e.MasterDatei == QLatin1String("Zarq")) return e.MasterVerzeichnis + QStringLiteral("/KMVLTP1.DAT");
    return QString();
}

// The one place that turns ERP bytes into text.
QString OemText(const QByteArray& dos) { return OemNachAnsi(dos); }

// Each character becomes exactly one byte, so the result is as long as text. A table character
// takes its table byte before its own code is considered, other characters below 256 keep their
// code, and everything else, such as U+20AC, becomes '?'.
QByteArray OemBytes(const QString& text) {
    QByteArray b;
    b.reserve(text.size());
    for (QChar c : text) {
        char byte = '?';
        bool gefunden = false;
        for (const OemPaar& p : kOemTabelle)
            if (c.unicode() == p.zeichen) {
                byte = char(p.dos);
                gefunden = true;
                break;
            }
        if (!gefunden && c.unicode() < 256) byte = char(c.unicode());
        b.append(byte);
    }
    return b;
}

// Stricter than OemBytes: a character from 128 to 255 that is not in the table makes the text
// unrepresentable, even though OemBytes would store its code.
bool OemDarstellbar(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 128) continue;
        bool gefunden = false;
        for (const OemPaar& p : kOemTabelle) gefunden = gefunden || c.unicode() == p.zeichen;
        if (!gefunden) return false;
    }
    return true;
}

// The byte-side twin: bytes below 128 pass, and a higher byte passes only when it is a table
// entry.
bool OemDarstellbar(const QByteArray& dos) {
    for (char ch : dos) {
        const quint8 b = quint8(ch);
        if (b < 128) continue;
        bool gefunden = false;
        for (const OemPaar& p : kOemTabelle) gefunden = gefunden || b == p.dos;
        if (!gefunden) return false;
    }
    return true;
}

// Byte 0 is the exponent with bias 129. Bytes 1 to 5 hold the 39-bit fraction, least significant
// byte first, and the top bit of byte 5 is the sign. The value is (1 + f/2^39) × 2^(e−129); for
// example, 81 00 00 00 00 00 reads as 1 × 2^0 = 1.
double Real6Lesen(const quint8* p) {
    if (p[0] == 0) return 0.0;
    quint64 f = 0;
    for (int i = 5; i >= 1; --i) f = (f << 8) | (i == 5 ? (p[i] & 0x7F) : p[i]);
    const double wert = std::ldexp(1.0 + std::ldexp(double(f), -39), int(p[0]) - 129);
    return (p[5] & 0x80) ? -wert : wert;
}

// The inverse of Real6Lesen. Example: 1.0 gives m = 0.5 and e2 = 1, so M = 2^52, E = 0 and K =
// 2^39; the exponent byte is then 129 and the fraction 0, giving 81 00 00 00 00 00.
std::optional<Real6> Real6Aus(double v) {
    if (std::isnan(v) || std::isinf(v)) return std::nullopt;
    Real6 r{};
    // Zero, and negative zero too, becomes six zero bytes, which Real6Lesen reads back as 0.
    if (v == 0.0) return r;
    int e2 = 0;
    const double m = std::frexp(std::fabs(v), &e2);  // |v| = m * 2^e2, m in [0.5, 1)
    // 53-bit significand with its leading 1 at bit 52: |v| = M / 2^52 * 2^E.
    quint64 M = quint64(std::ldexp(m, 53));
    int E = e2 - 1;
    quint64 K = M >> 13;  // leading 1 and 39 fraction bits
    // Rounding works on the magnitude and the sign is applied afterwards, so halves round away
    // from zero.
    if ((M >> 12) & 1) ++K;  // first dropped bit decides, by magnitude
    // When all 39 fraction bits were one, rounding carries into bit 40; the significand then
    // becomes 1.0 and the exponent grows by one.
    if (K == (quint64(1) << 40)) {
        K = quint64(1) << 39;
        ++E;
    }
    const int e = E + 129;
    // Exponent byte 0 is kept for zero, so magnitudes below 2^-128 after rounding become 0.
    if (e <= 0) return r;
    if (e > 255) return std::nullopt;
    const quint64 f = K - (quint64(1) << 39);
    r[0] = quint8(e);
    // The fraction is stored least significant byte first; since f is below 2^39, byte 5 never
    // reaches bit 7, which stays free for the sign.
    for (int i = 1; i <= 5; ++i) r[size_t(i)] = quint8((f >> (8 * (i - 1))) & 0xff);
    if (std::signbit(v)) r[5] |= 0x80;
    return r;
}

// n comes from the record's length byte and is capped by the end of the buffer, not by f.breite.
QByteArray ErpSatz::text(TextFeld f) const {
    const int n = quint8(m_daten[f.offset]);
    return m_daten.mid(f.offset + 1, std::min(n, int(m_daten.size()) - f.offset - 1));
}

bool ErpSatz::setText(TextFeld f, const QByteArray& dos) {
    // Only the length byte and the first dos.size() bytes are written; the bytes after them keep
    // their old content.
    if (dos.size() > f.breite || dos.size() > 255) return false;
    m_daten[f.offset] = char(dos.size());
    std::memcpy(m_daten.data() + f.offset + 1, dos.constData(), size_t(dos.size()));
    return true;
}

// offset must leave six bytes in the buffer; nothing here checks it.
double ErpSatz::real6(int offset) const {
    return Real6Lesen(reinterpret_cast<const quint8*>(m_daten.constData() + offset));
}

bool ErpSatz::setReal6(int offset, double v) {
    const auto r = Real6Aus(v);
    if (!r) return false;
    std::memcpy(m_daten.data() + offset, r->data(), 6);
    return true;
}

// KeyKommnr allows no duplicates, while KeyName and KeyBaustelle do.
records::FileLayout TFktRecord::layout() {
    records::FileLayout l;
    l.recordLength = Laenge;
    l.keys << lstringKey(KeyName, Bezeichn, true) << lstringKey(KeyKommnr, Kommnr, false)
           << lstringKey(KeyBaustelle, Baustelle, true);
    return l;
}

// The position file has this one key and it allows duplicates, so many positions share a Kommnr.
records::FileLayout TLtpRecord::layout() {
    records::FileLayout l;
    l.recordLength = Laenge;
    l.keys << lstringKey(KeyKommnr, Kommnr, true);
    return l;
}

// Slot k lies at Mengen + 6k, so slot 2 sits at 0x073 + 12 = 0x07F; a slot out of range reads as 0
// rather than failing.
double TLtpRecord::menge(int slot) const {
    if (slot < 0 || slot >= MengenSlots) return 0.0;
    return real6(Mengen + 6 * slot);
}

bool TLtpRecord::setMenge(int slot, double v) {
    if (slot < 0 || slot >= MengenSlots) return false;
    return setReal6(Mengen + 6 * slot, v);
}

// Example: ("TR", 5) gives 5, ("TR", 0) and ("TR", 41) give -1, and "ANG" gives 0 whatever mengenr
// is.
int TLtpRecord::MengenSlot(const QString& kennzeichen, qint64 mengenr) {
    if (kennzeichen == QLatin1String("ANG")) return 0;
    if (kennzeichen == QLatin1String("TR") && mengenr >= 1 && mengenr < MengenSlots) return int(mengenr);
    return -1;
}

// The two refusals get different messages: no slot for the row, or a value that Real6Aus cannot
// store.
bool TLtpRecord::setMengeFuer(const QString& kennzeichen, qint64 mengenr, double wert, QString* fehler) {
    const int slot = MengenSlot(kennzeichen, mengenr);
    if (slot < 0) {
        if (fehler) {
            *fehler = kennzeichen == QLatin1String("TR")
                          ? QStringLiteral("Teilrechnung %1 kann nicht übergeben werden: "
                                           "Quorbex kennt nur die Teilrechnungen 1 bis 40.")
                                .arg(mengenr)
                          : QStringLiteral("Unbekannte Mengenart \"%1\": die Menge wird nicht übergeben.")
                                .arg(kennzeichen);
        }
        return false;
    }
    if (!setMenge(slot, wert)) {
        if (fehler)
            *fehler = QStringLiteral("Die Menge %1 ist zu groß für Quorbex und wird nicht übergeben.")
                          .arg(QString::number(wert, 'g', 15));
        return false;
    }
    return true;
}

// Little-endian: the byte at Lfdnr is the low byte, so 39 30 reads as 0x3039 = 12345.
qint16 TLtpRecord::lfdnr() const {
    return qint16(quint16(quint8(m_daten[Lfdnr])) | quint16(quint8(m_daten[Lfdnr + 1]) << 8));
}

// Negative numbers are refused here although the stored field is signed.
bool TLtpRecord::LfdnrPasst(qint64 lfdnr) { return lfdnr >= 0 && lfdnr <= 32767; }

QString TLtpRecord::LfdnrFehlerText(qint64 lfdnr) {
    return QStringLiteral("Die laufende Nummer %1 passt nicht in den Quorbex-Datensatz (höchstens 32767). "
                          "Die Position wird nicht übernommen.")
        .arg(lfdnr);
}

bool TLtpRecord::setLfdnr(qint64 lfdnr) {
    if (!LfdnrPasst(lfdnr)) return false;
    setLfdnrRoh(qint16(lfdnr));
    return true;
}

void TLtpRecord::setLfdnrRoh(qint16 wert) {
    const quint16 u = quint16(wert);
    m_daten[Lfdnr] = char(u & 0xff);
    m_daten[Lfdnr + 1] = char(u >> 8);
}

// The range check comes first, so a refused number leaves both the taken-over byte and the running
// number untouched.
bool TLtpRecord::Uebernehmen(qint64 lfdnr, QString* fehler) {
    if (!LfdnrPasst(lfdnr)) {
        if (fehler) *fehler = LfdnrFehlerText(lfdnr);
        return false;
    }
    setByte(Uebernommen, 1);
    setLfdnr(lfdnr);
    return true;
}

QString BtrieveFehlerText(int status) { return QStringLiteral("Btrieve-Fehler: ") + QString::number(status); }

ErpDateien::ErpDateien(const ErpEinstellungen& einstellungen)
    : m_fktDatei(FktDateiName(einstellungen)), m_ltpDatei(LtpDateiName(einstellungen)) {}

// Both files are closed, positions first, before the session stops.
ErpDateien::~ErpDateien() {
    m_ltp.close();
    m_fkt.close();
    m_session.stop();
}

// A path longer than 254 characters returns InvalidFileName without reaching the record manager.
int ErpDateien::FktOeffnen() {
    if (m_fktDatei.size() > kMaxPfad) return records::InvalidFileName;
    return m_fkt.open(m_fktDatei);
}

int ErpDateien::LtpOeffnen() {
    if (m_ltpDatei.size() > kMaxPfad) return records::InvalidFileName;
    return m_ltp.open(m_ltpDatei);
}

int ErpDateien::FktSchliessen() { return m_fkt.close(); }
int ErpDateien::LtpSchliessen() { return m_ltp.close(); }

// A get zeroes the buffer first, so a failed get leaves it all zero. A file
// whose records are not of the buffer's length is refused.
int ErpDateien::holen(ErpSatz& satz, int status, const QByteArray& gelesen) {
    satz.leeren();
    if (status != records::Ok) return status;
    if (gelesen.size() != satz.daten().size()) return records::DataBufferLength;
    satz.daten() = gelesen;
    return records::Ok;
}

QByteArray ErpDateien::schluessel(const QString& nummer) {
    // One length byte and the characters, the rest of the buffer zero.
    const QByteArray zeichen = OemBytes(nummer).left(kSchluesselPuffer - 1);
    QByteArray puffer(kSchluesselPuffer, '\0');
    puffer[0] = char(zeichen.size());
    std::memcpy(puffer.data() + 1, zeichen.constData(), size_t(zeichen.size()));
    return puffer;
}

int ErpDateien::FktErster(int key) {
    QByteArray r;
    // An open file with another record length is refused before any get, and holen still zeroes
    // FktRecord; a closed file goes on to getFirst, which returns its own status.
    if (m_fkt.isOpen() && m_fkt.recordLength() != TFktRecord::Laenge) return holen(FktRecord, records::DataBufferLength, r);
    const int st = m_fkt.getFirst(key, &r);
    return holen(FktRecord, st, r);
}

int ErpDateien::FktNaechster() {
    QByteArray r;
    if (m_fkt.isOpen() && m_fkt.recordLength() != TFktRecord::Laenge) return holen(FktRecord, records::DataBufferLength, r);
    const int st = m_fkt.getNext(&r);
    return holen(FktRecord, st, r);
}

int ErpDateien::FktSuchen(const QString& nummer) {
    QByteArray r;
    if (m_fkt.isOpen() && m_fkt.recordLength() != TFktRecord::Laenge) return holen(FktRecord, records::DataBufferLength, r);
    // Exact match on the unique KeyKommnr.
    const int st = m_fkt.getEqual(TFktRecord::KeyKommnr, schluessel(nummer), &r);
    return holen(FktRecord, st, r);
}

int ErpDateien::LtpAbSuchen(const QString& nummer) {
    QByteArray r;
    if (m_ltp.isOpen() && m_ltp.recordLength() != TLtpRecord::Laenge) return holen(LtpRecord, records::DataBufferLength, r);
    // The search starts at the first key greater than or equal to the number, so later gets with
    // LtpNaechster can reach records with a greater number.
    const int st = m_ltp.getGreaterOrEqual(TLtpRecord::KeyKommnr, schluessel(nummer), &r);
    return holen(LtpRecord, st, r);
}

int ErpDateien::LtpNaechster() {
    QByteArray r;
    if (m_ltp.isOpen() && m_ltp.recordLength() != TLtpRecord::Laenge) return holen(LtpRecord, records::DataBufferLength, r);
    const int st = m_ltp.getNext(&r);
    return holen(LtpRecord, st, r);
}

// Writes LtpRecord's bytes as they stand; there is no length or content check here.
int ErpDateien::LtpAendern() { return m_ltp.update(LtpRecord.daten()); }

int ErpDateien::BtrieveBeenden() { return m_session.stop(); }

// Negative statuses also count as success. Ok(9) shows the message and returns false, while Ok(9,
// true) returns true and shows nothing.
bool ErpDateien::Ok(int status, bool endeErlaubt) {
    BtrieveStatus = status;
    if (status <= 0 || (endeErlaubt && status == records::EndOfFile)) return true;
    BtrieveFehlerAnzeigen();
    return false;
}

void ErpDateien::BtrieveFehlerAnzeigen() const {
    // Zero and negative statuses show nothing.
    if (BtrieveStatus > 0) dialogs::information(BtrieveFehlerText(BtrieveStatus));
}

}  // namespace erp
