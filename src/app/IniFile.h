#pragma once
// A plain Windows-style INI file: [Section] lines and key=value lines.
//
// Values are taken exactly as written between the "=" and the line end (blanks
// around them trimmed, as Windows does); commas, quotes, backslashes and further
// "=" signs mean nothing special. That matters for passwords in the enterprise
// settings file, which generic readers (QSettings among them) would mangle.

#include <QList>
#include <QString>
#include <optional>

namespace trasovka {

class IniFile {
public:
    // Reads the file if it exists; a missing or unreadable file reads as empty.
    // Files written by Windows programs are in Windows-1250; UTF-8 (with or
    // without a byte-order mark) is recognised too.
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }
    bool existed() const { return m_existed; }

    // Section and key names compare without regard to case, as on Windows.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &fallback) const;
    // A value that is not a whole number gives the fallback.
    int readInteger(const QString &section, const QString &key, int fallback) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    // Writes the whole file in UTF-8; returns false with the reason when it cannot.
    bool save(QString *error = nullptr) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_path;
    bool m_existed = false;
    QList<Section> m_sections;
};

} // namespace trasovka
