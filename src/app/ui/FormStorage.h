#pragma once
// Remembers a window's placement and the values of some of its controls in the
// program's INI file. Controls are found by object name; a value is restored by
// setting the control's property, so its ordinary change signals (and with them
// the window's handlers) run as if the user had set it.

#include <QList>
#include <QString>

class QWidget;

namespace trasovka {

class FormStorage {
public:
    enum class Kind { Text, Checked, ItemIndex };
    struct StoredValue {
        QString key;        // "<control>_<property>"
        QString control;    // object name
        Kind kind;
    };

    FormStorage(QWidget *form, QString iniPath, QString section);

    void setStoredValues(QList<StoredValue> values) { m_values = std::move(values); }
    // The user's own INI: saving writes there, and restoring reads it once
    // it holds the window's values (before that, the program's INI).
    void setUserIni(QString path) { m_userIniPath = std::move(path); }
    const QList<StoredValue> &storedValues() const { return m_values; }

    // Placement first, then the values in their order.
    void restore();
    // Returns false with the reason when the file cannot be written.
    bool save(QString *error = nullptr);
    bool saved() const { return m_saved; }
    // Whether save() ran, successfully or not: the window saves once at closing
    // and must not report the same failure again when it is destroyed.
    bool saveAttempted() const { return m_saveAttempted; }

private:
    QWidget *m_form;
    QString m_iniPath;
    QString m_userIniPath;
    QString m_section;
    QList<StoredValue> m_values;
    bool m_saved = false;
    bool m_saveAttempted = false;
};

} // namespace trasovka
