// Qt's own texts and the standard buttons in Czech, whatever the machine's
// locale: the program's message boxes, Qt's file and print dialogs, and
// numbers and dates written the Czech way.

#include "app/ui/CzechTexts.h"
#include "app/ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <memory>

using namespace trasovka;

namespace {

// The texts are sorted so a test can compare them with a fixed list whatever order the dialog made
// its buttons in. Mnemonic ampersands are dropped and buttons without text are skipped.
QStringList buttonTexts(QWidget *dialog)
{
    QStringList texts;
    for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (!button->text().isEmpty())
            texts << button->text().remove(u'&');
    texts.sort();
    return texts;
}

// Left unsorted, since callers only ask whether a label is present.
QStringList labelTexts(QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text().remove(u'&');
    return texts;
}

} // namespace

class TestCzechTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // An English machine: the texts must not depend on it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // installCzechTexts must report success, or every later check would be testing
        // untranslated texts.
        QVERIFY(installCzechTexts(QCoreApplication::instance()));
        MessageBox::resetSeam();
    }

    void messageBoxButtons_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("yes, no, cancel") << int(MessageBox::Yes | MessageBox::No | MessageBox::Cancel)
                                         << QStringList{"Ano", "Ne", "Storno"};
        QTest::newRow("ok") << int(MessageBox::Ok) << QStringList{"OK"};
        QTest::newRow("ok, cancel") << int(MessageBox::Ok | MessageBox::Cancel) << QStringList{"OK", "Storno"};
    }

    void messageBoxButtons()
    {
        QFETCH(int, buttons);
        QFETCH(QStringList, texts);
        // showNonModal returns at once and leaves the box open for inspection.
        QMessageBox *box = MessageBox::showNonModal(
            nullptr, {MessageBox::Question, QStringLiteral("Trasovka"), QStringLiteral("Uložit?"), buttons, MessageBox::Ok, false});
        QVERIFY(box);
        std::unique_ptr<QMessageBox> owned(box);
        // The unique_ptr owns the box, so delete-on-close is turned off and nothing else deletes
        // it.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        // The expected lists are written in sorted order to match buttonTexts.
        QCOMPARE(buttonTexts(box), texts);
    }

    // Dispatchers answer the boxes from the keyboard: Alt and the underlined
    // letter, Escape for Storno, Enter for the box's default.
    void questionsAnsweredFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("answer");
        QTest::newRow("Alt+A") << int(Qt::Key_A) << int(Qt::AltModifier) << int(MessageBox::Yes);
        QTest::newRow("Alt+N") << int(Qt::Key_N) << int(Qt::AltModifier) << int(MessageBox::No);
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << int(MessageBox::Cancel);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << int(MessageBox::Yes);
    }

    void questionsAnsweredFromTheKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, answer);
        QStringList shown;
        bool ignored = false;
        // The zero timer fires inside question's own event loop, once the box is shown, so
        // activeModalWidget finds it.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (const QAbstractButton *button : box->buttons())
                shown << button->text();
            // The keyboard letters belong to the window that has the focus.
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            // A key the box ignored must not leave the test waiting for ever.
            QTimer::singleShot(2000, box, [box, &ignored] {
                ignored = true;
                // done(-1) closes the box without any button, so a key the box ignores fails the
                // test on ignored instead of hanging it.
                box->done(-1);
            });
        });
        const MessageBox::Button pressed = MessageBox::question(
            nullptr, QStringLiteral("Trasovka"), QStringLiteral("Uložit seznam?"),
            MessageBox::Yes | MessageBox::No | MessageBox::Cancel, MessageBox::Yes);
        shown.sort();
        // Ano and Ne carry an ampersand for their Alt letter; Storno has none and is reached with
        // Escape.
        QCOMPARE(shown, (QStringList{"&Ano", "&Ne", "Storno"}));
        QVERIFY(!ignored);
        QCOMPARE(int(pressed), answer);
    }

    // Qt's dialogs speak Czech through its translations.
    void qtDialogs()
    {
        QFileDialog files(nullptr, QStringLiteral("Uložit"));
        // Qt's own dialog is used, since a native one has no child widgets to search.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList fileButtons = buttonTexts(&files);
        QVERIFY2(fileButtons.contains(QStringLiteral("Uložit")) && !fileButtons.contains(QStringLiteral("Save")),
                 qPrintable(fileButtons.join(u'|')));
        QVERIFY2(labelTexts(&files).contains(QStringLiteral("Název souboru:")), qPrintable(labelTexts(&files).join(u'|')));

        QPrinter printer;
        QPrintDialog print(&printer);
        // The print dialog is checked the same way, by its buttons only.
        const QStringList printButtons = buttonTexts(&print);
        QVERIFY2(printButtons.contains(QStringLiteral("Tisk")) && !printButtons.contains(QStringLiteral("Print")),
                 qPrintable(printButtons.join(u'|')));
    }

    void numbersAndDates()
    {
        const QLocale locale;
        // A default QLocale gives Czech here, although initTestCase set US English, so after
        // installCzechTexts the default locale is Czech: thousands are grouped with no-break
        // spaces and the decimal sign is a comma.
        QCOMPARE(locale.toString(1234567.5, 'f', 1), QStringLiteral("1\u00a0234\u00a0567,5"));
        // MMMM gives the month name in the form a date uses, "prosince" and not the bare name.
        QCOMPARE(locale.toString(QDate(2026, 12, 13), QStringLiteral("d. MMMM yyyy")), QStringLiteral("13. prosince 2026"));
        // dayName(1) is Monday.
        QCOMPARE(locale.dayName(1), QStringLiteral("pondělí"));
    }
};

int main(int argc, char *argv[])
{
    // The C locale and an English LANG are set before QApplication reads them, so the machine
    // itself is not Czech.
    std::setlocale(LC_ALL, "C");
    qputenv("LANG", "en_US.UTF-8");
    QApplication app(argc, argv);
    TestCzechTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_czechtexts.moc"
