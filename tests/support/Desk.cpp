/*
 * Builds one dispatcher's document, overview, selection and printout objects on its own connection
 * and links them by signals, so that the overview's refresh, print and lock requests reach the
 * documents, printout and header. A test calls refresh to load documents, choose to mark some, and
 * printAndSave to print the list with every prompt answered, in that order.
 */
#include "support/Desk.h"

#include "app/DatabaseSession.h"
#include "app/ui/MessageBoxes.h"
#include "app/ui/ModalDialogs.h"
#include "shell/ProgramTables.h"
#include "support/PrintQuestions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>

namespace trasovka::test {

Desk::Desk(const DbParams &params) : connection(params)
{
    // Set before any object below is built, so none of them runs a statement before the session
    // setup is in place.
    connection.setSessionSetup(DatabaseSession::setup(programTables()));
    documents = std::make_unique<DocumentCommands>(connection, &header);
    prehld = std::make_unique<Tprehld>(connection, overview, distances);
    selection = std::make_unique<MarkerSelection>(connection, overview);
    selection->setWindows(&form2, prehld.get());
    printout = std::make_unique<ListPrintout>(connection, overview);
    ListPrintout::Context print;
    // Both lambdas read the header only when printing asks, so they see what the last refresh put
    // there.
    print.orders = [this] { return part<QRadioButton>(&header, "suiRadioButton1")->isChecked(); };
    print.centres = [this] { return part<QLineEdit>(&header, "suiEdit1")->text(); };
    printout->setContext(print);
    printout->setWindow(prehld.get());
    QObject::connect(prehld.get(), &Tprehld::headerLockChanged, &header, &FilterHeader::setLockedByOverview);
    QObject::connect(prehld.get(), &Tprehld::refreshRequested, documents.get(), &DocumentCommands::suiButton1Click);
    QObject::connect(prehld.get(), &Tprehld::printRequested, printout.get(), &ListPrintout::suiButton2Click);
    QObject::connect(printout.get(), &ListPrintout::listSaved, prehld.get(), &Tprehld::suiButton1Click);
}

Desk::~Desk()
{
    prehld->hide();
}

void Desk::refresh(const QString &centres, bool orders)
{
    part<QLineEdit>(&header, "suiEdit1")->setText(centres);
    (orders ? part<QRadioButton>(&header, "suiRadioButton1") : part<QRadioButton>(&header, "suiRadioButton2"))->setChecked(true);
    documents->vyberdata();
}

void Desk::choose(const QStringList &ids)
{
    // Each id gets the 'A' prefix that the page's marker writes when it becomes chosen; an empty
    // list chooses nothing.
    for (const QString &id : ids)
        selection->ukaz(QStringLiteral("A") + id);
}

bool Desk::printAndSave()
{
    QSignalSpy saved(printout.get(), &ListPrintout::listSaved);
    // The printing's questions answered by their texts, the list saved,
    // whatever else the command says on its way (which is recorded as every
    // box is).
    said.clear();
    MessageBox::setHandler([this](const MessageBox::Request &box) {
        // Checked before the kPrintQuestions loop, whose entry for the same text would answer No.
        if (box.text == QStringLiteral("Uložit seznam?"))
            return MessageBox::Yes;
        for (const PrintQuestion &question : kPrintQuestions)
            if (box.text.startsWith(QString::fromUtf8(question.text)))
                return question.answer;
        said.append(box.text);
        return box.defaultButton;
    });
    ModalDialogs::setNextAnswer(QStringLiteral("ReportPreview"), [](QDialog *) { return 0; });
    printout->suiButton2Click();
    // Every box then takes its default button again, so the handler that captures this desk is
    // dropped.
    MessageBox::setHandler([](const MessageBox::Request &box) { return box.defaultButton; });
    // A command refused before its preview leaves the preview's answer unused.
    ModalDialogs::resetSeam();
    // Saved means listSaved was emitted at least once during the command.
    return !saved.isEmpty();
}

} // namespace trasovka::test
