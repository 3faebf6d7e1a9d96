#include "output/berichte.h"

#include "output/druckvorschau.h"
#include "output/printbaustelle.h"
#include "output/printblanko.h"
#include "output/printmassenzus.h"
#include "output/printposliste.h"
#include "output/printraumbuch.h"
#include "output/printravezuz.h"
#include "platform/dialogs/dialogs.h"

#include <QHash>

namespace berichte {

namespace {
template <class T>
Fabrik fabrik() {
    return [](const AusgabeOptionen& o, TDatenModul* dm) { return std::make_unique<T>(o, dm); };
}

QHash<QString, Fabrik>& tabelle() {
    static QHash<QString, Fabrik> t{
        {QStringLiteral("TPrintRavezuzlisteForm"), fabrik<TPrintRavezuzlisteForm>()},
        {QStringLiteral("TPrintRavezuzBlattForm"), fabrik<TPrintRavezuzBlattForm>()},
        {QStringLiteral("TPrintRavezuzblatt1Form"), fabrik<TPrintRavezuzblatt1Form>()},
        {QStringLiteral("TPrintRavezuzBlatt_AForm"), fabrik<TPrintRavezuzBlatt_AForm>()},
        {QStringLiteral("TPrintRavezuzblatt1_AForm"), fabrik<TPrintRavezuzblatt1_AForm>()},
        {QStringLiteral("TPrintRaumbuchForm"), fabrik<TPrintRaumbuchForm>()},
        {QStringLiteral("TPrintRaumBuch1Form"), fabrik<TPrintRaumBuch1Form>()},
        {QStringLiteral("TPrintPosListeHochForm"), fabrik<TPrintPosListeHochForm>()},
        {QStringLiteral("TPrintPosListeForm"), fabrik<TPrintPosListeForm>()},
        {QStringLiteral("TPrintMassenzusForm"), fabrik<TPrintMassenzusForm>()},
        {QStringLiteral("TPrintBaustelleForm"), fabrik<TPrintBaustelleForm>()},
        {QStringLiteral("TPrintBlankoListeForm"), fabrik<TPrintBlankoListeForm>()},
        {QStringLiteral("TPrintBlankoTabelleForm"), fabrik<TPrintBlankoTabelleForm>()},
        {QStringLiteral("TPrintBlankoBlattForm"), fabrik<TPrintBlankoBlattForm>()},
        {QStringLiteral("TPrintBlankoListeDatenForm"), fabrik<TPrintBlankoListeDatenForm>()},
        {QStringLiteral("TPrintBlankoTabelleDatenForm"), fabrik<TPrintBlankoTabelleDatenForm>()},
        {QStringLiteral("TPrintBlankoBlattDatenForm"), fabrik<TPrintBlankoBlattDatenForm>()},
    };
    return t;
}
}  // namespace

void registrieren(const QString& klasse, Fabrik f) { tabelle().insert(klasse, std::move(f)); }

std::unique_ptr<TPrintBerichtForm> erzeugen(const QString& klasse, const AusgabeOptionen& o, TDatenModul* dm) {
    const auto it = tabelle().constFind(klasse);
    if (it == tabelle().constEnd() || !*it) return nullptr;
    return (*it)(o, dm);
}

}  // namespace berichte

bool BerichtZeigen(const QString& berichtKlasse, const AusgabeOptionen& optionen, TDatenModul* dm) {
    std::unique_ptr<TPrintBerichtForm> bericht = berichte::erzeugen(berichtKlasse, optionen, dm);
    if (!bericht) {
        dialogs::information(QStringLiteral("Dieser Bericht ist noch nicht vorhanden."));
        return false;
    }
    auto doc = std::make_shared<const report::Document>(bericht->Vorbereiten());
    // The report is released before the preview opens: the pages are all it needs.
    bericht.reset();
    if (!report::previewInterface())
        report::registerPreviewInterface(std::make_shared<TQRCostumPreviewInterface>());
    return report::previewModal(doc);
}
