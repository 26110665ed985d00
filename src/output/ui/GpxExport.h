#pragma once
// "Uložit trasu jako GPX…": the tour sheet as a GPX file the driver's
// navigation opens. Asks where to save, writes the file whole or not at all,
// and says what could not go in (places without coordinates).

#include "output/GpxFile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>


namespace trasovka {

struct TourSheet;

class GpxExport : public QObject {
    Q_OBJECT
public:
    explicit GpxExport(QObject *parent = nullptr);

    // The window the file chooser and the messages belong to.
    void setWindow(QWidget *window) { m_window = window; }
    // The folder proposed the first time; afterwards the folder last saved to.
    void setFolder(const QString &folder) { m_folder = folder; }

    // The command. Errors are shown; nothing is written unless the whole
    // file could be.
    void run(const TourSheet &sheet);

    // The file's contents for a sheet: the store (when located) and the stops
    // with coordinates as waypoints, the route through them store to store.
    static GpxFile::Tour tour(const TourSheet &sheet, const QDateTime &created);
    // The places of the sheet's stops that have no coordinates, in order.
    static QStringList unlocatedPlaces(const TourSheet &sheet);

private:
    QPointer<QWidget> m_window;
    QString m_folder;
};

} // namespace trasovka
