#pragma once
// A dispatcher's desk without the map: the filter header, the document set,
// the choice dialog, the overview with its window and the printout, made and
// wired as the main window makes and wires them, on a connection of its own.
// For the program's statements under other servers' settings, and for several
// dispatchers at once. Prompts are answered through the seams (test::Prompts).

#include "app/Database.h"
#include "data/ui/DocumentCommands.h"
#include "data/ui/FilterHeader.h"
#include "output/ui/ListPrintout.h"
#include "selection/Overview.h"
#include "selection/ui/Form2.h"
#include "selection/ui/MarkerSelection.h"
#include "selection/ui/Prehld.h"
#include "support/Parts.h"
#include "web/DistanceService.h"

#include <QStringList>

#include <memory>

namespace trasovka::test {

class Desk {
public:
    // The connection sets its session up as the program's does.
    explicit Desk(const DbParams &params);
    ~Desk();

    DbConnection connection;
    // No service is asked: the desk's tours are not measured.
    DistanceService distances{ServiceSettings{}, &connection};
    FilterHeader header;
    std::unique_ptr<DocumentCommands> documents;
    Overview overview;
    TForm2 form2;
    std::unique_ptr<Tprehld> prehld;
    std::unique_ptr<MarkerSelection> selection;
    std::unique_ptr<ListPrintout> printout;

    // "aktualizovat" for these centres and kind. Throws DbError.
    void refresh(const QString &centres, bool orders = true);
    // A click on the marker of each document, one document a place.
    void choose(const QStringList &ids);
    // "náhled, tisk, uložení" answered: its questions as kPrintQuestions
    // answers them (PrintQuestions.h), the preview closed, "Uložit seznam?"
    // with save. Returns whether the list was saved;
    // what the command said besides its two questions is in said.
    bool printAndSave();
    QStringList said;
};

} // namespace trasovka::test
