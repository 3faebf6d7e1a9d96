#pragma once
// Rules on a whole project that need no screen: deleting a project with
// everything that belongs to it, and numbering its positions by the OZ mask.
// Each runs in one transaction; the data module's tables are re-read
// afterwards, also after a rollback.
#include <QString>
#include <QVariant>

class TDatenModul;

class TProjektRegeln {
public:
    explicit TProjektRegeln(TDatenModul& datenModul) : dm(datenModul) {}

    // Deletes the current project row of TabProjekt and, by its number, its
    // Lose, titles, bill positions with their quantities, measurement
    // positions with their lines, sheets and rooms. Site-capture rows, groups
    // and structure levels stay. A failure leaves the project whole.
    void projektLoeschen(const QString& kommnr);

    // Sets posnr_oz of every bill and measurement position of the project to
    // the OZ form of its posnr under the mask (cut to the field's size).
    void positionenNummerieren(const QString& kommnr, const QString& maske);

    // Whether a project other than the one stored under `ausser` has this
    // number; trailing blanks do not count, so "4711" typed by hand and "4711"
    // as the ERP fills it are one number. A null `ausser` excepts none.
    bool nummerVorhanden(const QString& kommnr, const QVariant& ausser = {});
    // The number as the project row holds it (with the ERP's blanks), found
    // as above; a null string when there is no such project.
    QString nummerGespeichert(const QString& kommnr);

private:
    void tabellenNachladen();
    TDatenModul& dm;
};
