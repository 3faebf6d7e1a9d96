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
    // measurement, sanitizer run) the program ends as soon as the loop
    // runs, that is once its window is up, through the normal exit.
    int Ausfuehren();
};

// The text of an exception for the message box.
QString FehlerText(const std::exception& e);
