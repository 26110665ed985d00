/*
 * Installs answering seams for message boxes and the desktop opener on construction. On
 * destruction it resets those seams and several other dialog seams, so each test starts and ends
 * with none of them set. texts() and captions() read the boxes that MessageBox has recorded, and
 * clear() empties that record together with opened.
 */
#include "support/Prompts.h"

#include "app/DesktopDocument.h"
#include "app/TextHelpers.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/InputQuery.h"
#include "app/ui/ModalDialogs.h"
#include "app/ui/PrintDialogs.h"
#include "app/ui/PrintPreview.h"
#include "app/ui/ProgramEnd.h"

namespace trasovka::test {

Prompts::Prompts()
{
    ProgramEnd::reset();
    MessageBox::resetSeam();
    // The handler picks each box's own default button.
    MessageBox::setHandler([](const MessageBox::Request &request) { return request.defaultButton; });
    setDesktopOpener([this](const QUrl &url) {
        opened.append(url);
        return true;
    });
}

Prompts::~Prompts()
{
    MessageBox::resetSeam();
    FileDialog::resetSeam();
    InputQuery::resetSeam();
    ModalDialogs::resetSeam();
    PrintPreview::resetSeam();
    PrintDialog::resetSeam();
    PageSetupDialog::resetSeam();
    setDesktopOpener({});
    DesktopDocument::setLauncher({});
    ProgramEnd::reset();
}

QStringList Prompts::texts() const
{
    QStringList list;
    for (const auto &r : MessageBox::answered())
        list.append(r.text);
    return list;
}

QStringList Prompts::captions() const
{
    QStringList list;
    for (const auto &r : MessageBox::answered())
        list.append(r.caption);
    return list;
}

void Prompts::clear()
{
    MessageBox::clearAnswered();
    opened.clear();
}

} // namespace trasovka::test
