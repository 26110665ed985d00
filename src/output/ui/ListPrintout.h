#pragma once
// "náhled, tisk, uložení": the overview as a printed list. The entries go into
// a temporary table with their barcodes, the report template shows them in
// the preview (or the designer), and on request the list is saved into
// mapa_vyber, so that its documents leave the map.

#include "app/Database.h"
#include "output/ui/ReportWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace trasovka {

class Overview;
struct OverviewEntry;

class ListPrintout : public QObject {
    Q_OBJECT
public:
    struct Context {
        std::function<bool()> orders;      // " příkazy" chosen (else delivery notes)
        std::function<QString()> centres;  // the centres box as typed
        QString programFolder;             // seznam.fr3; ends with '/'
        QString dataFolder;                // the user's own seznam.fr3, when the program folder is not writable
        // "trasový list…" of the same tour, offered after the list's preview;
        // returns when it is done.
        std::function<void()> routeSheet;
    };

    ListPrintout(DbConnection &connection, Overview &overview, QObject *parent = nullptr);

    void setContext(const Context &context) { m_context = context; }
    // Started with an argument: the designer opens instead of the preview.
    void setDesignerMode(bool designer) { m_designer = designer; }
    // The window the preview and the questions belong to.
    void setWindow(QWidget *window) { m_window = window; }
    // How long a save waits for another dispatcher's save to end (20 s).
    void setLockWait(int seconds) { m_lockWait = seconds; }

    // The command. Errors are shown; they leave the overview as it was.
    void suiButton2Click();

    // The save statements, run in this order.
    static QStringList saveStatements();
    // The name of the server-side lock every Trasovka takes while it saves.
    static QString saveLockName();
    // Why the overview cannot be printed and saved: the labels longer than
    // the saved lists' column of width characters; empty when all fit.
    static QString labelsTooLong(const QList<OverviewEntry> &entries, int width);
    // The same of the documents' barcodes of this kind ("OBJ", "DL") and the
    // column of the barcodes.
    static QString barcodesTooLong(const QList<OverviewEntry> &entries, const QString &kind, int width);

signals:
    // The list was saved: the overview is to be emptied and the map rebuilt.
    void listSaved();

private:
    void run();
    ReportWindows::Template templateFile() const;
    void offerRouteSheet();
    // The list in the temporary table: its entry stamp, kind and documents.
    struct SavedList {
        QString stamp;
        QString kind;
        QStringList ids;
    };
    // Saves the list unless some of its documents are saved already; false
    // (after telling the dispatcher which) when they are.
    bool save(const SavedList &list);
    // The whole list is in mapa_vyber under its stamp.
    bool savedAlready(const SavedList &list);
    void dropTemporary();

    DbConnection &m_connection;
    Overview &m_overview;
    Context m_context;
    bool m_designer = false;
    int m_lockWait = 20;
    QPointer<QWidget> m_window;
    DbQuery ZQuery1; // the report query
};

} // namespace trasovka
