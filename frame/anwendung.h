#pragma once
// The application object of both programs: an exception that an event
// handler lets escape is shown as a message instead of ending the program.
#include <QApplication>

class TAnwendung : public QApplication {
    Q_OBJECT
public:
    TAnwendung(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The text of an exception for the message box.
QString FehlerText(const std::exception& e);
