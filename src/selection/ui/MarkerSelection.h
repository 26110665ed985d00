#pragma once
// What a marker click does to the overview (ukaz): an "A" report adds the
// place's documents, after the dispatcher has picked them in the choice
// dialog when there are several; any other report removes them again.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace trasovka {

class DbConnection;
class Overview;
class TForm2;
class Tprehld;

class MarkerSelection : public QObject {
    Q_OBJECT
public:
    MarkerSelection(DbConnection &connection, Overview &overview, QObject *parent = nullptr);

    // The dialog and the overview window are made after the main window.
    void setWindows(TForm2 *form2, Tprehld *prehld);
    // Runs a script in the map page's main frame (a fresh marker for a place
    // whose choice was cancelled).
    void setPageScript(std::function<void(const QString &script)> run) { m_runScript = std::move(run); }

    void ukaz(const QString &text);

    // The ids of a selection text that may go into a statement or a script:
    // strings of digits. Anything else is left out and written to the log.
    static QStringList validIds(const QString &idList);
    // The script that draws a fresh, unchosen marker for a place; every text
    // in it is escaped for the script string it stands in.
    static QString markerScript(const QString &gps, const QString &postOffice, const QString &lines,
                                const QString &ids);

private:
    void add(const QString &idList);
    void remove(const QString &idList);
    // Asks the dispatcher which of the ids to take; empty when cancelled (the
    // page then gets a fresh marker for each place of the ids).
    QStringList choose(const QStringList &ids, bool *confirmed);
    void appendRow(const QString &id);
    void redrawPlaces(const QString &choiceTable);

    DbConnection &m_connection;
    Overview &m_overview;
    TForm2 *m_form2 = nullptr;
    Tprehld *m_prehld = nullptr;
    std::function<void(const QString &)> m_runScript;
};

} // namespace trasovka
