#pragma once
// Lets the user pick the client certificate a server asks for: one line per
// certificate, "Select" once a line is chosen, "Cancel" to send none.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QWidget;

namespace trasovka {

class TSelectCertForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectCertForm(QWidget *parent = nullptr);

    // The lines to show, given before the dialog is shown.
    void setCertificates(const QStringList &lines) { FCertificates = lines; }
    // The chosen line, -1 for none (cancelled or closed).
    int selected() const { return FSelected; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void CertificatesLbClick();
    void SelectBtnClick();
    void CancelBtnClick();

    QStringList FCertificates;
    int FSelected = -1;
    QListWidget *CertificatesLb;
    QWidget *ButtonPnl;
    QPushButton *SelectBtn;
    QPushButton *CancelBtn;
};

} // namespace trasovka
