#pragma once
// What the status bar says of the map beside its panels: how many places
// have no coordinates (and, in its tip, which), and that the service that
// locates them does not answer. Both hidden while there is nothing to say.

#include <QWidget>

class QLabel;

namespace trasovka {

class MapIndicators : public QWidget {
    Q_OBJECT
public:
    explicit MapIndicators(QWidget *parent = nullptr);

public slots:
    // The places without coordinates of the last page ("|psc  post office"...).
    void showUnlocated(const QString &list, int count);
    void showServiceAnswering(bool answering);

signals:
    // A click on "Nenalezená místa: N".
    void unlocatedClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *serviceIndicator;
    QLabel *unlocatedIndicator;
};

} // namespace trasovka
