#include "browser/ui/SimpleTextViewerFrm.h"

#include "app/ui/AppIcon.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace trasovka {

TSimpleTextViewerFrm::TSimpleTextViewerFrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SimpleTextViewerFrm"));
    setWindowTitle(QStringLiteral("Trasovka"));
    setWindowIcon(applicationIcon());
    resize(700, 500);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
}

} // namespace trasovka
