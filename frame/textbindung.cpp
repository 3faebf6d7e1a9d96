/*
 * Keeps a QLabel showing one field of a data source's current row. The constructor connects the
 * data set's reset, move, row, state and field signals to zeigen, which rewrites the label each
 * time.
 */
#include "frame/textbindung.h"

TextBindung::TextBindung(QLabel* label, data::DataSource* quelle, const QString& feld)
    : QObject(label), m_label(label), m_quelle(quelle), m_feld(feld) {
    if (data::DataSet* ds = quelle->dataSet()) {
        connect(ds, &data::DataSet::reset, this, [this] { zeigen(); });
        connect(ds, &data::DataSet::currentChanged, this, [this] { zeigen(); });
        connect(ds, &data::DataSet::rowChanged, this, [this] { zeigen(); });
        connect(ds, &data::DataSet::stateChanged, this, [this] { zeigen(); });
        connect(ds, &data::DataSet::fieldChanged, this, [this] { zeigen(); });
    }
    zeigen();
}

void TextBindung::zeigen() {
    if (!m_label) return;
    data::DataSet* ds = m_quelle ? m_quelle->dataSet() : nullptr;
    const data::Field* f = ds ? ds->findField(m_feld) : nullptr;
    // Shows text only when the field exists and the set is active, with a row present or being
    // edited. An edit into an empty set therefore still shows its value.
    m_label->setText(f && ds->isActive() && (!ds->isEmpty() || ds->isEditing()) ? f->displayText() : QString());
}
