/*
 * Converts ERP record files to and from a JSON description. ErpDateiSchreiben builds each record
 * with satzBauen and writes the records with records::createFile. satzBauen starts from a zeroed
 * TFktRecord or TLtpRecord and applies the named fields from the field tables, then a "mengen"
 * object, and last the raw "bytes" patches. ErpDateiLesen reads a file and chooses the layout by
 * record length; satzBeschreiben then emits each record's non-empty fields. It rebuilds the record
 * from that object and adds every differing byte range as "bytes", so that building the
 * description again gives the bytes that were read.
 */
#include "erp/erpjson.h"

#include "erp/erpfiles.h"
#include "platform/records/recordfile.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

namespace erp {
namespace {

// Text is a length-prefixed string, Zahl a 6-byte real, Zeichen one raw byte, Lfdnr the signed
// 16-bit number and Byte one unsigned byte.
enum class Typ { Text, Zahl, Zeichen, Lfdnr, Byte };

struct Feld {
    QString name;
    Typ typ;
    int offset;
    int breite = 0;    // texts
    char art = 0;      // position kind the field belongs to; 0 = every kind
};

const QString kProjekte = QStringLiteral("projekte");
const QString kPositionen = QStringLiteral("positionen");

std::vector<Feld> projektFelder() {
    using R = TFktRecord;
    std::vector<Feld> f = {
        {"kdnr", Typ::Text, R::Kdnr.offset, R::Kdnr.breite},
        {"kommnr", Typ::Text, R::Kommnr.offset, R::Kommnr.breite},
        {"bezeichn", Typ::Text, R::Bezeichn.offset, R::Bezeichn.breite},
        {"datum", Typ::Text, R::Datum.offset, R::Datum.breite},
        {"anrede", Typ::Text, R::Anrede.offset, R::Anrede.breite},
        {"branche", Typ::Text, R::Branche.offset, R::Branche.breite},
        {"postfach", Typ::Text, R::Postfach.offset, R::Postfach.breite},
        {"strasse", Typ::Text, R::Strasse.offset, R::Strasse.breite},
        {"ort", Typ::Text, R::Ort.offset, R::Ort.breite},
        {"u_zchn", Typ::Text, R::UZchn.offset, R::UZchn.breite},
        {"i_zchn", Typ::Text, R::IZchn.offset, R::IZchn.breite},
    };
    // The five Betr fields become betr_1 to betr_5.
    for (int i = 0; i < 5; ++i)
        f.push_back({QStringLiteral("betr_%1").arg(i + 1), Typ::Text, R::Betr[i].offset, R::Betr[i].breite});
    f.push_back({"baustelle", Typ::Text, R::Baustelle.offset, R::Baustelle.breite});
    f.push_back({"gaeb_oz", Typ::Text, R::GaebOz.offset, R::GaebOz.breite});
    return f;
}

// Art and kennung apply to every kind, and the other fields carry the kind they are valid for,
// because kinds reuse offsets: titeltext1 and the quantities both start at 0x073.
std::vector<Feld> positionsFelder() {
    using R = TLtpRecord;
    std::vector<Feld> f = {
        {"art", Typ::Zeichen, R::Art},
        {"kommnr", Typ::Text, R::Kommnr.offset, R::Kommnr.breite},
        {"losnr", Typ::Text, R::Losnr.offset, R::Losnr.breite},
        {"titelnr", Typ::Text, R::Titelnr.offset, R::Titelnr.breite},
        {"posnr", Typ::Text, R::Posnr.offset, R::Posnr.breite},
        {"kennung", Typ::Zeichen, R::Kennung},
        {"lostext1", Typ::Text, R::LosText1.offset, R::LosText1.breite, 'L'},
        {"lostext2", Typ::Text, R::LosText2.offset, R::LosText2.breite, 'L'},
        {"titeltext1", Typ::Text, R::TitelText1.offset, R::TitelText1.breite, 'T'},
        {"titeltext2", Typ::Text, R::TitelText2.offset, R::TitelText2.breite, 'T'},
        {"postext1", Typ::Text, R::PosText1.offset, R::PosText1.breite, 'P'},
        {"postext2", Typ::Text, R::PosText2.offset, R::PosText2.breite, 'P'},
        {"einheit", Typ::Text, R::Einheit.offset, R::Einheit.breite, 'P'},
    };
    const char* kosten[] = {"lohnnetto", "matnetto", "fremdnetto", "gernetto", "sonstnetto"};
    // Cost j takes the name j/3 with the suffix j%3+1 at Kosten + 6j; for example, j = 4 gives
    // "matnetto2" at 0x1CD + 24 = 0x1E5.
    for (int j = 0; j < R::KostenAnzahl; ++j)
        f.push_back({QStringLiteral("%1%2").arg(QLatin1String(kosten[j / 3])).arg(j % 3 + 1), Typ::Zahl,
                     R::Kosten + 6 * j, 0, 'P'});
    for (int i = 0; i < 3; ++i) f.push_back({QStringLiteral("zeit%1").arg(i + 1), Typ::Zahl, R::Zeit[i], 0, 'P'});
    f.push_back({"preis", Typ::Zahl, R::Preis, 0, 'P'});
    f.push_back({"lfdnr", Typ::Lfdnr, R::Lfdnr, 0, 'P'});
    f.push_back({"uebernommen", Typ::Byte, R::Uebernommen, 0, 'P'});
    return f;
}

// For positions, a field matches only when it belongs to every kind or to the record's art; for
// projects, art is ignored. The first match by name wins.
const Feld* finde(const std::vector<Feld>& felder, const QString& name, char art, bool positionen) {
    for (const Feld& f : felder)
        if (f.name == name && (!positionen || f.art == 0 || f.art == art)) return &f;
    return nullptr;
}

// Blanks are ignored, and an odd count or a non-hex character fails; for example, "4a 6b" gives
// two bytes.
bool hexLesen(const QString& text, QByteArray* out) {
    QString h = text;
    h.remove(QLatin1Char(' '));
    if (h.size() % 2 != 0) return false;
    for (QChar c : h)
        if (!std::isxdigit(c.unicode() < 128 ? int(c.unicode()) : 0)) return false;
    *out = QByteArray::fromHex(h.toLatin1());
    return true;
}

// Writes lower-case hex pairs separated by blanks, a form hexLesen reads back.
QString hexText(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ')); }

// Text value: a string of characters the DOS code page holds, or {"hex": ...}.
bool textBytes(const QJsonValue& v, QByteArray* out, QString* fehler) {
    // The string must pass OemDarstellbar, so OemBytes maps every character without producing '?'.
    if (v.isString()) {
        if (!OemDarstellbar(v.toString())) {
            *fehler = QStringLiteral("Zeichen ohne DOS-Gegenstück in \"%1\" (Rohbytes mit {\"hex\": ...} angeben)")
                          .arg(v.toString());
            return false;
        }
        *out = OemBytes(v.toString());
        return true;
    }
    // The object must hold exactly one key, "hex", with a string value; anything else, including
    // bad hex, ends with the general message.
    if (v.isObject() && v.toObject().value("hex").isString() && v.toObject().size() == 1) {
        if (hexLesen(v.toObject().value("hex").toString(), out)) return true;
    }
    *fehler = QStringLiteral("Text oder {\"hex\": ...} erwartet");
    return false;
}

// A JSON number is encoded through setReal6, and a string is taken as exactly six raw bytes; for
// example, "81 00 00 00 00 00" stores the bytes of 1.0 directly.
bool zahlSetzen(ErpSatz& satz, int offset, const QJsonValue& v, QString* fehler) {
    if (v.isDouble()) {
        if (satz.setReal6(offset, v.toDouble())) return true;
        *fehler = QStringLiteral("Zahl %1 passt nicht in 6 Bytes").arg(v.toDouble());
        return false;
    }
    QByteArray roh;
    if (v.isString() && hexLesen(v.toString(), &roh) && roh.size() == 6) {
        std::memcpy(satz.daten().data() + offset, roh.constData(), 6);
        return true;
    }
    *fehler = QStringLiteral("Zahl oder 12 Hex-Ziffern erwartet");
    return false;
}

bool feldSetzen(ErpSatz& satz, const Feld& f, const QJsonValue& v, int kommnrBreite, QString* fehler) {
    switch (f.typ) {
    case Typ::Text: {
        QByteArray b;
        if (!textBytes(v, &b, fehler)) return false;
        // Only string values of kommnr are padded with blanks to kommnrBreite; for example, "123"
        // with width 10 gains 7 blanks. Hex values and a width of 0 stay as given.
        if (f.name == QLatin1String("kommnr") && v.isString() && b.size() < kommnrBreite)
            b.append(kommnrBreite - b.size(), ' ');
        // The length check comes after the padding, so it sees the padded length.
        if (!satz.setText({f.offset, f.breite}, b)) {
            *fehler = QStringLiteral("Text zu lang (höchstens %1 Zeichen)").arg(f.breite);
            return false;
        }
        return true;
    }
    case Typ::Zahl: return zahlSetzen(satz, f.offset, v, fehler);
    case Typ::Zeichen: {
        QByteArray b;
        if (!textBytes(v, &b, fehler)) return false;
        if (b.size() != 1) {
            *fehler = QStringLiteral("genau ein Zeichen erwartet");
            return false;
        }
        satz.setByte(f.offset, quint8(b[0]));
        return true;
    }
    case Typ::Lfdnr: {
        const double d = v.toDouble(1e9);
        if (!v.isDouble() || d != std::floor(d) || d < -32768 || d > 32767) {
            *fehler = QStringLiteral("ganze Zahl von -32768 bis 32767 erwartet");
            return false;
        }
        // The cast holds because the Lfdnr type occurs only in the position table. The value is
        // stored raw, so negative numbers are accepted here, unlike in setLfdnr.
        static_cast<TLtpRecord&>(satz).setLfdnrRoh(qint16(d));
        return true;
    }
    case Typ::Byte: {
        const double d = v.toDouble(1e9);
        if (!v.isDouble() || d != std::floor(d) || d < 0 || d > 255) {
            *fehler = QStringLiteral("ganze Zahl von 0 bis 255 erwartet");
            return false;
        }
        satz.setByte(f.offset, quint8(d));
        return true;
    }
    }
    return false;
}

// Each entry overwrites its bytes in place, and later entries win where ranges overlap.
bool bytesSetzen(ErpSatz& satz, const QJsonValue& v, QString* fehler) {
    if (!v.isArray()) {
        *fehler = QStringLiteral("\"bytes\": Liste erwartet");
        return false;
    }
    for (const QJsonValue& e : v.toArray()) {
        const QJsonObject o = e.toObject();
        const double off = o.value("offset").toDouble(-1);
        QByteArray roh;
        // off + roh.size() is compared as a double, so an entry reaching past the record is
        // refused before memcpy.
        if (!o.value("offset").isDouble() || off < 0 || off != std::floor(off)
            || !hexLesen(o.value("hex").toString(), &roh) || off + roh.size() > satz.daten().size()) {
            *fehler = QStringLiteral("\"bytes\": {\"offset\": n, \"hex\": ...} innerhalb des Satzes erwartet");
            return false;
        }
        std::memcpy(satz.daten().data() + qint64(off), roh.constData(), size_t(roh.size()));
    }
    return true;
}

// Builds one record from its description.
bool satzBauen(const QJsonObject& o, bool positionen, int kommnrBreite, QByteArray* out, QString* fehler) {
    // Both buffers start zeroed, so fields the description leaves out stay 0; satz refers to the
    // one that matches the file.
    TFktRecord fkt;
    TLtpRecord ltp;
    ErpSatz& satz = positionen ? static_cast<ErpSatz&>(ltp) : static_cast<ErpSatz&>(fkt);
    // Both tables are built once, on the first call.
    static const std::vector<Feld> pf = projektFelder();
    static const std::vector<Feld> lf = positionsFelder();
    const std::vector<Feld>& felder = positionen ? lf : pf;
    char art = 0;
    if (positionen) {
        QByteArray b;
        // The kind is read first because it decides which fields finde accepts; the loop then
        // writes it again through the "art" field.
        if (!o.contains("art") || !textBytes(o.value("art"), &b, fehler) || b.size() != 1) {
            *fehler = QStringLiteral("Feld \"art\": genau ein Zeichen erwartet");
            return false;
        }
        art = b[0];
    }
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString name = it.key();
        // Raw patches wait until every named field is written, so they override the fields.
        if (name == QLatin1String("bytes")) continue;
        // "mengen" is handled only for kind 'P'; for other kinds it reaches finde, which has no
        // such field and reports it as unknown.
        if (positionen && art == 'P' && name == QLatin1String("mengen")) {
            const QJsonObject m = it.value().toObject();
            if (!it.value().isObject()) {
                *fehler = QStringLiteral("\"mengen\": {\"Platz\": Zahl, ...} erwartet");
                return false;
            }
            for (auto mi = m.begin(); mi != m.end(); ++mi) {
                bool ok = false;
                // toInt parses the key, so "5" and "05" both name slot 5.
                const int slot = mi.key().toInt(&ok);
                if (!ok || slot < 0 || slot >= TLtpRecord::MengenSlots) {
                    *fehler = QStringLiteral("\"mengen\": Platz %1 gibt es nicht (0 bis 40)").arg(mi.key());
                    return false;
                }
                if (!zahlSetzen(satz, TLtpRecord::Mengen + 6 * slot, mi.value(), fehler)) {
                    *fehler = QStringLiteral("\"mengen\" %1: %2").arg(mi.key(), *fehler);
                    return false;
                }
            }
            continue;
        }
        const Feld* f = finde(felder, name, art, positionen);
        if (!f) {
            *fehler = QStringLiteral("Unbekanntes Feld \"%1\"").arg(name);
            return false;
        }
        if (!feldSetzen(satz, *f, it.value(), kommnrBreite, fehler)) {
            *fehler = QStringLiteral("Feld \"%1\": %2").arg(name, *fehler);
            return false;
        }
    }
    // The patches are applied after all named fields, so they have the last word.
    if (o.contains("bytes") && !bytesSetzen(satz, o.value("bytes"), fehler)) return false;
    *out = satz.daten();
    return true;
}

// Bytes that OemDarstellbar accepts come back as text; any other bytes come back as {"hex": ...}.
QJsonValue textWert(const QByteArray& b) {
    if (OemDarstellbar(b)) return OemText(b);
    QJsonObject o;
    o.insert("hex", hexText(b));
    return o;
}

QJsonValue zeichenWert(quint8 b) {
    // Bytes below 32, and 127, are written as hex even though they are ASCII.
    if (b >= 32 && b != 127 && OemDarstellbar(QByteArray(1, char(b)))) return OemText(QByteArray(1, char(b)));
    QJsonObject o;
    o.insert("hex", hexText(QByteArray(1, char(b))));
    return o;
}

// A 6-byte real as a number when writing that number gives the same bytes.
QJsonValue zahlWert(const quint8* p, bool* leer) {
    *leer = std::all_of(p, p + 6, [](quint8 b) { return b == 0; });
    const double d = Real6Lesen(p);
    const auto r = Real6Aus(d);
    // The value is written as a number only when Real6Aus reproduces all six bytes.
    if (r && std::memcmp(r->data(), p, 6) == 0) return d;
    return hexText(QByteArray(reinterpret_cast<const char*>(p), 6));
}

bool satzBeschreiben(const QByteArray& daten, bool positionen, QJsonObject* ergebnis, QString* fehler) {
    const std::vector<Feld> felder = positionen ? positionsFelder() : projektFelder();
    const auto* p = reinterpret_cast<const quint8*>(daten.constData());
    // art is taken from the record bytes, and kinds other than 'L', 'T' and 'P' get only the
    // fields shared by every kind.
    const char art = positionen ? daten[TLtpRecord::Art] : 0;
    QJsonObject o;
    for (const Feld& f : felder) {
        if (positionen && f.art != 0 && f.art != art) continue;
        switch (f.typ) {
        case Typ::Text: {
            const int n = p[f.offset];
            // A zero length is skipped because a zeroed buffer already gives it; a length above
            // breite would make setText refuse the field, so the byte diff carries it instead.
            if (n == 0 || n > f.breite) break;  // out-of-layout lengths go into "bytes"
            o.insert(f.name, textWert(daten.mid(f.offset + 1, n)));
            break;
        }
        case Typ::Zahl: {
            bool leer = false;
            const QJsonValue v = zahlWert(p + f.offset, &leer);
            if (!leer) o.insert(f.name, v);
            break;
        }
        case Typ::Zeichen:
            // art is written even when its byte is zero, because satzBauen requires it for
            // positions.
            if (f.name == QLatin1String("art") || p[f.offset] != 0) o.insert(f.name, zeichenWert(p[f.offset]));
            break;
        case Typ::Lfdnr: {
            // Decodes little-endian, as TLtpRecord::lfdnr does.
            const qint16 v = qint16(quint16(p[f.offset]) | quint16(p[f.offset + 1] << 8));
            if (v != 0) o.insert(f.name, v);
            break;
        }
        case Typ::Byte:
            if (p[f.offset] != 0) o.insert(f.name, p[f.offset]);
            break;
        }
    }
    // Only slots that are not six zero bytes are listed, keyed by their slot number.
    if (positionen && art == 'P') {
        QJsonObject m;
        for (int k = 0; k < TLtpRecord::MengenSlots; ++k) {
            bool leer = false;
            const QJsonValue v = zahlWert(p + TLtpRecord::Mengen + 6 * k, &leer);
            if (!leer) m.insert(QString::number(k), v);
        }
        if (!m.isEmpty()) o.insert("mengen", m);
    }
    // Whatever the fields do not give back is kept as raw bytes.
    QByteArray gebaut;
    // The rebuild uses kommnrBreite 0 and so adds no padding, the same 0 that ErpDateiLesen stores
    // in the description.
    if (!satzBauen(o, positionen, 0, &gebaut, fehler)) return false;
    QJsonArray bytes;
    // Each run of differing bytes becomes one entry; for example, if only bytes 10 to 12 differ,
    // the entry has offset 10 and three hex pairs.
    for (int i = 0; i < daten.size();) {
        if (daten[i] == gebaut[i]) {
            ++i;
            continue;
        }
        int j = i;
        while (j < daten.size() && daten[j] != gebaut[j]) ++j;
        QJsonObject b;
        b.insert("offset", i);
        b.insert("hex", hexText(daten.mid(i, j - i)));
        bytes.append(b);
        i = j;
    }
    if (!bytes.isEmpty()) o.insert("bytes", bytes);
    *ergebnis = o;
    return true;
}

}  // namespace

// The whole file is refused at the first bad record, whose 1-based number goes into the message;
// kommnrBreite is 10 when it is absent.
bool ErpDateiSchreiben(const QJsonObject& beschreibung, const QString& pfad, QString* fehler) {
    QString f;
    const QString datei = beschreibung.value("datei").toString();
    if (datei != kProjekte && datei != kPositionen) {
        if (fehler) *fehler = QStringLiteral("\"datei\" muss \"projekte\" oder \"positionen\" sein");
        return false;
    }
    const bool positionen = datei == kPositionen;
    const int breite = beschreibung.value("kommnrBreite").toInt(10);
    QList<QByteArray> saetze;
    // A missing or non-array "saetze" gives an empty list, and the file is created with no
    // records.
    const QJsonArray liste = beschreibung.value("saetze").toArray();
    for (int i = 0; i < liste.size(); ++i) {
        QByteArray r;
        if (!liste[i].isObject() || !satzBauen(liste[i].toObject(), positionen, breite, &r, &f)) {
            // f stays empty when the element is not an object, which selects the "Objekt erwartet"
            // text.
            if (fehler) *fehler = QStringLiteral("Satz %1: %2").arg(i + 1).arg(f.isEmpty() ? QStringLiteral("Objekt erwartet") : f);
            return false;
        }
        saetze << r;
    }
    const records::FileLayout layout = positionen ? TLtpRecord::layout() : TFktRecord::layout();
    if (records::createFile(pfad, layout, saetze, &f) != records::Ok) {
        if (fehler) *fehler = f;
        return false;
    }
    return true;
}

bool ErpDateiLesen(const QString& pfad, QJsonObject* beschreibung, QString* fehler) {
    records::FileLayout layout;
    QList<QByteArray> saetze;
    // readFile also returns the layout, and its record length alone decides between a project file
    // and a position file.
    const int status = records::readFile(pfad, &layout, &saetze);
    if (status != records::Ok) {
        const QString grund = status == records::FileNotFound     ? QStringLiteral("Datei nicht gefunden")
                              : status == records::NotARecordFile ? QStringLiteral("keine Satzdatei (Kennung fehlt)")
                                                                  : QStringLiteral("Datei beschädigt oder nicht lesbar");
        if (fehler) *fehler = QStringLiteral("%1: %2 (Status %3)").arg(pfad, grund).arg(status);
        return false;
    }
    bool positionen;
    if (layout.recordLength == TFktRecord::Laenge) positionen = false;
    else if (layout.recordLength == TLtpRecord::Laenge) positionen = true;
    else {
        if (fehler) *fehler = QStringLiteral("%1: Satzlänge %2 ist weder eine Projekt- noch eine Positionsdatei")
                                  .arg(pfad).arg(layout.recordLength);
        return false;
    }
    QJsonArray liste;
    for (const QByteArray& r : saetze) {
        QString f;
        QJsonObject o;
        if (!satzBeschreiben(r, positionen, &o, &f)) {
            if (fehler) *fehler = f;
            return false;
        }
        liste.append(o);
    }
    QJsonObject b;
    b.insert("datei", positionen ? kPositionen : kProjekte);
    // With kommnrBreite 0, writing this description back pads no kommnr, which matches the rebuild
    // in satzBeschreiben.
    b.insert("kommnrBreite", 0);
    b.insert("saetze", liste);
    *beschreibung = b;
    return true;
}

}  // namespace erp
