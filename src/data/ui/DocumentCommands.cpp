#include "data/ui/DocumentCommands.h"

#include "app/Database.h"
#include "app/ui/MessageBoxes.h"
#include "data/CentreList.h"
#include "data/DocumentSetBuilder.h"
#include "data/VarietyFilter.h"
#include "data/ui/Fhledat.h"
#include "data/ui/FilterHeader.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace trasovka {

DocumentCommands::DocumentCommands(DbConnection &connection, FilterHeader *header, QObject *parent)
    : QObject(parent), m_connection(connection), m_header(header), m_varietyList(connection)
{
    setObjectName(QStringLiteral("documentCommands"));
    connect(header, &FilterHeader::refreshClicked, this, &DocumentCommands::refreshClicked);
    connect(header, &FilterHeader::varietyFilterToggled, this, &DocumentCommands::suiCheckBox1Click);
}

void DocumentCommands::refreshClicked()
{
    // A box that names no centre, or something that is none, would give an
    // empty or a partial map that looks like a real one: nothing is rebuilt,
    // and the box keeps what was typed.
    const CentreList centres = CentreList::parse(m_header->centres());
    if (!centres.ok()) {
        ShowError(centres.problem, QString::fromLatin1(kCaption));
        return;
    }
    suiButton1Click();
}

void DocumentCommands::suiButton1Click()
{
    emit panelText(3, QStringLiteral("STRPENÍ - GENERACE"));
    QCoreApplication::processEvents();
    RunGuarded([this] { vyberdata(); });
    emit panelText(3, QString());
    QCoreApplication::processEvents();
}

void DocumentCommands::vyberdata()
{
    QCoreApplication::processEvents();
    // A run still locating the previous set must not touch the new one, and a
    // page still due from it would show the old places.
    emit rebuildStarting();

    DocumentFilter filter = m_header->filter(m_varietyCondition);
    // Both kinds of documents get the centres alike, whatever blanks were
    // typed around them; a box that cannot be read (at the start) goes as it is.
    if (const CentreList centres = CentreList::parse(filter.centres); centres.ok())
        filter.centres = centres.joined();
    if (m_chosen)
        filter.keptIds = m_chosen();
    const PlacesToLocate places = DocumentSetBuilder(m_connection).build(filter);
    // A set built on a session opened after a lost connection is whole again.
    m_connection.markSessionTablesBuilt();
    if (!places.isEmpty())
        emit placesToLocate(places);
    else
        emit mapDue();
}

bool DocumentCommands::UdelejFiltr()
{
    if (m_header->centres().isEmpty()) {
        ShowError(QStringLiteral("Nejsou vyplněná střediska!"), QString::fromLatin1(kCaption));
        return false;
    }
    return m_varietyList.build(m_header->filter(m_varietyCondition));
}

void DocumentCommands::suiCheckBox1Click()
{
    if (!m_header->varietyFilterOn()) {
        m_varietyList.close();
        m_varietyCondition.clear();
        m_header->showVariety(QString());
        return;
    }

    m_varietyList.close();
    RunGuarded([this] { UdelejFiltr(); });
    QString display;
    bool taken = false;
    if (m_dialog) {
        m_dialog->setTag(1);
        taken = m_dialog->exec() == QDialog::Accepted;
    }
    // A pick from an empty list (no centres, or none of their lines) is no
    // pick: the filter stays off so that the next refresh is not broken.
    const std::optional<Variety> picked = taken ? m_varietyList.current() : std::nullopt;
    if (picked) {
        RunGuarded([&] {
            const auto condition = VarietyFilter::conditionFor(picked->druh, picked->odruda, picked->gener, m_connection);
            if (condition) {
                m_varietyCondition = *condition;
                display = picked->nodruda;
            } else {
                m_varietyCondition.clear();
                ShowError(QStringLiteral("Odrůdu \"%1\" nelze použít jako filtr: druh a odrůda nemají číselný kód.")
                              .arg(picked->nodruda),
                          QString::fromLatin1(kCaption));
            }
        });
    } else {
        m_varietyCondition.clear();
    }
    m_varietyList.close();
    if (m_varietyCondition.isEmpty()) {
        display.clear();
        m_header->setVarietyFilterOn(false);
    }
    m_header->showVariety(display);
}

} // namespace trasovka
