#pragma once
// The panel that hosts the main browser and keeps the browser filling it.

#include <QWidget>

namespace trasovka {

class BrowserWindowParent : public QWidget {
    Q_OBJECT
public:
    explicit BrowserWindowParent(QWidget *parent = nullptr);
    // Makes the hosted browser fill the panel again.
    void UpdateSize();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace trasovka
