/*
 * Makes the main window first, because the other windows are built from its variety list,
 * connection, overview and distances. It then hands the text viewer, the variety dialog and the
 * selection windows back to it.
 */
#include "shell/ProgramWindows.h"

#include "browser/ui/SimpleTextViewerFrm.h"
#include "data/ui/Fhledat.h"
#include "selection/ui/Form2.h"
#include "selection/ui/Prehld.h"

namespace trasovka {

ProgramWindows::ProgramWindows(QWebEngineProfile *profile, const StartupPaths &paths, bool designer)
{
    m_main = std::make_unique<TRuzaZeduzovFrm>(profile, paths);
    m_main->setDesignerMode(designer);
    m_textViewer = std::make_unique<TSimpleTextViewerFrm>();
    m_main->setTextViewer(m_textViewer.get());
    m_form2 = std::make_unique<TForm2>();
    m_fhledat = std::make_unique<TFhledat>(m_main->varietyList());
    m_prehld = std::make_unique<Tprehld>(m_main->connection(), m_main->overview(), m_main->distances());
    m_main->setVarietyDialog(m_fhledat.get());
    m_main->attachSelectionWindows(m_form2.get(), m_prehld.get());
}

// The main window goes last because the other windows were built from its connection, overview and
// distances.
ProgramWindows::~ProgramWindows()
{
    m_prehld.reset();
    m_fhledat.reset();
    m_form2.reset();
    m_textViewer.reset();
    m_main.reset();
}

} // namespace trasovka
