/*
 * Builds a modal certificate chooser: the constructor lays out a single-selection list above
 * Select and Cancel buttons and connects their signals. Each time the program shows the dialog, it
 * is centred and the list is refilled from the lines given through setCertificates, with Select
 * disabled until a line is selected. Select stores the index of the selected line in FSelected and
 * accepts, while Cancel stores -1 and rejects, so callers read selected() after exec returns.
 */
#include "browser/ui/SelectCertForm.h"

#include "app/ui/AppIcon.h"
#include "app/ui/WindowPlacement.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace trasovka {

TSelectCertForm::TSelectCertForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("SelectCertForm"));
    setWindowTitle(QStringLiteral("Select a certificate"));
    setWindowIcon(applicationIcon());
    resize(500, 300);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    CertificatesLb = new QListWidget(this);
    CertificatesLb->setObjectName(QStringLiteral("CertificatesLb"));
    CertificatesLb->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(CertificatesLb, 1);

    ButtonPnl = new QWidget(this);
    ButtonPnl->setObjectName(QStringLiteral("ButtonPnl"));
    auto *buttons = new QHBoxLayout(ButtonPnl);
    buttons->setContentsMargins(0, 0, 0, 0);
    SelectBtn = new QPushButton(QStringLiteral("Select"), ButtonPnl);
    SelectBtn->setObjectName(QStringLiteral("SelectBtn"));
    // Select starts disabled; CertificatesLbClick enables it once the list has a selection.
    SelectBtn->setEnabled(false);
    // Enter takes the chosen line, and does nothing while none is chosen.
    SelectBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), ButtonPnl);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Without this, Cancel would become the default button while it has focus, and Enter would
    // cancel instead of selecting.
    CancelBtn->setAutoDefault(false);
    buttons->addWidget(SelectBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    layout->addWidget(ButtonPnl);

    connect(CertificatesLb, &QListWidget::itemSelectionChanged, this, &TSelectCertForm::CertificatesLbClick);
    connect(SelectBtn, &QPushButton::clicked, this, &TSelectCertForm::SelectBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TSelectCertForm::CancelBtnClick);
}

void TSelectCertForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window coming back from the task bar keeps its place and its list.
    if (event->spontaneous())
        return;
    // Centring and refilling happen only for shows the program asks for, such as exec.
    centreOnScreen(this);
    FormShow();
}

void TSelectCertForm::FormShow()
{
    // Clearing first keeps lines from an earlier showing from being doubled, and Select is
    // disabled again because the refilled list has no selection.
    CertificatesLb->clear();
    CertificatesLb->addItems(FCertificates);
    SelectBtn->setEnabled(false);
    CertificatesLb->setFocus();
}

// Follows the selection rather than the current row: Ctrl+click takes the
// choice back and leaves the line current.
void TSelectCertForm::CertificatesLbClick()
{
    SelectBtn->setEnabled(!CertificatesLb->selectedItems().isEmpty());
}

void TSelectCertForm::SelectBtnClick()
{
    const QList<QListWidgetItem *> selected = CertificatesLb->selectedItems();
    if (selected.isEmpty())
        return;
    // Single selection leaves at most one item, and its row is the index into the given lines, so
    // picking the third line stores 2.
    FSelected = CertificatesLb->row(selected.first());
    accept();
}

void TSelectCertForm::CancelBtnClick()
{
    // Writing -1 overwrites the index from any earlier pick, so a dialog shown again and cancelled
    // reports none.
    FSelected = -1;
    reject();
}

} // namespace trasovka
