#pragma once
// The questions of the printing commands ("náhled, tisk, uložení", "trasový
// list…"), each by its text or the text's start, with the answer of a
// dispatcher who only looks at the list. Both desks answer from here; a test
// answers otherwise by name. A new question in these commands is a line here.

#include "app/ui/MessageBoxes.h"

namespace trasovka::test {

struct PrintQuestion {
    const char *text; // UTF-8
    MessageBox::Button answer;
};

inline constexpr PrintQuestion kPrintQuestions[] = {
    {"Tisk caroveho kodu jako davku", MessageBox::No}, // a barcode for each document
    {"Vytisknout také trasový list?", MessageBox::No},
    {"Uložit seznam?", MessageBox::No},
};

} // namespace trasovka::test
