#pragma once
// The main window's status bar: a row of fixed panels, each holding one text.

#include <QList>
#include <QStatusBar>

class QLabel;

namespace trasovka {

class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    StatusPanels(const QList<int> &widths, QWidget *parent = nullptr);
    int panelCount() const { return int(m_panels.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString &text);

private:
    QList<QLabel *> m_panels;
};

} // namespace trasovka
