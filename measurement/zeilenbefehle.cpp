/*
 * Runs the line-grid commands on dm.TabBerechnung: deleting the current or the marked lines,
 * presetting the renumbering dialog, and putting text into the current line's formula. When a
 * formula editor is open in the grid, the text goes into that editor rather than into the record.
 */
#include "measurement/zeilenbefehle.h"

#include "core/datenmodul.h"
#include "core/inidaten.h"
#include "measurement/umnumform.h"
#include "measurement/zeilengrid.h"
#include "platform/dialogs/dialogs.h"

#include <QLineEdit>
#include <QSpinBox>

namespace messung {

namespace {
const QString kZeile = QStringLiteral("zeile");
}

void ZeilenLoeschen(TDatenModul& dm, TZeilenGrid& grid) {
    const QList<data::Bookmark> marken = grid.Markierungen();
    // The marks are read first and then cleared before either branch, so they are gone even when
    // the user answers no to the question.
    grid.MarkierungenLoeschen();
    if (marken.isEmpty()) {
        // With no marks, the current record is deleted at once, without a question here.
        dm.TabBerechnung->deleteRecord();
        return;
    }
    if (!dialogs::warningQuestion(QStringLiteral("Alle markierten Datensätze löschen ?"))) return;
    zeilenkopie::Loeschen(dm, marken);
}

void ZeilennummernAendern(QWidget* parent, TDatenModul& dm, const std::function<bool(TUmNumForm&)>& oeffnen) {
    TUmNumForm f(parent, &dm);
    data::DataSet* t = dm.TabBerechnung;
    t->checkBrowseMode();
    // An empty table presets the start value with 0, because there is no current lfdznr to read.
    f.SpinEditStartwert->setValue(t->isEmpty() ? 0 : t->fieldByName(QStringLiteral("lfdznr")).asInteger());
    f.SpinEditSchrittWeite->setValue(IniDaten.ControlZeileNr);
    // The dialog exists only within this call. Without oeffnen it is built, preset and discarded.
    if (oeffnen) oeffnen(f);
}

std::optional<QString> InFormelEinfuegen(TDatenModul& dm, TZeilenGrid& grid, const QString& text) {
    if (QLineEdit* e = grid.offenerEditor(kZeile)) {
        e->insert(text);
        // The editor's modified flag is set because the grid's cell delegate writes an editor back
        // only when it is modified. Without it, the inserted text would be lost when the cell
        // closes.
        e->setModified(true);
        return e->text();
    }
    // The formula cell is not open (or hidden by the view): onto the line's formula.
    data::DataSet* t = dm.TabBerechnung;
    // A line is taken only when TabBerechnung is active and TabRavezuzPos has a row.
    if (!t->isActive() || dm.TabRavezuzPos->isEmpty()) return std::nullopt;
    // The record is put into edit state only if it is not there already. It stays in edit state
    // after this call.
    if (!t->isEditing()) t->edit();
    data::Field& zeile = t->fieldByName(kZeile);
    // The text is appended at the end of the stored formula, because there is no caret to insert
    // at.
    zeile.setValue(zeile.asString() + text);
    return zeile.asString();
}

}  // namespace messung
