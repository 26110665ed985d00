#pragma once
// "náhled, tisk, uložení": the overview as a printed list. The entries go into
// a temporary table with their barcodes, the report template shows them in
// the preview (or the designer), and on request the list is saved into
// mapa_vyber, so that its documents leave the map.

#include "app/Database.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace trasovka {

class Overview;
struct ReportData;
struct ReportTemplate;

class ListPrintout : public QObject {
    Q_OBJECT
public:
    struct Context {
        std::function<bool()> orders;      // " příkazy" chosen (else delivery notes)
        std::function<QString()> centres;  // the centres box as typed
        QString programFolder;             // seznam.fr3; ends with '/'
        QString dataFolder;                // the user's own seznam.fr3, when the program folder is not writable
    };

    ListPrintout(DbConnection &connection, Overview &overview, QObject *parent = nullptr);

    void setContext(const Context &context) { m_context = context; }
    // Started with an argument: the designer opens instead of the preview.
    void setDesignerMode(bool designer) { m_designer = designer; }
    // The window the preview and the questions belong to.
    void setWindow(QWidget *window) { m_window = window; }

    // The command. Errors are shown; they leave the overview as it was.
    void suiButton2Click();

    // The save statements, run in this order.
    static QStringList saveStatements();
    // The report query for the entry stamp.
    static QString reportQuery(const QString &entryStamp, DbConnection &connection);
    // The name of the server-side lock every Trasovka takes while it saves.
    static QString saveLockName();

signals:
    // The list was saved: the overview is to be emptied and the map rebuilt.
    void listSaved();

private:
    void run();
    void showReport(const ReportTemplate &report, const ReportData &data);
    // Saves the list unless some of its documents are saved already; false
    // (after telling the dispatcher which) when they are.
    bool save();
    void dropTemporary();

    DbConnection &m_connection;
    Overview &m_overview;
    Context m_context;
    bool m_designer = false;
    QPointer<QWidget> m_window;
    DbQuery ZQuery1; // the report query
};

} // namespace trasovka
