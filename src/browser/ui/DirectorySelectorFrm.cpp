/*
 * Shows a dialog for choosing a folder. A combo box lists the mount points, and a tree shows the
 * folders below the chosen one. The chosen folder is kept in m_selected, which is set in three
 * places: setSelectedDir, a change of mount point, and a change of the tree's current item.
 * m_updating is raised while the code itself changes the combo box or the tree, so the two change
 * handlers ignore those changes and do not overwrite m_selected. The constructor selects the home
 * folder; a caller sets its own start folder through setSelectedDir before showing the dialog.
 */
#include "browser/ui/DirectorySelectorFrm.h"

#include "app/ui/AppIcon.h"
#include "app/ui/WindowPlacement.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace trasovka {

namespace {

// File systems of the kernel and of the session rather than of the user's
// files. Their folders stay reachable in the tree of the file system above them.
bool isPseudoFileSystem(const QByteArray &type)
{
    static const QList<QByteArray> types = {
        "autofs",  "binfmt_misc", "bpf",     "configfs", "debugfs", "devpts", "devtmpfs", "efivarfs",
        "fusectl", "hugetlbfs",   "mqueue",  "nsfs",     "proc",    "pstore", "ramfs",    "rpc_pipefs",
        "securityfs", "sysfs",    "tmpfs",   "tracefs",  "fuse.gvfsd-fuse", "fuse.portal",
    };
    // The prefix test catches every cgroup variant (cgroup, cgroup2) without listing each one.
    return type.startsWith("cgroup") || types.contains(type);
}

bool lies(const QString &folder, const QString &root)
{
    // The '/' appended to root stops a sibling from matching: "/media/usb2" does not lie in
    // "/media/usb", but "/media/usb/a" does. The root "/" holds every path.
    return root == QLatin1String("/") || folder == root || folder.startsWith(root + QLatin1Char('/'));
}

} // namespace

TDirectorySelectorFrm::TDirectorySelectorFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DirectorySelectorFrm"));
    setWindowTitle(QStringLiteral("Select a directory"));
    setWindowIcon(applicationIcon());
    setFixedSize(380, 440);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    layout->addWidget(DriveComboBox1);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setReadOnly(true);

    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(m_model);
    DirectoryListBox1->setHeaderHidden(true);
    // Only the name column stays visible; size, type and date are hidden.
    for (int column = 1; column < m_model->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    DirectoryListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DirectoryListBox1, 1);

    auto *buttons = new QHBoxLayout;
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, &TDirectorySelectorFrm::DriveComboBox1Change);
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { DirectoryListBox1Change(current); });

    fillDrives();
    // An empty folder falls back to the home folder inside setSelectedDir.
    setSelectedDir(QString());
}

void TDirectorySelectorFrm::fillDrives()
{
    // The root path is added whatever the volume list reports; removeDuplicates then drops it if a
    // volume is also mounted there.
    QStringList roots{QDir::rootPath()};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || isPseudoFileSystem(volume.fileSystemType()))
            continue;
        // Containers mount single files too.
        if (!QFileInfo(volume.rootPath()).isDir())
            continue;
        // cleanPath strips a trailing '/', so the text compared by lies and findText has the same
        // form as the paths it is matched against.
        roots.append(QDir::cleanPath(volume.rootPath()));
    }
    roots.sort();
    roots.removeDuplicates();
    // clear and addItems emit currentIndexChanged; the flag keeps DriveComboBox1Change from acting
    // on those signals.
    m_updating = true;
    DriveComboBox1->clear();
    DriveComboBox1->addItems(roots);
    m_updating = false;
}

// The mount point in the list that holds the folder: the longest one, as
// mount points lie inside each other.
int TDirectorySelectorFrm::driveOf(const QString &folder) const
{
    int best = -1;
    for (int i = 0; i < DriveComboBox1->count(); ++i) {
        const QString root = DriveComboBox1->itemText(i);
        // Example: for "/home/ann/docs" with entries "/" and "/home", both hold the folder, and
        // "/home" wins as the longer one. The result is -1 when no entry holds the folder.
        if (lies(folder, root) && (best < 0 || root.size() > DriveComboBox1->itemText(best).size()))
            best = i;
    }
    return best;
}

void TDirectorySelectorFrm::showDrive(const QString &root)
{
    m_model->setRootPath(root);
    // The root index limits the tree to the folders below the chosen mount point.
    DirectoryListBox1->setRootIndex(m_model->index(root));
}

QString TDirectorySelectorFrm::SelectedDir() const
{
    return m_selected;
}

void TDirectorySelectorFrm::setSelectedDir(const QString &folder)
{
    const QFileInfo info(folder);
    // A path that is not an existing folder also falls back to the home folder.
    QString path = !folder.isEmpty() && info.isDir() ? info.absoluteFilePath() : QDir::homePath();
    path = QDir::cleanPath(path);

    // The folder's own file system is offered even when the list leaves it
    // out (a tmpfs /tmp, say).
    const QString own = QDir::cleanPath(QStorageInfo(path).rootPath());
    // An empty or "." root means no file system was found for the path, so nothing is added.
    if (!own.isEmpty() && own != QLatin1String(".") && lies(path, own) && DriveComboBox1->findText(own) < 0) {
        QStringList roots;
        for (int i = 0; i < DriveComboBox1->count(); ++i)
            roots.append(DriveComboBox1->itemText(i));
        // lower_bound inserts the root at its sorted place, keeping the order that fillDrives set
        // up.
        roots.insert(std::lower_bound(roots.begin(), roots.end(), own), own);
        m_updating = true;
        DriveComboBox1->clear();
        DriveComboBox1->addItems(roots);
        m_updating = false;
    }

    const int drive = driveOf(path);
    const QString root = DriveComboBox1->itemText(drive);
    m_updating = true;
    DriveComboBox1->setCurrentIndex(drive);
    showDrive(root);
    // The model makes the nodes along an existing path at once; their
    // siblings follow in the background.
    const QModelIndex index = path == root ? QModelIndex() : m_model->index(path);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        DirectoryListBox1->expand(parent);
    DirectoryListBox1->setCurrentIndex(index);
    if (index.isValid())
        DirectoryListBox1->scrollTo(index);
    m_updating = false;
    // Taken from path rather than from the tree, whose rows may still be loading.
    m_selected = path;
}

void TDirectorySelectorFrm::DriveComboBox1Change(int index)
{
    // index is -1 while the combo box is empty, for example between clear and addItems.
    if (m_updating || index < 0)
        return;
    const QString root = DriveComboBox1->itemText(index);
    m_updating = true;
    showDrive(root);
    DirectoryListBox1->setCurrentIndex(QModelIndex());
    m_updating = false;
    // With no current item in the tree, the mount point itself is the selection.
    m_selected = root;
}

void TDirectorySelectorFrm::DirectoryListBox1Change(const QModelIndex &current)
{
    if (m_updating || !current.isValid())
        return;
    // The tree emits an invalid current index when its current item is cleared; that case keeps
    // the previous selection.
    m_selected = QDir::cleanPath(m_model->filePath(current));
}

void TDirectorySelectorFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after the dialog was
    // minimized; only the program's own show centres the dialog and moves focus to the tree.
    if (event->spontaneous())
        return;
    centreOnScreen(this);
    DirectoryListBox1->setFocus();
}

} // namespace trasovka
