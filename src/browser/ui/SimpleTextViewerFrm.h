#pragma once
// Shows a longer text (server headers, navigation entries) in a window of its own.
// Callers fill Memo1 and show the window through ModalDialogs::exec.

#include <QDialog>

class QPlainTextEdit;
class QShowEvent;

namespace trasovka {

class TSimpleTextViewerFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleTextViewerFrm(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace trasovka
