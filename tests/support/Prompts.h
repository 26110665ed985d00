#pragma once
// Answers the program's prompts through their seams for the life of the
// object: every message box is answered with its default button unless an
// answer was queued (MessageBox::setNextAnswer), and recorded with its caption
// and text; addresses handed to the desktop are recorded instead of opened.
// No window is shown and nothing polls for one. All seams are reset at the end.

#include "app/ui/MessageBoxes.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace trasovka::test {

class Prompts {
public:
    Prompts();
    ~Prompts();
    Prompts(const Prompts &) = delete;
    Prompts &operator=(const Prompts &) = delete;

    QStringList texts() const;
    QStringList captions() const;
    // Boxes answered so far.
    int count() const { return int(MessageBox::answered().size()); }
    void clear();

    // Addresses that would have gone to the desktop's programs.
    QList<QUrl> opened;
};

} // namespace trasovka::test
