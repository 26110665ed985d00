#pragma once
// The choice of documents of one map place.

#include <QDialog>

namespace trasovka {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

} // namespace trasovka
