/*
 * Builds a fixed-size, read-only viewer whose only content is the public Memo1 text box, which
 * fills the whole window with no margins; callers put the text into Memo1 themselves. The window
 * is centred each time the program shows it, while a show coming from the window system leaves it
 * where it is.
 */
#include "browser/ui/SimpleTextViewerFrm.h"

#include "app/ui/AppIcon.h"
#include "app/ui/WindowPlacement.h"

#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace trasovka {

TSimpleTextViewerFrm::TSimpleTextViewerFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SimpleTextViewerFrm"));
    setWindowTitle(QStringLiteral("Simple text viewer"));
    setWindowIcon(applicationIcon());
    setFixedSize(694, 572);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Header lines are read as they came, one to a line.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
}

void TSimpleTextViewerFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, such as restoring from the task bar, keeps the position the user left
    // the window at.
    if (event->spontaneous())
        return;
    centreOnScreen(this);
}

} // namespace trasovka
