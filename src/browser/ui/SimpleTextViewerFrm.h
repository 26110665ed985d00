#pragma once
// Shows a longer text (server headers, navigation entries) in a window of its own.

#include <QDialog>

class QPlainTextEdit;

namespace trasovka {

class TSimpleTextViewerFrm : public QDialog {
    Q_OBJECT
public:
    explicit TSimpleTextViewerFrm(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1;
};

} // namespace trasovka
