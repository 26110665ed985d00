#pragma once
// The locks of the overview's place list: "zamknout pořadí" and "odemknout
// pořadí" for the place of the row chosen, and a padlock beside every row of
// a locked place. The padlock is drawn, not a character: no font of the
// office's machines need have one.

#include <QIcon>
#include <QObject>

class QAction;
class QListWidget;
class QMenu;

namespace trasovka {

class Overview;

class PlaceLocks : public QObject {
    Q_OBJECT
public:
    // places: the list whose rows are the overview's entries, in its order.
    PlaceLocks(Overview &overview, QListWidget *places, QObject *parent);

    QAction *lockAction() const { return m_lock; }
    QAction *unlockAction() const { return m_unlock; }
    // The command that fits the row chosen, at the top of the menu; nothing
    // without a row.
    void addTo(QMenu &menu) const;
    // No lock changes while an order is searched with the locks as they were.
    void setEnabled(bool enabled);
    // The padlocks after the list was filled anew.
    void mark();

    static QIcon lockIcon();

private:
    QString chosenPlace() const;
    void lockChosen(bool locked);

    Overview &m_overview;
    QListWidget *m_places;
    QAction *m_lock;
    QAction *m_unlock;
};

} // namespace trasovka
