/*
 * Loads Qt's German qtbase translation from Qt's translations path and installs it on the
 * application, which is the translator's parent.
 */
#include "frame/uebersetzung.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool DeutscheUebersetzungLaden(QApplication& app) {
    auto* uebersetzer = new QTranslator(&app);
    if (!uebersetzer->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is deleted at once rather than left as a child of app.
        delete uebersetzer;
        return false;
    }
    return app.installTranslator(uebersetzer);
}
