#include "app/ui/StatusPanels.h"

#include <QLabel>
#include <QTextDocument>

namespace trasovka {

StatusPanels::StatusPanels(const QList<int> &widths, QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    for (int i = 0; i < widths.size(); ++i) {
        auto *panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        panel->setMaximumWidth(i + 1 == widths.size() ? QWIDGETSIZE_MAX : widths[i]);
        panel->setTextFormat(Qt::PlainText); // page titles and URLs are shown as they are
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        addWidget(panel, i + 1 == widths.size() ? 1 : 0);
        m_panels.append(panel);
    }
}

QString StatusPanels::panelText(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void StatusPanels::setPanelText(int index, const QString &text)
{
    if (index >= 0 && index < m_panels.size()) {
        m_panels[index]->setText(text);
        // A tip that looks like markup would be drawn as markup: page titles
        // and addresses are shown as the characters they are.
        m_panels[index]->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text));
    }
}

} // namespace trasovka
