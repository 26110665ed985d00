#pragma once
// The header's commands on the document data: the refresh "aktualizovat",
// which rebuilds the document set, and the variety filter "filtr", which asks
// for a variety in the search dialog. It owns the variety list; what follows a
// rebuild (locating places, drawing the map) it leaves to whoever listens.

#include "app/DocumentSet.h"
#include "data/VarietyList.h"
#include "data/ui/Fhledat.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace trasovka {

class DbConnection;
class FilterHeader;

class DocumentCommands : public QObject {
    Q_OBJECT
public:
    DocumentCommands(DbConnection &connection, FilterHeader *header, QObject *parent = nullptr);

    // The list the search dialog shows.
    VarietyList &varietyList() { return m_varietyList; }
    // The dialog is made after the main window; it is handed in then.
    void setVarietyDialog(TFhledat *dialog) { m_dialog = dialog; }
    // The document rows chosen at the moment of a rebuild: the variety
    // filter leaves them in the set.
    void setChosenSource(std::function<QStringList()> source) { m_chosen = std::move(source); }

    // The condition of the chosen variety; empty without one.
    const QString &varietyCondition() const { return m_varietyCondition; }

    // "aktualizovat" in the header: centres that cannot be read are refused
    // with a message (see CentreList), otherwise the rebuild.
    void refreshClicked();
    // The rebuild with a patience text around it; errors are shown. The
    // overview's "zrušit vše" asks for it directly: the centres are locked
    // while it has entries, so they are those of the set it clears.
    void suiButton1Click();
    // The rebuild itself. Throws DbError.
    void vyberdata();
    // The "filtr" box changed.
    void suiCheckBox1Click();
    // Builds the variety list for the header; false (with a message) without centres.
    bool UdelejFiltr();

signals:
    // The set is about to be rebuilt: whatever works on the old one must stop.
    void rebuildStarting();
    // The set is built and these places have no coordinates yet.
    void placesToLocate(const trasovka::PlacesToLocate &places);
    // The set is built and every place has its coordinates (or none to get).
    void mapDue();
    void panelText(int panel, const QString &text);

private:
    DbConnection &m_connection;
    FilterHeader *m_header;
    VarietyList m_varietyList;
    QPointer<TFhledat> m_dialog;
    QString m_varietyCondition;
    std::function<QStringList()> m_chosen;
};

} // namespace trasovka
