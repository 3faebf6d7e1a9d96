/*
 * Four tool buttons (first, previous, next, last) that move through the data set behind a
 * DataSource. setDataSource follows the source's dataSetChanged signal. verbinden drops the
 * previous set's connections and hooks the current set's change signals to aktualisieren, which
 * enables the buttons by record position. bewegen runs the optional VorBewegung hook and the move
 * inside messung::Ausfuehren and returns whether both succeeded.
 */
#include "measurement/datennavigator.h"

#include "measurement/ausfuehren.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

TDatenNavigator::TDatenNavigator(QWidget* parent) : QWidget(parent) {
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    // Button i is cast to Schritt(i), so both arrays must keep the enum's order.
    const char* namen[4] = {"Erster", "Voriger", "Naechster", "Letzter"};
    const QStyle::StandardPixmap bilder[4] = {QStyle::SP_MediaSkipBackward, QStyle::SP_MediaSeekBackward,
                                              QStyle::SP_MediaSeekForward, QStyle::SP_MediaSkipForward};
    for (int i = 0; i < 4; ++i) {
        auto* k = new QToolButton(this);
        k->setObjectName(QLatin1String(namen[i]));
        k->setIcon(style()->standardIcon(bilder[i]));
        k->setAutoRaise(true);
        // Clicking does not take focus, so an edit field keeps it while the user browses.
        k->setFocusPolicy(Qt::NoFocus);
        k->setFixedSize(25, 25);
        const auto s = static_cast<Schritt>(i);
        connect(k, &QToolButton::clicked, this, [this, s] { bewegen(s); });
        l->addWidget(k);
        m_knoepfe[i] = k;
    }
    // No data set yet, so all four buttons start disabled.
    aktualisieren();
}

QToolButton* TDatenNavigator::knopf(Schritt s) const { return m_knoepfe[int(s)]; }

void TDatenNavigator::setHinweis(const QString& hinweis) {
    setToolTip(hinweis);
    for (QToolButton* k : m_knoepfe) k->setToolTip(hinweis);
}

void TDatenNavigator::setDataSource(data::DataSource* quelle) {
    // Removes every connection from the old source to this widget, including its dataSetChanged
    // hook.
    if (m_quelle) disconnect(m_quelle, nullptr, this, nullptr);
    m_quelle = quelle;
    if (quelle) connect(quelle, &data::DataSource::dataSetChanged, this, [this] { verbinden(); });
    verbinden();
}

void TDatenNavigator::verbinden() {
    // Only the stored connections to the previous data set are dropped; the source connection
    // stays.
    for (const auto& c : std::as_const(m_verbindungen)) disconnect(c);
    m_verbindungen.clear();
    m_dataSet = m_quelle ? m_quelle->dataSet() : nullptr;
    if (data::DataSet* ds = m_dataSet) {
        const auto neu = [this] { aktualisieren(); };
        m_verbindungen << connect(ds, &data::DataSet::reset, this, neu)
                       << connect(ds, &data::DataSet::currentChanged, this, neu)
                       << connect(ds, &data::DataSet::rowInserted, this, neu)
                       << connect(ds, &data::DataSet::rowRemoved, this, neu)
                       << connect(ds, &data::DataSet::rowMoved, this, neu)
                       << connect(ds, &data::DataSet::stateChanged, this, neu);
    }
    aktualisieren();
}

void TDatenNavigator::aktualisieren() {
    data::DataSet* ds = m_dataSet;
    // recNo is compared with recordCount − 1: at record 0 of 5 first and previous are off and next
    // and last are on; with a single record all four are off.
    const bool aktiv = ds && ds->isActive() && !ds->isEmpty();
    const int satz = aktiv ? ds->recNo() : -1;
    const int letzter = aktiv ? ds->recordCount() - 1 : -1;
    m_knoepfe[0]->setEnabled(aktiv && satz > 0);
    m_knoepfe[1]->setEnabled(aktiv && satz > 0);
    m_knoepfe[2]->setEnabled(aktiv && satz < letzter);
    m_knoepfe[3]->setEnabled(aktiv && satz < letzter);
}

bool TDatenNavigator::bewegen(Schritt s) {
    data::DataSet* ds = m_dataSet;
    // An inactive or empty set returns false without calling VorBewegung.
    if (!ds || !ds->isActive() || ds->isEmpty()) return false;
    const bool ok = messung::Ausfuehren([this, ds, s] {
        // If the hook throws, the switch is never reached, so the record stays where it was.
        if (VorBewegung) VorBewegung();
        switch (s) {
        case Schritt::Erster: ds->first(); break;
        case Schritt::Voriger: ds->prior(); break;
        case Schritt::Naechster: ds->next(); break;
        case Schritt::Letzter: ds->last(); break;
        }
    });
    // The buttons are updated whether the move succeeded or not.
    aktualisieren();
    return ok;
}
