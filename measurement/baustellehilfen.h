#pragma once
// Small pieces shared by the site-capture windows.
#include "platform/data/dberror.h"
#include "platform/data/dataset.h"
#include "platform/dialogs/dialogs.h"

#include <QDialog>
#include <QString>
#include <exception>
#include <functional>

namespace baustelle {

// Shows a modal sub-dialog and answers its result; tests replace it.
using DialogZeigen = std::function<int(QDialog&)>;
inline int Modal(QDialog& d) { return d.exec(); }

// "raum07" for ("raum", 7).
inline QString Feld(const char* praefix, int k) {
    return QStringLiteral("%1%2").arg(QLatin1String(praefix)).arg(k, 2, 10, QLatin1Char('0'));
}

// Runs a handler; errors of the data layer are shown, a silent stop is no error.
template <class F>
bool Ausfuehren(F&& f) {
    try {
        f();
        return true;
    } catch (const data::Abort&) {
    } catch (const data::DbError& e) {
        dialogs::error(e.message());
    } catch (const std::exception& e) {
        dialogs::error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

}  // namespace baustelle
