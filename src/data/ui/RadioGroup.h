#pragma once
// A captioned group of mutually exclusive options addressed by item number,
// like the map type box of the header. The stored header values set itemIndex
// by name, so the property is what callers read and write.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace trasovka {

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged USER true)

public:
    explicit RadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    QRadioButton *button(int index) const;

    // -1 when no item is chosen.
    int itemIndex() const;
    // Out-of-range numbers choose nothing.
    void setItemIndex(int index);

signals:
    void itemIndexChanged(int index);

private:
    QStringList m_items;
    QButtonGroup *m_group;
    int m_lastIndex = -1;
};

} // namespace trasovka
