#pragma once
// The five windows of the program, made in their fixed order and connected:
// the main window, the text viewer, the document choice dialog, the variety
// search dialog and the overview window. They live for the whole run and go
// in the reverse order.

#include "app/ui/RuzaZeduzovFrm.h"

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

    std::unique_ptr<TRuzaZeduzovFrm> RuzaZeduzovFrm;
    std::unique_ptr<TSimpleTextViewerFrm> SimpleTextViewerFrm;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TFhledat> Fhledat;
    std::unique_ptr<Tprehld> prehld;
};

} // namespace trasovka
