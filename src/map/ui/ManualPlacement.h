#pragma once
// Places by hand: the list of places not found (from the status bar), a
// place put where the dispatcher clicks, a marker moved with Ctrl held, and
// a place taken back; each asked first ("Umístit {PSČ} {pošta} sem?"), stored
// for every dispatcher and shown at once (the page is written anew).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace trasovka {

class DbConnection;
class MapIndicators;
class MapPageController;

class ManualPlacement : public QObject {
    Q_OBJECT
public:
    // The list opens from the status bar's count of places not found; the
    // questions and the list belong to window, which owns the placement.
    ManualPlacement(DbConnection &connection, MapPageController *map, MapIndicators *indicators, QWidget *window);

public slots:
    // "Nenalezená místa": the list, and what the dispatcher chooses in it.
    void showList();

private:
    void placeClicked(double lat, double lng);
    void placeMoved(const QStringList &ids, double lat, double lng);
    // Asks, stores and shows; false when the dispatcher said no.
    bool put(const QString &psc, const QString &postOffice, double lat, double lng);
    void showAgain();

    DbConnection &m_connection;
    MapPageController *m_map;
    QPointer<QWidget> m_window;
    // The place waiting for its click.
    QString m_psc;
    QString m_postOffice;
};

} // namespace trasovka
