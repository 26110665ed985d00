#pragma once
// A plain Windows-style INI file: [Section] lines and key=value lines.
//
// Values are read the way the enterprise system's own Windows reader reads them:
// blanks around them are trimmed, and a value that both starts and ends with the
// same quote character (" or ') loses that one outer pair, so "" reads as empty.
// Nothing else is special: commas, further quotes, backslashes, ';', '#' and
// further "=" signs inside a value stay. That matters for passwords in the
// enterprise settings file, which generic readers (QSettings among them) would
// mangle.
//
// The file is kept as the lines it was read as, so that saving changes only the
// values set through setValue: comments, blank lines, keys and sections nobody
// asked for, and whatever stands before the first section stay where they were,
// byte for byte, with the file's own line endings and encoding.

#include <QList>
#include <QString>
#include <optional>

namespace trasovka {

class IniFile {
public:
    // Reads the file if it exists; a missing or unreadable file reads as empty.
    // Files written by Windows programs are in Windows-1250; UTF-8 (with or
    // without a byte-order mark) and UTF-16 with a byte-order mark are
    // recognised too.
    explicit IniFile(const QString &path);

    const QString &path() const { return m_path; }
    bool existed() const { return m_existed; }

    // Section and key names compare without regard to case, as on Windows. A
    // section written twice counts as one; the first occurrence of a key wins.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &fallback) const;
    // A value that is not a whole number gives the fallback.
    int readInteger(const QString &section, const QString &key, int fallback) const;

    // Replaces the value on the key's line, keeping the key as it is written
    // there. A key the section lacks goes after the last line that is not blank
    // of the section's first occurrence; a missing section goes at the end of
    // the file, after a blank line. A value the reader would change (blanks at
    // either end, or one pair of matching outer quotes) is written inside
    // double quotes, so that it reads back unchanged.
    // A line break cannot stand inside a value of a line-based file (it would
    // start a key or section of its own), so each one is written as a blank.
    void setValue(const QString &section, const QString &key, const QString &value);

    // Writes the file atomically, keeping its permissions, line endings and
    // encoding: Windows-1250 stays Windows-1250 as long as every character has a
    // code there and the bytes do not happen to form UTF-8, otherwise the file
    // becomes UTF-8 (without a byte-order mark; the reader recognises it)
    // rather than lose or change characters. UTF-8 keeps its
    // byte-order mark or its lack of one, and UTF-16 stays UTF-16. A new file is
    // UTF-8 with "\n" line endings. Returns false with the reason when the file
    // cannot be written.
    bool save(QString *error = nullptr) const;

private:
    enum class Encoding { Utf8, Utf8WithBom, Cp1250, Utf16LE, Utf16BE };
    struct Line {
        QString text;   // without its line ending
        QString ending; // "\r\n", "\n", or empty on a last line that has none
    };
    static Encoding encodingOf(const QByteArray &bytes);
    // The line of an existing key, or -1.
    qsizetype findKeyLine(const QString &section, const QString &key) const;
    // Adds lines at the given index; at the end of the file, the file's final
    // line ending (or its lack) stays last.
    void insertLines(qsizetype index, const QStringList &texts);

    QString m_path;
    bool m_existed = false;
    Encoding m_encoding = Encoding::Utf8;
    QString m_newline = QStringLiteral("\n");
    QList<Line> m_lines;
};

} // namespace trasovka
