#pragma once
// A read-only label that shows one field of a data source's current row
// (empty while the data set is closed or has no row). It follows every move
// and change of the data set and lives as long as the label.
#include "platform/data/dataset.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

class TextBindung : public QObject {
public:
    TextBindung(QLabel* label, data::DataSource* quelle, const QString& feld);
    void zeigen();

private:
    QPointer<QLabel> m_label;
    QPointer<data::DataSource> m_quelle;
    QString m_feld;
};
