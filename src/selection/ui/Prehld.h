#pragma once
// The overview of the chosen documents with their unit totals.

#include <QWidget>

namespace trasovka {

class Tprehld : public QWidget {
    Q_OBJECT
public:
    explicit Tprehld(QWidget *parent = nullptr);
};

} // namespace trasovka
