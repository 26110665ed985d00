#pragma once
// The five windows of the program, made in their fixed order and connected:
// the main window, the text viewer, the document choice dialog, the variety
// search dialog and the overview window. They live for the whole run and go
// in the reverse order.

#include "shell/RuzaZeduzovFrm.h"

#include <memory>

class QWebEngineProfile;

namespace trasovka {

class TFhledat;
class TForm2;
class Tprehld;
class TSimpleTextViewerFrm;

class ProgramWindows {
public:
    // designer: the program was started with an argument (the printout opens
    // the report designer instead of the preview).
    explicit ProgramWindows(QWebEngineProfile *profile, const StartupPaths &paths = StartupPaths::defaults(),
                            bool designer = false);
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows &) = delete;
    ProgramWindows &operator=(const ProgramWindows &) = delete;

    // The windows by the names the program has always given them.
    TRuzaZeduzovFrm *RuzaZeduzovFrm() const { return m_main.get(); }
    TSimpleTextViewerFrm *SimpleTextViewerFrm() const { return m_textViewer.get(); }
    TForm2 *Form2() const { return m_form2.get(); }
    TFhledat *Fhledat() const { return m_fhledat.get(); }
    Tprehld *prehld() const { return m_prehld.get(); }

private:
    std::unique_ptr<TRuzaZeduzovFrm> m_main;
    std::unique_ptr<TSimpleTextViewerFrm> m_textViewer;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TFhledat> m_fhledat;
    std::unique_ptr<Tprehld> m_prehld;
};

} // namespace trasovka
