#pragma once
// The "Info" window: program version and date, the publisher and a button to
// the product's web page; a hidden credits block behind a flat button.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The page that SpeedButton1 opens.
    static QString webAdresse();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FormShow();
    void SpeedButton1Click();
    void SpeedButton3Click();
    void creditsZeigen(bool sichtbar);

    QLabel* StaticText1;
    QLabel* Label8;
    QLabel* Label9;
    QLabel* Label7;
    QList<QLabel*> m_credits;  // Label7, Label3, Label4, Label5, Label6, Label15
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
};
