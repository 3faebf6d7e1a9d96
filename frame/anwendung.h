#pragma once
// The application object of both programs: an exception that an event
// handler lets escape is shown as a message instead of ending the program.
#include <QApplication>

class TAnwendung : public QApplication {
    Q_OBJECT
public:
    TAnwendung(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    // Runs the event loop. With AUFMASS_START_MESSEN set (start-up
    // measurement, sanitizer run) the program prints "bereit" once its window
    // is up and the loop is idle, then ends through the normal exit when its
    // standard input closes, so that the measuring side can read its figures
    // first.
    int Ausfuehren();
};

// Ends the start-up when the user has been told its reason already: nothing
// more is shown.
class StartBeendet : public std::exception {
public:
    const char* what() const noexcept override { return "Start beendet"; }
};

// The text of an exception for the message box; empty for StartBeendet.
QString FehlerText(const std::exception& e);
