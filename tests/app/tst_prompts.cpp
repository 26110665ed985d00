// The seams every prompt of the program goes through: message boxes, file
// choosers, the print preview and the desktop's "open".

#include "app/Error.h"
#include "app/TextHelpers.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "app/ui/PrintPreview.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace trasovka;

class TestPrompts : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function and resets each seam, with an empty opener for the desktop.
    // Each test counts `answered()` from 1, so an answer, handler or record left by one test must
    // not reach the next.
    void cleanup()
    {
        MessageBox::resetSeam();
        FileDialog::resetSeam();
        PrintPreview::resetSeam();
        ModalDialogs::resetSeam();
        setDesktopOpener({});
    }

    // Each row pairs a queued `MessageBox` button with the `Id` value that `AskYesNoCancel` must
    // return for it. For example, a queued `MessageBox::No` must come back as `IdNo`.
    void queuedAnswersAnswerTheNextBoxesInOrder_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("expected");
        QTest::newRow("yes") << int(MessageBox::Yes) << int(IdYes);
        QTest::newRow("no") << int(MessageBox::No) << int(IdNo);
        QTest::newRow("cancel") << int(MessageBox::Cancel) << int(IdCancel);
    }
    void queuedAnswersAnswerTheNextBoxesInOrder()
    {
        QFETCH(int, answer);
        QFETCH(int, expected);
        // One queued answer is used by the next box only. It answers that box without showing it,
        // and the box still lands in `answered()` with everything it was asked with.
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        // `AskYesNoCancel` takes the text first and the caption second, as the compares on
        // `asked.text` and `asked.caption` below show.
        QCOMPARE(AskYesNoCancel(QStringLiteral("Uložit seznam?"), QStringLiteral("Trasovka")), expected);
        QCOMPARE(MessageBox::answered().size(), 1);
        const MessageBox::Request &asked = MessageBox::answered().first();
        QCOMPARE(asked.caption, QStringLiteral("Trasovka"));
        QCOMPARE(asked.text, QStringLiteral("Uložit seznam?"));
        QCOMPARE(asked.icon, MessageBox::Question);
        QCOMPARE(asked.buttons, MessageBox::Yes | MessageBox::No | MessageBox::Cancel);
        QCOMPARE(asked.defaultButton, MessageBox::Yes);
        // Nothing was shown.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<QMessageBox *>(w) || !w->isVisible());
    }

    void queuedAnswersComeBeforeTheHandler()
    {
        QStringList seen;
        MessageBox::setHandler([&](const MessageBox::Request &r) {
            seen.append(r.text);
            return MessageBox::Cancel;
        });
        // The two queued answers go to the first two boxes, in the order they were queued. Only
        // the third box, asked when the queue is empty, reaches the handler, so `seen` ends up
        // holding "c" alone.
        MessageBox::setNextAnswer(MessageBox::No);
        MessageBox::setNextAnswer(MessageBox::Yes);
        QCOMPARE(AskYesNoCancel(QStringLiteral("a"), QStringLiteral("T")), int(IdNo));
        QCOMPARE(AskYesNoCancel(QStringLiteral("b"), QStringLiteral("T")), int(IdYes));
        QCOMPARE(AskYesNoCancel(QStringLiteral("c"), QStringLiteral("T")), int(IdCancel));
        QCOMPARE(seen, QStringList{QStringLiteral("c")});
        // Every box is recorded, whether a queued answer or the handler answered it.
        QCOMPARE(MessageBox::answered().size(), 3);
    }

    // A standing answer takes every dialog of its name that has no queued
    // answer, shown and without a loop of its own; taken back, none.
    void standingAnswersTakeEveryDialogOfTheirName()
    {
        QStringList seen;
        const auto dialog = [](const QString &name) {
            auto d = std::make_unique<QDialog>();
            d->setObjectName(name);
            return d;
        };
        // The standing answer returns 7 for every "ReportPreview" dialog that has no queued
        // answer. Its log entry shows whether the dialog was visible while it was being answered.
        ModalDialogs::setStandingAnswer(QStringLiteral("ReportPreview"), [&](QDialog *d) {
            seen.append(d->isVisible() ? QStringLiteral("standing, shown") : QStringLiteral("standing"));
            return 7;
        });
        // The queued answer outranks the standing one, but only for the first `exec`. After that
        // the standing answer takes over.
        ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [&](QDialog *) {
            seen.append(QStringLiteral("queued"));
            return 3;
        });
        // The dialog is a temporary held by a `unique_ptr`. It is destroyed at the end of the
        // statement, so `exec` must be done with it before returning.
        QCOMPARE(ModalDialogs::exec(dialog(QStringLiteral("ReportPreview")).get()), 3);
        QCOMPARE(ModalDialogs::exec(dialog(QStringLiteral("ReportPreview")).get()), 7);
        QCOMPARE(ModalDialogs::exec(dialog(QStringLiteral("ReportPreview")).get()), 7);
        QCOMPARE(seen, (QStringList{"queued", "standing, shown", "standing, shown"}));
        // `answered()` records the dialog's object name once per `exec`, whichever kind of answer
        // took it.
        QCOMPARE(ModalDialogs::answered(), (QStringList{"ReportPreview", "ReportPreview", "ReportPreview"}));

        // An empty answer takes it back.
        ModalDialogs::setStandingAnswer(QStringLiteral("ReportPreview"), {});
        // With the standing answer cleared by an empty function, the queued 2 answers the dialog.
        // The old lambda is not called again, so `seen` stays at three entries.
        ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 2; });
        QCOMPARE(ModalDialogs::exec(dialog(QStringLiteral("ReportPreview")).get()), 2);
        QCOMPARE(seen.size(), 3);
    }

    void errorsOfCommandsReachTheSeam()
    {
        // The handler returns each box's default button, so the error box is answered and recorded
        // without being shown.
        MessageBox::setHandler([](const MessageBox::Request &r) { return r.defaultButton; });
        // `RunGuarded` catches the thrown `Error` and returns false rather than letting it
        // propagate. It reports the error's text as a critical box captioned "Trasovka".
        const bool finished = RunGuarded([] { throw Error(QStringLiteral("Soubor nelze zapsat.")); });
        QVERIFY(!finished);
        QCOMPARE(MessageBox::answered().size(), 1);
        QCOMPARE(MessageBox::answered().first().icon, MessageBox::Critical);
        QCOMPARE(MessageBox::answered().first().caption, QStringLiteral("Trasovka"));
        QCOMPARE(MessageBox::answered().first().text, QStringLiteral("Soubor nelze zapsat."));
    }

    void nonModalBoxesAreRecordedNotShown()
    {
        MessageBox::setHandler([](const MessageBox::Request &r) { return r.defaultButton; });
        MessageBox::Request r;
        r.icon = MessageBox::Warning;
        r.caption = QStringLiteral("Trasovka");
        r.text = QStringLiteral("hodnota");
        // With a handler set, `showNonModal` returns no box at all. It only records the request,
        // with `modal` false.
        QCOMPARE(MessageBox::showNonModal(nullptr, r), nullptr);
        QCOMPARE(MessageBox::answered().size(), 1);
        QVERIFY(!MessageBox::answered().first().modal);

        // After the reset there is no handler, so a real box is made and shown.
        MessageBox::resetSeam();
        QMessageBox *box = MessageBox::showNonModal(nullptr, r);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("hodnota"));
        QPointer<QMessageBox> guard(box);
        box->close();
        // The box deletes itself once closed, so the `QPointer` turns null. `QTRY_VERIFY` spins
        // the event loop to let that deferred deletion run.
        QTRY_VERIFY(!guard); // it deletes itself
    }

    void anOpenModalBoxCanBeClosedByItsOwner()
    {
        QWidget owner;
        owner.show();
        MessageBox::Button answer = MessageBox::NoButton;
        // The zero timer fires only once `question` is running its own event loop. So
        // `rejectBoxesOf` finds the open box whose parent is `owner` and rejects it.
        QTimer::singleShot(0, &owner, [&] { MessageBox::rejectBoxesOf(&owner); });
        answer = MessageBox::question(&owner, QStringLiteral("Trasovka"), QStringLiteral("?"),
                                      MessageBox::Ok | MessageBox::Cancel, MessageBox::Ok);
        // A rejected box reports Cancel, even though Ok was its default.
        QCOMPARE(answer, MessageBox::Cancel);
    }

    // A name with no suffix gets the given suffix: "/tmp/snimek" with "bmp" gives
    // "/tmp/snimek.bmp". A name with any suffix keeps it, and an empty name (a cancelled chooser)
    // stays empty.
    void fileDialogsTakeTheNextName_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name as given") << "/tmp/snimek.bmp" << "bmp" << "/tmp/snimek.bmp";
        QTest::newRow("suffix added") << "/tmp/snimek" << "bmp" << "/tmp/snimek.bmp";
        QTest::newRow("other suffix kept") << "/tmp/snimek.png" << "bmp" << "/tmp/snimek.png";
        QTest::newRow("cancelled") << "" << "bmp" << "";
    }
    void fileDialogsTakeTheNextName()
    {
        QFETCH(QString, given);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        // The next chooser of any kind takes this name instead of being shown.
        FileDialog::setNextFileName(given);
        QCOMPARE(FileDialog::getSaveFileName(nullptr, QStringLiteral("Uložit snímek"), QStringLiteral("/tmp/a.bmp"),
                                             QStringLiteral("Bitmapy (*.bmp)"), suffix),
                 expected);
        QCOMPARE(FileDialog::answered().size(), 1);
        const FileDialog::Request &r = FileDialog::answered().first();
        QCOMPARE(r.kind, FileDialog::Save);
        QCOMPARE(r.caption, QStringLiteral("Uložit snímek"));
        // The third argument is recorded as `folder`, even though here it names a file.
        QCOMPARE(r.folder, QStringLiteral("/tmp/a.bmp"));
        QCOMPARE(r.filter, QStringLiteral("Bitmapy (*.bmp)"));
    }

    void fileDialogsOfEveryKind()
    {
        // Queued names are taken in call order whatever the chooser kind. The list goes to
        // `getOpenFileNames`, then "/c" and "/d" each go to the next single-name call.
        FileDialog::setNextFileNames({QStringLiteral("/a"), QStringLiteral("/b")});
        FileDialog::setNextFileName(QStringLiteral("/c"));
        FileDialog::setNextFileName(QStringLiteral("/d"));
        QCOMPARE(FileDialog::getOpenFileNames(nullptr, QStringLiteral("x"), QString()),
                 (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
        QCOMPARE(FileDialog::getOpenFileName(nullptr, QStringLiteral("y"), QString()), QStringLiteral("/c"));
        QCOMPARE(FileDialog::getExistingDirectory(nullptr, QStringLiteral("z"), QString()), QStringLiteral("/d"));
        // Each call adds one request recording its kind: `OpenMany`, `Open` and `Folder` here, in
        // call order.
        QCOMPARE(FileDialog::answered().size(), 3);
        QCOMPARE(FileDialog::answered().at(0).kind, FileDialog::OpenMany);
        QCOMPARE(FileDialog::answered().at(1).kind, FileDialog::Open);
        QCOMPARE(FileDialog::answered().at(2).kind, FileDialog::Folder);
    }

    void printPreviewPrintsToTheGivenFile()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("seznam.pdf"));
        // The next `exec` prints straight into this file through the paint callback, without
        // showing a preview.
        PrintPreview::setNextPrintToFile(pdf);
        QPrinter printer;
        int paints = 0;
        const bool printed = PrintPreview::exec(&printer, nullptr, [&](QPrinter *p) {
            ++paints;
            QPainter painter(p);
            painter.drawText(100, 100, QStringLiteral("Trasovka"));
        });
        QVERIFY(printed);
        // The callback ran exactly once for one print.
        QCOMPARE(paints, 1);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, so the printout went to the named file as PDF.
        QVERIFY(file.read(5).startsWith("%PDF-"));

        // A queued cancel makes `exec` return false without calling the paint callback, so
        // `paints` stays at 1.
        PrintPreview::setNextCancel();
        QVERIFY(!PrintPreview::exec(&printer, nullptr, [&](QPrinter *) { ++paints; }));
        QCOMPARE(paints, 1);
        // Both `exec` calls count, the printed one and the cancelled one.
        QCOMPARE(PrintPreview::answeredCount(), 2);
    }

    void desktopOpenGoesToTheOpener()
    {
        QList<QUrl> opened;
        // The opener stands in for the desktop. Returning true reports that every URL handed to it
        // was opened.
        setDesktopOpener([&](const QUrl &url) {
            opened.append(url);
            return true;
        });
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("dokl.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // `ShellOpen` hands an existing local path to the opener as a file URL.
        QVERIFY(ShellOpen(file));
        // A path that does not exist makes `ShellOpen` return false and never reaches the opener.
        // That is why `opened` ends up with only two URLs.
        QVERIFY(!ShellOpen(dir.filePath(QStringLiteral("missing.pdf"))));
        // `OpenInDesktop` hands the URL to the opener exactly as given.
        QVERIFY(OpenInDesktop(QUrl(QStringLiteral("https://www.openstreetmap.org/copyright"))));
        QCOMPARE(opened, (QList<QUrl>{QUrl::fromLocalFile(file), QUrl(QStringLiteral("https://www.openstreetmap.org/copyright"))}));
    }
};

QTEST_MAIN(TestPrompts)
#include "tst_prompts.moc"
