// The browser tools' small dialogs, worked as a user works them: the client
// certificate choice and the folder choice run through the modal dialog seam
// and are answered with clicks and keys; the text viewer is shown as its
// callers show it.

#include "app/ui/ModalDialogs.h"
#include "browser/ui/DirectorySelectorFrm.h"
#include "browser/ui/SelectCertForm.h"
#include "browser/ui/SimpleTextViewerFrm.h"
#include "support/Parts.h"
#include "support/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace trasovka;
using trasovka::test::Prompts;
using trasovka::test::part;

namespace {

// How the user leaves the certificate choice.
enum class Leave { SelectButton, EnterKey, CancelButton, EscapeKey, CloseWindow };

// What ModalDialogs::exec gives back when the answer left the dialog open.
constexpr int kStillOpen = -99;

// A dialog that is still visible after the answer's clicks was not closed by them. kStillOpen
// records that, so it cannot be confused with Accepted or Rejected, which result() gives once the
// dialog has closed.
int outcome(QDialog *dialog)
{
    return dialog->isVisible() ? kStillOpen : dialog->result();
}

// Runs the dialog through the seam as its caller does; the answer works it
// once it is on the screen.
int runAnswered(QDialog &dialog, const std::function<int(QDialog *)> &act)
{
    // The answer is registered under the dialog's objectName. It captures by reference because
    // exec calls it while dialog and act are still alive.
    ModalDialogs::setNextAnswer(dialog.objectName(), [&](QDialog *d) {
        // QVERIFY returns from the function it sits in. Wrapping it in a void lambda lets the
        // answer still check currentTestFailed and return kStillOpen when the wait failed.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(d)); }();
        if (QTest::currentTestFailed())
            return kStillOpen;
        return act(d);
    });
    // exec shows the dialog and runs the registered answer. Its return value is what the test
    // compares.
    const int result = ModalDialogs::exec(&dialog);
    [&] {
        // The seam must report that it answered exactly this one dialog, and the dialog must be
        // hidden once exec returns.
        QCOMPARE(ModalDialogs::answered(), QStringList{dialog.objectName()});
        QVERIFY(!dialog.isVisible());
    }();
    return result;
}

// Caption, a window with only the system menu's close box, in the middle of
// the screen. Called while the window is shown.
void checkWindow(QDialog *dialog, const QString &caption)
{
    // Must be called while the dialog is shown: the window flags and the screen are read from the
    // live window.
    QCOMPARE(dialog->windowTitle(), caption);
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QScreen *screen = dialog->screen();
    QVERIFY(screen);
    // Compares the centre of the frame with the centre of the screen's available area. A Manhattan
    // length of 2 leaves room for rounding: an offset of (1, 1) passes, but (2, 1) fails.
    const QPoint offset = dialog->frameGeometry().center() - screen->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off the middle by %1,%2").arg(offset.x()).arg(offset.y())));
}

// A minimum equal to the maximum means the user cannot resize the window, and the current size
// must match them too.
void checkFixedSize(QWidget *window, const QSize &size)
{
    QCOMPARE(window->minimumSize(), size);
    QCOMPARE(window->maximumSize(), size);
    QCOMPARE(window->size(), size);
}

} // namespace

// Registers Leave as a metatype so it can be a data column and a QFETCH target.
Q_DECLARE_METATYPE(Leave)

class TestBrowserDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void certificateWindow();
    void certificateChoice_data();
    void certificateChoice();

    void folderWindow();
    void folderSetAndRead_data();
    void folderSetAndRead();
    void folderChosenInTree();
    void folderChosenByMountPoint();

    void textViewer();

private:
    static void clickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers = {});
    QString fromTable(QString path) const;

    // Made once for the whole test case and filled by initTestCase.
    QTemporaryDir m_dir;
};

void TestBrowserDialogs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    // .hidden checks that a hidden folder can be chosen. file.txt, created next, checks that files
    // stay out of the tree.
    for (const char *name : {"alpha", "beta", ".hidden"})
        QVERIFY(dir.mkdir(QString::fromLatin1(name)));
    QFile file(dir.filePath(QStringLiteral("file.txt")));
    // Opening WriteOnly creates the empty file; QFile closes it when it goes out of scope.
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestBrowserDialogs::cleanup()
{
    // Clearing the seam after each test stops an unused answer or the answered list from carrying
    // into the next test.
    ModalDialogs::resetSeam();
}

void TestBrowserDialogs::clickRow(QListWidget *list, int row, Qt::KeyboardModifiers modifiers)
{
    // An empty rectangle means the row is not laid out on screen, and a click there would miss it.
    const QRect rect = list->visualItemRect(list->item(row));
    QVERIFY(!rect.isEmpty());
    // Clicks go to the viewport because the items are painted there, not on the list widget
    // itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// "@" in a table path stands for the test's own folder, "~" for the home folder.
QString TestBrowserDialogs::fromTable(QString path) const
{
    // Only the leading "@" is replaced: "@/alpha" becomes the test folder's path followed by
    // "/alpha". cleanPath gives the same form that SelectedDir returns.
    if (path.startsWith(QLatin1Char('@')))
        path.replace(0, 1, QDir::cleanPath(m_dir.path()));
    else if (path == QLatin1String("~"))
        path = QDir::cleanPath(QDir::homePath());
    return path;
}

void TestBrowserDialogs::certificateWindow()
{
    Prompts prompts;
    TSelectCertForm form;
    // A new form has no choice, which it reports as -1.
    QCOMPARE(form.selected(), -1);
    form.setCertificates({QStringLiteral("CN=Dispečink, O=Osiva"), QStringLiteral("CN=Sklad, O=Osiva")});
    // This answer only inspects and closes nothing. Its kStillOpen comes back from exec, as the
    // check after it expects.
    const int result = runAnswered(form, [&](QDialog *d) {
        [&] {
            checkWindow(d, QStringLiteral("Select a certificate"));
            QVERIFY(part<QListWidget>(&form, "CertificatesLb"));
            QVERIFY(part<QWidget>(&form, "ButtonPnl"));
            QVERIFY(part<QPushButton>(&form, "SelectBtn"));
            QVERIFY(part<QPushButton>(&form, "CancelBtn"));
            QCOMPARE(part<QPushButton>(&form, "SelectBtn")->text(), QStringLiteral("Select"));
            QCOMPARE(part<QPushButton>(&form, "CancelBtn")->text(), QStringLiteral("Cancel"));

            // The list fills the window inside a 10-pixel margin down to the
            // button panel at the bottom; "Select" at the left, "Cancel" at the right.
            const QRect list = part<QListWidget>(&form, "CertificatesLb")->geometry();
            // mapTo gives the panel's rectangle in the form's coordinates. The buttons below are
            // mapped the same way, because geometry() is relative to the parent.
            const QRect panel(part<QWidget>(&form, "ButtonPnl")->mapTo(&form, QPoint(0, 0)), part<QWidget>(&form, "ButtonPnl")->size());
            QCOMPARE(list.left(), 10);
            QCOMPARE(list.top(), 10);
            // right() is width - 1 for a rectangle that starts at 0, so this gives the gap: with a
            // width of 400 and a right edge of 389, the gap is 10.
            QCOMPARE(form.width() - 1 - list.right(), 10);
            QVERIFY(panel.top() > list.bottom());
            QCOMPARE(form.height() - 1 - panel.bottom(), 10);
            const QRect select(part<QPushButton>(&form, "SelectBtn")->mapTo(&form, QPoint(0, 0)), part<QPushButton>(&form, "SelectBtn")->size());
            const QRect cancel(part<QPushButton>(&form, "CancelBtn")->mapTo(&form, QPoint(0, 0)), part<QPushButton>(&form, "CancelBtn")->size());
            QCOMPARE(select.left(), list.left());
            QCOMPARE(cancel.right(), list.right());
            // The list takes most of the height: it must be more than three times as tall as the
            // button panel.
            QVERIFY(list.height() > 3 * part<QWidget>(&form, "ButtonPnl")->height());
        }();
        return kStillOpen;
    });
    QCOMPARE(result, kStillOpen);
    QCOMPARE(form.selected(), -1);
}

void TestBrowserDialogs::certificateChoice_data()
{
    QTest::addColumn<int>("row");          // the line clicked, -1 for none
    QTest::addColumn<bool>("takenBack");   // the line Ctrl+clicked again
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<int>("selected");     // FSelected afterwards
    QTest::addColumn<int>("result");

    QTest::newRow("second line, Select") << 1 << false << Leave::SelectButton << 1 << int(QDialog::Accepted);
    QTest::newRow("first line, Enter") << 0 << false << Leave::EnterKey << 0 << int(QDialog::Accepted);
    QTest::newRow("a line, then Cancel") << 1 << false << Leave::CancelButton << -1 << int(QDialog::Rejected);
    QTest::newRow("a line, then Esc") << 1 << false << Leave::EscapeKey << -1 << int(QDialog::Rejected);
    QTest::newRow("a line, then the close box") << 0 << false << Leave::CloseWindow << -1 << int(QDialog::Rejected);
    // Enter takes nothing while no line is chosen; the window stays until Esc.
    QTest::newRow("no line, Enter, Esc") << -1 << false << Leave::EnterKey << -1 << int(QDialog::Rejected);
    // Ctrl+clicking the chosen line again clears the choice, so Enter behaves as if no line had
    // ever been chosen.
    QTest::newRow("a line taken back, Enter, Esc") << 1 << true << Leave::EnterKey << -1 << int(QDialog::Rejected);
}

void TestBrowserDialogs::certificateChoice()
{
    QFETCH(int, row);
    QFETCH(bool, takenBack);
    QFETCH(Leave, leave);
    QFETCH(int, selected);
    QFETCH(int, result);

    Prompts prompts;
    TSelectCertForm form;
    const QStringList lines = {QStringLiteral("CN=Dispečink, O=Osiva a.s., vydal Test CA"),
                               QStringLiteral("CN=Sklad Žďár, O=Osiva a.s., vydal Test CA")};
    form.setCertificates(lines);
    const int got = runAnswered(form, [&](QDialog *d) {
        [&] {
            QListWidget *list = part<QListWidget>(&form, "CertificatesLb");
            QCOMPARE(list->count(), lines.size());
            for (int i = 0; i < lines.size(); ++i)
                QCOMPARE(list->item(i)->text(), lines.at(i));
            QVERIFY(!part<QPushButton>(&form, "SelectBtn")->isEnabled());
            if (row >= 0) {
                // Select is enabled only once a line is chosen.
                clickRow(list, row);
                QVERIFY(part<QPushButton>(&form, "SelectBtn")->isEnabled());
                if (takenBack) {
                    // The Ctrl+click clears the selection but leaves the row current. The disabled
                    // Select shows that a current row alone does not count as a choice.
                    clickRow(list, row, Qt::ControlModifier);
                    QCOMPARE(list->currentRow(), row);
                    QVERIFY(!part<QPushButton>(&form, "SelectBtn")->isEnabled());
                }
            }
            switch (leave) {
            case Leave::SelectButton:
                QTest::mouseClick(part<QPushButton>(&form, "SelectBtn"), Qt::LeftButton);
                break;
            case Leave::EnterKey:
                // Enter is sent to the list. It accepts only while a line is chosen.
                QTest::keyClick(list, Qt::Key_Return);
                // With no choice, the dialog must still be open after Enter, and Esc is what
                // rejects it.
                if (row < 0 || takenBack) {
                    QVERIFY(d->isVisible());
                    QTest::keyClick(list, Qt::Key_Escape);
                }
                break;
            case Leave::CancelButton:
                QTest::mouseClick(part<QPushButton>(&form, "CancelBtn"), Qt::LeftButton);
                break;
            case Leave::EscapeKey:
                QTest::keyClick(list, Qt::Key_Escape);
                break;
            case Leave::CloseWindow:
                // close() returns true when the dialog accepted the close event.
                QVERIFY(d->close());
                break;
            }
        }();
        return outcome(d);
    });
    QCOMPARE(got, result);
    // After Cancel, Esc or the close box the result is -1 even though a line was clicked: the
    // choice counts only when the dialog is accepted.
    QCOMPARE(form.selected(), selected);
}

void TestBrowserDialogs::folderWindow()
{
    Prompts prompts;
    TDirectorySelectorFrm form;
    // The form starts on alpha, a folder several levels below a mount point.
    form.setSelectedDir(m_dir.path() + QStringLiteral("/alpha"));
    const int result = runAnswered(form, [&](QDialog *d) {
        [&] {
            checkWindow(d, QStringLiteral("Select a directory"));
            // Equal minimum and maximum sizes make the window fixed.
            QCOMPARE(form.minimumSize(), form.maximumSize());
            QVERIFY(part<QComboBox>(&form, "DriveComboBox1"));
            QVERIFY(part<QTreeView>(&form, "DirectoryListBox1"));
            QVERIFY(part<QPushButton>(&form, "OkBtn"));
            QVERIFY(part<QPushButton>(&form, "CancelBtn"));
            QCOMPARE(part<QPushButton>(&form, "OkBtn")->text(), QStringLiteral("Ok"));
            QCOMPARE(part<QPushButton>(&form, "CancelBtn")->text(), QStringLiteral("Cancel"));

            // Mount points: the root always, each once, in order, all folders.
            QStringList roots;
            for (int i = 0; i < part<QComboBox>(&form, "DriveComboBox1")->count(); ++i)
                roots.append(part<QComboBox>(&form, "DriveComboBox1")->itemText(i));
            QVERIFY(roots.contains(QStringLiteral("/")));
            // Sorting and de-duplicating a copy and then comparing it with the original proves
            // both the order and that no entry repeats.
            QStringList sorted = roots;
            sorted.sort();
            sorted.removeDuplicates();
            QCOMPARE(roots, sorted);
            for (const QString &root : roots)
                QVERIFY2(QFileInfo(root).isDir(), qPrintable(root));

            // Combo at the top, tree below, buttons at the bottom.
            const int comboBottom = part<QComboBox>(&form, "DriveComboBox1")->geometry().bottom();
            const QRect tree = part<QTreeView>(&form, "DirectoryListBox1")->geometry();
            QVERIFY(tree.top() > comboBottom);
            QVERIFY(part<QPushButton>(&form, "OkBtn")->geometry().top() > tree.bottom());
            QVERIFY(part<QPushButton>(&form, "CancelBtn")->geometry().top() > tree.bottom());

            // Folders only: the file beside the folders is not in the tree.
            QFileSystemModel *model = qobject_cast<QFileSystemModel *>(part<QTreeView>(&form, "DirectoryListBox1")->model());
            QVERIFY(model);
            // index() takes a path. The model fills its rows asynchronously, so the count is
            // polled with QTRY_COMPARE.
            const QModelIndex folder = model->index(m_dir.path());
            // Two rows are alpha and beta. The hidden folder is left out of the listing, and so is
            // file.txt.
            QTRY_COMPARE(model->rowCount(folder), 2);
            QStringList names;
            for (int i = 0; i < model->rowCount(folder); ++i)
                names.append(model->index(i, 0, folder).data().toString());
            names.sort();
            QCOMPARE(names, (QStringList{"alpha", "beta"}));
        }();
        // Esc rejects, so the expected result is Rejected.
        QTest::keyClick(d, Qt::Key_Escape);
        return outcome(d);
    });
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestBrowserDialogs::folderSetAndRead_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a folder") << "@/alpha" << "@/alpha";
    QTest::newRow("trailing slash") << "@/alpha/" << "@/alpha";
    QTest::newRow("dots and doubled slashes") << "@/beta/..//alpha/." << "@/alpha";
    QTest::newRow("hidden folder") << "@/.hidden" << "@/.hidden";
    QTest::newRow("the root") << "/" << "/";
    // A missing folder, a file and an empty path all fall back to the home folder.
    QTest::newRow("missing folder") << "@/missing" << "~";
    QTest::newRow("a file") << "@/file.txt" << "~";
    QTest::newRow("nothing") << "" << "~";
}

void TestBrowserDialogs::folderSetAndRead()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    // The table's "@" and "~" are expanded on both sides before the comparison.
    folder = fromTable(folder);
    expected = fromTable(expected);

    TDirectorySelectorFrm form;
    form.setSelectedDir(folder);
    // Read back at once, while the tree is still loading.
    QCOMPARE(form.SelectedDir(), expected);

    // The combo and the tree's root both follow the mount point that holds the expected folder.
    const QString root = QStorageInfo(expected).rootPath();
    QCOMPARE(part<QComboBox>(&form, "DriveComboBox1")->currentText(), root);
    QTreeView *tree = part<QTreeView>(&form, "DirectoryListBox1");
    auto *model = qobject_cast<QFileSystemModel *>(tree->model());
    QVERIFY(model);
    QCOMPARE(model->filePath(tree->rootIndex()), root);
    // When the folder is the mount point itself it is the tree's root index, not an item inside
    // the tree, so nothing is current.
    if (expected == root) {
        QVERIFY(!tree->currentIndex().isValid());
    } else {
        QCOMPARE(model->filePath(tree->currentIndex()), expected);
        QVERIFY(tree->selectionModel()->isSelected(tree->currentIndex()));
        // Every ancestor between the selected folder and the root must be expanded, so the
        // selection is visible.
        for (QModelIndex parent = tree->currentIndex().parent(); parent.isValid() && parent != tree->rootIndex();
             parent = parent.parent())
            QVERIFY2(tree->isExpanded(parent), qPrintable(model->filePath(parent)));
    }
}

void TestBrowserDialogs::folderChosenInTree()
{
    Prompts prompts;
    TDirectorySelectorFrm form;
    auto *model = qobject_cast<QFileSystemModel *>(part<QTreeView>(&form, "DirectoryListBox1")->model());
    QVERIFY(model);
    // The spy is attached before setSelectedDir so that the load it starts is not missed.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    const QString folder = QDir::cleanPath(m_dir.path());
    form.setSelectedDir(folder + QStringLiteral("/alpha"));

    const int result = runAnswered(form, [&](QDialog *d) {
        [&] {
            QTreeView *tree = part<QTreeView>(&form, "DirectoryListBox1");
            // Waits for the test folder's children to load; before that, beta may have no row to
            // click.
            QTRY_VERIFY(std::any_of(loaded.cbegin(), loaded.cend(),
                                    [&](const QList<QVariant> &args) { return args.at(0).toString() == folder; }));
            const QModelIndex beta = model->index(folder + QStringLiteral("/beta"));
            QVERIFY(beta.isValid());
            // scrollTo may expand the tree and move the view. The wait for a non-empty rectangle
            // makes the click land on beta.
            tree->scrollTo(beta);
            QTRY_VERIFY(!tree->visualRect(beta).isEmpty());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(beta).center());
            // A click in the tree changes SelectedDir at once, before Ok is pressed.
            QCOMPARE(form.SelectedDir(), folder + QStringLiteral("/beta"));
            QTest::mouseClick(part<QPushButton>(&form, "OkBtn"), Qt::LeftButton);
        }();
        return outcome(d);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    // After Ok the folder clicked in the tree is still the answer.
    QCOMPARE(form.SelectedDir(), folder + QStringLiteral("/beta"));
}

void TestBrowserDialogs::folderChosenByMountPoint()
{
    Prompts prompts;
    TDirectorySelectorFrm form;
    form.setSelectedDir(m_dir.path() + QStringLiteral("/alpha"));
    const int result = runAnswered(form, [&](QDialog *d) {
        [&] {
            QComboBox *combo = part<QComboBox>(&form, "DriveComboBox1");
            QTreeView *tree = part<QTreeView>(&form, "DirectoryListBox1");
            // The machine may have a single file system: the list is left
            // without a choice first so that taking the root is a change.
            combo->setCurrentIndex(-1);
            QCOMPARE(combo->itemText(0), QStringLiteral("/"));
            // Home picks the first entry, which is "/" as checked above. Because nothing was
            // current before, this is a change.
            QTest::keyClick(combo, Qt::Key_Home);
            QCOMPARE(combo->currentText(), QStringLiteral("/"));
            // Choosing a mount point makes it the selected folder and roots the tree there, with
            // no current item.
            QCOMPARE(form.SelectedDir(), QStringLiteral("/"));
            auto *model = qobject_cast<QFileSystemModel *>(tree->model());
            QCOMPARE(model->filePath(tree->rootIndex()), QStringLiteral("/"));
            QVERIFY(!tree->currentIndex().isValid());
            QTest::mouseClick(part<QPushButton>(&form, "CancelBtn"), Qt::LeftButton);
        }();
        return outcome(d);
    });
    QCOMPARE(result, int(QDialog::Rejected));
}

void TestBrowserDialogs::textViewer()
{
    Prompts prompts;
    TSimpleTextViewerFrm viewer;
    // Four hundred characters, wider than the fixed window, so the line needs horizontal
    // scrolling.
    const QString longLine = QStringLiteral("Set-Cookie: ") + QString(400, QLatin1Char('x'));
    const QString text = QStringLiteral("HTTP/1.1 200 OK\n") + longLine + QStringLiteral("\nContent-Type: text/html");
    viewer.Memo1->setPlainText(text);
    const int result = runAnswered(viewer, [&](QDialog *d) {
        [&] {
            checkWindow(d, QStringLiteral("Simple text viewer"));
            // The viewer has a fixed size of 694 by 572.
            checkFixedSize(&viewer, QSize(694, 572));
            QCOMPARE(viewer.findChild<QPlainTextEdit *>(QStringLiteral("Memo1")), viewer.Memo1);
            // The memo fills the whole client area.
            QCOMPARE(viewer.Memo1->geometry(), viewer.rect());

            // Typing changes nothing.
            viewer.Memo1->setFocus();
            // Typing, Backspace and Delete all leave the text unchanged, so the memo is read-only.
            QTest::keyClicks(viewer.Memo1, QStringLiteral("abc"));
            QTest::keyClick(viewer.Memo1, Qt::Key_Backspace);
            QTest::keyClick(viewer.Memo1, Qt::Key_Delete);
            QCOMPARE(viewer.Memo1->toPlainText(), text);

            // The long line stays one line, to be scrolled to.
            QCOMPARE(viewer.Memo1->document()->blockCount(), 3);
            QCOMPARE(viewer.Memo1->document()->lineCount(), 3);
            // A horizontal maximum above 0 confirms that the long line is reached by scrolling.
            QVERIFY(viewer.Memo1->horizontalScrollBar()->maximum() > 0);
            QVERIFY(viewer.Memo1->horizontalScrollBar()->isVisible());
            QVERIFY(viewer.Memo1->verticalScrollBar()->isVisible());
        }();
        // Esc closes the viewer, so the result is Rejected.
        QTest::keyClick(d, Qt::Key_Escape);
        return outcome(d);
    });
    QCOMPARE(result, int(QDialog::Rejected));
}

// QTEST_MAIN provides the QApplication that these widgets need.
QTEST_MAIN(TestBrowserDialogs)
#include "tst_browserdialogs.moc"
