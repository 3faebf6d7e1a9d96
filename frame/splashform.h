#pragma once
// The splash window and the whole start-up of the measurement program:
// settings file, debug log, password step, server test with the installation
// dialog, registration of the database, table creation, database names,
// migration and the opening of the tables, each step with its status text,
// progress and debug line.
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class TDatenModul;
class TDBInstForm;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(TDatenModul& datenModul, QWidget* parent = nullptr);

    // Advances the progress bar by n (never past its maximum), shows the
    // text in the status line and repaints at once.
    void StatusSchritt(int n, const QString& text);
    // The start-up routine; engine failures leave it as data::DbError.
    void Initialisieren();

    int Fortschritt() const;
    QString Status() const;

    // Shows an installation dialog modally (tests answer it instead).
    std::function<void(TDBInstForm&)> DialogZeigen;
    // Runs the server test of the installation dialog (tests may replace it).
    std::function<void(TDBInstForm&)> ServerTesten;
    // Called after every status step (tests end the start-up there).
    std::function<void()> NachSchritt;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void log(const QString& zeile) const;
    void passwortSchritt();
    void serverPruefen();
    // The steps after the server test.
    void weiter();
    void tabellenOeffnen();
    // Shown by the table creation when the database is missing.
    std::function<void()> installationsDialog();
    // Whether the failure is for the reason the start has told already.
    bool schonGesagt(const std::exception& e) const;

    TDatenModul& m_dm;
    // Why the server test could not connect, as the user was told before
    // the installation dialog (a refusal's explanation or the setting the
    // engine cannot use); empty when nothing was told.
    QString m_gesagt;
    QWidget* imgH;
    QLabel* Label1;
    QProgressBar* ProgressBar1;
};
