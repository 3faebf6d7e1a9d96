#pragma once
// The help hook: F1 in any window of the program opens the help topic of that
// window's help context (a property of its top-level widget, or of the window
// it belongs to). It lives as long as the main window.
#include <QObject>

class QWidget;

class THilfeHook : public QObject {
    Q_OBJECT
public:
    // Checks the help file (a missing one is reported once) and hooks F1 of
    // the whole application.
    explicit THilfeHook(QObject* parent = nullptr);
    ~THilfeHook() override;

    static void kontextSetzen(QWidget* fenster, int kontext);
    // The context of the widget's window, else of the window it belongs to; 0 for none.
    static int kontext(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
