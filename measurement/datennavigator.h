#pragma once
// A data navigator: four buttons that move a data source's data set to the
// first, previous, next and last record. Each button is enabled only where it
// can move; a move goes through the data set (so a pending record is posted
// first) and its errors are shown. VorBewegung, when set, runs before every
// move (a window clears its marks there); when it throws, nothing moves.
//
// Buttons (objectNames): "Erster", "Voriger", "Naechster", "Letzter".
#include "platform/data/dataset.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

class TDatenNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDatenNavigator(QWidget* parent = nullptr);

    void setDataSource(data::DataSource* quelle);
    data::DataSource* dataSource() const { return m_quelle; }
    // One hint for all four buttons.
    void setHinweis(const QString& hinweis);

    std::function<void()> VorBewegung;

    enum class Schritt { Erster, Voriger, Naechster, Letzter };
    // Moves like the button (also when the button is disabled: does nothing
    // where it cannot move). True when the move ran through.
    bool bewegen(Schritt schritt);
    QToolButton* knopf(Schritt schritt) const;

    // Re-reads the enable state of the buttons.
    void aktualisieren();

private:
    void verbinden();

    QPointer<data::DataSource> m_quelle;
    QPointer<data::DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_verbindungen;
    QToolButton* m_knoepfe[4];
};
