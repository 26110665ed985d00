/*
 * Turns a list of captions into radio buttons whose button-group ids are their positions, so the
 * group's checkedId is the item number. A choice by the user or by setItemIndex is announced once
 * through itemIndexChanged, and a number with no button clears the choice and announces -1.
 */
#include "data/ui/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace trasovka {

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent), m_items(items), m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_group->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch();
    // Only the newly chosen button reports, so a change is announced once.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled also reports the button being unchecked; m_lastIndex drops repeats of the
        // current item.
        if (checked && id != m_lastIndex) {
            m_lastIndex = id;
            emit itemIndexChanged(id);
        }
    });
}

QRadioButton *RadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_group->button(index));
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // Choosing the current item, or -1 while none is chosen, does nothing.
    if (index == itemIndex())
        return;
    if (QAbstractButton *chosen = m_group->button(index)) {
        chosen->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last button.
    m_group->setExclusive(false);
    if (QAbstractButton *current = m_group->checkedButton())
        current->setChecked(false);
    m_group->setExclusive(true);
    // Reset so that choosing any item afterwards is announced again.
    m_lastIndex = -1;
    emit itemIndexChanged(-1);
}

} // namespace trasovka
