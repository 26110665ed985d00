/*
 * Builds the main window first and the other four windows after it, because the variety dialog and
 * the overview window take the main window's list, connection and overview, and the main window
 * then holds pointers to them.
 */
#include "app/ui/ProgramWindows.h"

#include "browser/ui/SimpleTextViewerFrm.h"
#include "data/ui/Fhledat.h"
#include "selection/ui/Form2.h"
#include "selection/ui/Prehld.h"

namespace trasovka {

ProgramWindows::ProgramWindows(QWebEngineProfile *profile, const StartupPaths &paths, bool designer)
{
    RuzaZeduzovFrm = std::make_unique<TRuzaZeduzovFrm>(profile, paths);
    RuzaZeduzovFrm->setDesignerMode(designer);
    SimpleTextViewerFrm = std::make_unique<TSimpleTextViewerFrm>();
    RuzaZeduzovFrm->setTextViewer(SimpleTextViewerFrm.get());
    Form2 = std::make_unique<TForm2>();
    Fhledat = std::make_unique<TFhledat>(RuzaZeduzovFrm->varietyList());
    prehld = std::make_unique<Tprehld>(RuzaZeduzovFrm->connection(), RuzaZeduzovFrm->overview());
    RuzaZeduzovFrm->setVarietyDialog(Fhledat.get());
    RuzaZeduzovFrm->attachSelectionWindows(Form2.get(), prehld.get());
}

// The resets run in the reverse order of construction, so the windows built on the main window go
// first and the main window goes last.
ProgramWindows::~ProgramWindows()
{
    prehld.reset();
    Fhledat.reset();
    Form2.reset();
    SimpleTextViewerFrm.reset();
    RuzaZeduzovFrm.reset();
}

} // namespace trasovka
