/*
 * Restores a window's placement, its maximized state and the values of chosen controls from one
 * INI section, and writes them back there. Reading prefers the user's own file when it holds the
 * section's State; writing goes to the user's file whenever one is set, and otherwise to the
 * program's file. Each stored value names a control, found by its object name, and one of three
 * kinds: text, checked state or item index. A missing key or control leaves that control as it is.
 */
#include "app/ui/FormStorage.h"

#include "app/IniFile.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace trasovka {

namespace {
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
} // namespace

FormStorage::FormStorage(QWidget *form, QString iniPath, QString section)
    : m_form(form), m_iniPath(std::move(iniPath)), m_section(std::move(section))
{
}

void FormStorage::restore()
{
    IniFile ini(m_iniPath);
    if (!m_userIniPath.isEmpty()) {
        IniFile own(m_userIniPath);
        // The user's file is read instead only when it exists and already holds this section's
        // State, that is, when this window was saved there.
        if (own.existed() && own.value(m_section, QStringLiteral("State")))
            ini = std::move(own);
    }
    if (!ini.existed())
        return; // every control keeps its state from the window definition

    // INT_MIN marks a missing position and 0 a missing size; the placement is applied only when
    // all four values are present.
    const int left = ini.readInteger(m_section, QStringLiteral("Left"), INT_MIN);
    const int top = ini.readInteger(m_section, QStringLiteral("Top"), INT_MIN);
    const int width = ini.readInteger(m_section, QStringLiteral("Width"), 0);
    const int height = ini.readInteger(m_section, QStringLiteral("Height"), 0);
    if (left != INT_MIN && top != INT_MIN && width > 0 && height > 0) {
        QRect rect(left, top, width, height);
        // A placement from a screen that is gone must not put the window out of reach.
        const QScreen *screen = m_form->screen();
        // Example: a window saved at 3000,100 when only a 1920-wide screen remains meets no screen
        // area, so it is moved to the top left of the form's screen.
        if (screen && !screen->availableVirtualGeometry().intersects(rect))
            rect.moveTopLeft(screen->availableGeometry().topLeft());
        m_form->setGeometry(rect);
    }
    const QString state = ini.readString(m_section, QStringLiteral("State"), QString());
    // Any other State text, or none at all, leaves the window state as the form defines it.
    if (state == QLatin1String("Maximized"))
        m_form->setWindowState(m_form->windowState() | Qt::WindowMaximized);
    else if (state == QLatin1String("Normal"))
        m_form->setWindowState(m_form->windowState() & ~Qt::WindowMaximized);

    for (const StoredValue &v : std::as_const(m_values)) {
        const auto stored = ini.value(m_section, v.key);
        QObject *control = m_form->findChild<QObject *>(v.control);
        if (!stored || !control)
            continue;
        switch (v.kind) {
        case Kind::Text:
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->setText(*stored);
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
                memo->setPlainText(*stored);
            else
                control->setProperty("text", *stored);
            break;
        case Kind::Checked: {
            // Only "True", in any case, counts as checked; any other text means unchecked.
            const bool checked = stored->compare(kTrue, Qt::CaseInsensitive) == 0;
            auto *button = qobject_cast<QAbstractButton *>(control);
            if (!button)
                break;
            // Unchecking one radio button of a group is done by checking another.
            if (qobject_cast<QRadioButton *>(button) && !checked)
                break;
            button->setChecked(checked);
            break;
        }
        case Kind::ItemIndex: {
            bool ok = false;
            const int index = stored->toInt(&ok);
            // A stored value that is not a whole number is ignored.
            if (ok)
                control->setProperty("itemIndex", index);
            break;
        }
        }
    }
}

bool FormStorage::save(QString *error)
{
    IniFile ini(m_userIniPath.isEmpty() ? m_iniPath : m_userIniPath);
    const bool maximized = m_form->windowState() & Qt::WindowMaximized;
    // A maximized window stores the size it returns to, not the screen-filling one.
    const QRect normal = maximized ? m_form->normalGeometry() : m_form->geometry();
    if (normal.isValid()) {
        ini.setValue(m_section, QStringLiteral("Left"), QString::number(normal.left()));
        ini.setValue(m_section, QStringLiteral("Top"), QString::number(normal.top()));
        ini.setValue(m_section, QStringLiteral("Width"), QString::number(normal.width()));
        ini.setValue(m_section, QStringLiteral("Height"), QString::number(normal.height()));
    }
    ini.setValue(m_section, QStringLiteral("State"), maximized ? QStringLiteral("Maximized") : QStringLiteral("Normal"));

    for (const StoredValue &v : std::as_const(m_values)) {
        QObject *control = m_form->findChild<QObject *>(v.control);
        if (!control)
            continue;
        QString value;
        switch (v.kind) {
        case Kind::Text:
            if (auto *edit = qobject_cast<QLineEdit *>(control))
                value = edit->text();
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
                value = memo->toPlainText();
            else
                value = control->property("text").toString();
            break;
        case Kind::Checked:
            // Read through the property, so a control that has no "checked" property is stored as
            // False.
            value = control->property("checked").toBool() ? kTrue : kFalse;
            break;
        case Kind::ItemIndex:
            // A control that has no itemIndex property is stored as 0.
            value = QString::number(control->property("itemIndex").toInt());
            break;
        }
        ini.setValue(m_section, v.key, value);
    }
    // Records that a save was tried, separately from whether the file was written.
    m_saveAttempted = true;
    m_saved = ini.save(error);
    return m_saved;
}

} // namespace trasovka
