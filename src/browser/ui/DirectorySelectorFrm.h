#pragma once
// Lets the user pick a folder for a page's folder chooser: the mounted file
// systems in a list at the top, the folder tree of the chosen one below.

#include <QDialog>
#include <QString>

class QComboBox;
class QFileSystemModel;
class QModelIndex;
class QPushButton;
class QShowEvent;
class QTreeView;

namespace trasovka {

class TDirectorySelectorFrm : public QDialog {
    Q_OBJECT
public:
    explicit TDirectorySelectorFrm(QWidget *parent = nullptr);

    // The folder shown (and selected) in the tree, without a trailing '/'
    // except for the root.
    QString SelectedDir() const;
    void setSelectedDir(const QString &folder);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillDrives();
    int driveOf(const QString &folder) const;
    void showDrive(const QString &root);
    void DriveComboBox1Change(int index);
    void DirectoryListBox1Change(const QModelIndex &current);

    QFileSystemModel *m_model;
    // Kept apart from the tree, which fills itself in the background.
    QString m_selected;
    bool m_updating = false;

    QComboBox *DriveComboBox1; // mount points
    QTreeView *DirectoryListBox1;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
};

} // namespace trasovka
