#pragma once
// Small pieces shared by the site-capture windows.
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <functional>

namespace baustelle {

// Shows a modal sub-dialog and answers its result; tests replace it.
using DialogZeigen = std::function<int(QDialog&)>;
inline int Modal(QDialog& d) { return d.exec(); }

// "raum07" for ("raum", 7).
inline QString Feld(const char* praefix, int k) {
    return QStringLiteral("%1%2").arg(QLatin1String(praefix)).arg(k, 2, 10, QLatin1Char('0'));
}

// "OK" (default button) and "Abbrechen" at the right end of a button row. OK
// runs `ok` when given, else closes the dialog with OK.
struct OkAbbrechenKnoepfe {
    QPushButton* ok;
    QPushButton* abbrechen;
};
inline OkAbbrechenKnoepfe OkAbbrechen(QDialog* d, QHBoxLayout* zeile, const std::function<void()>& ok = {}) {
    zeile->addStretch(1);
    auto* okKnopf = new QPushButton(QStringLiteral("OK"), d);
    okKnopf->setObjectName(QStringLiteral("OKBtn"));
    okKnopf->setDefault(true);
    auto* abbrechen = new QPushButton(QStringLiteral("Abbrechen"), d);
    abbrechen->setObjectName(QStringLiteral("CancelBtn"));
    abbrechen->setAutoDefault(false);
    zeile->addWidget(okKnopf);
    zeile->addWidget(abbrechen);
    if (ok) QObject::connect(okKnopf, &QPushButton::clicked, d, ok);
    else QObject::connect(okKnopf, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(abbrechen, &QPushButton::clicked, d, &QDialog::reject);
    return {okKnopf, abbrechen};
}

}  // namespace baustelle
