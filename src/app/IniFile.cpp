#include "app/IniFile.h"

#include "app/Cp1250.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace trasovka {

namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QString name; // the section's or the key's name
    qsizetype equals = -1;
};

ParsedLine parseLine(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
        return {};
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return {LineKind::Section, trimmed.mid(1, trimmed.size() - 2).trimmed(), -1};
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return {};
    QString key = line.left(eq).trimmed();
    if (key.isEmpty())
        return {};
    return {LineKind::Entry, std::move(key), eq};
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Exactly what the Windows reader strips: one pair of the same quote character
// around the whole trimmed value, nothing inside it.
bool hasOuterQuotes(const QString &value)
{
    return value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
}

QString valueOf(const QString &line, qsizetype equals)
{
    QString value = line.mid(equals + 1).trimmed();
    if (hasOuterQuotes(value))
        return value.mid(1, value.size() - 2);
    return value;
}

QString writtenValue(QString value)
{
    value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (value != value.trimmed() || hasOuterQuotes(value))
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

bool fitsCp1250(const QString &text)
{
    for (const QChar c : text)
        if (cp1250::codeOf(c) < 0)
            return false;
    return true;
}

} // namespace

// The same choice as cp1250::decodeFile makes, remembered for writing back.
IniFile::Encoding IniFile::encodingOf(const QByteArray &bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return Encoding::Utf8WithBom;
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    // Stateless, as in decodeFile: a sequence cut off at the end is no UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes); // the decoder runs only when its result is taken
    return utf8.hasError() ? Encoding::Cp1250 : Encoding::Utf8;
}

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_existed = true;
    const QByteArray bytes = file.readAll();
    m_encoding = encodingOf(bytes);
    const QString text = cp1250::decodeFile(bytes);

    bool newlineFound = false;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), start);
        if (lf < 0) {
            m_lines.append(Line{text.mid(start), QString()});
            break;
        }
        const bool crlf = lf > start && text.at(lf - 1) == QLatin1Char('\r');
        const qsizetype end = crlf ? lf - 1 : lf;
        Line line{text.mid(start, end - start), text.mid(end, lf + 1 - end)};
        if (!newlineFound) {
            m_newline = line.ending;
            newlineFound = true;
        }
        m_lines.append(std::move(line));
        start = lf + 1;
    }
}

qsizetype IniFile::findKeyLine(const QString &section, const QString &key) const
{
    // Lines before the first section belong to no section and are never read.
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const ParsedLine parsed = parseLine(m_lines.at(i).text);
        if (parsed.kind == LineKind::Section)
            inSection = sameName(parsed.name, section);
        else if (parsed.kind == LineKind::Entry && inSection && sameName(parsed.name, key))
            return i;
    }
    return -1;
}

std::optional<QString> IniFile::value(const QString &section, const QString &key) const
{
    const qsizetype i = findKeyLine(section, key);
    if (i < 0)
        return std::nullopt;
    const QString &line = m_lines.at(i).text;
    return valueOf(line, parseLine(line).equals);
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    return value(section, key).value_or(fallback);
}

int IniFile::readInteger(const QString &section, const QString &key, int fallback) const
{
    const auto v = value(section, key);
    if (!v)
        return fallback;
    bool ok = false;
    const int number = v->toInt(&ok);
    return ok ? number : fallback;
}

void IniFile::insertLines(qsizetype index, const QStringList &texts)
{
    if (index < m_lines.size()) {
        for (const QString &text : texts)
            m_lines.insert(index++, Line{text, m_newline});
        return;
    }
    const bool endedWithNewline = m_lines.isEmpty() || !m_lines.last().ending.isEmpty();
    if (!m_lines.isEmpty())
        m_lines.last().ending = m_newline;
    for (const QString &text : texts)
        m_lines.append(Line{text, m_newline});
    if (!endedWithNewline)
        m_lines.last().ending.clear();
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString written = writtenValue(value);
    if (const qsizetype i = findKeyLine(section, key); i >= 0) {
        QString &line = m_lines[i].text;
        // The key and the blanks around "=" stay as written; the rest is the value.
        qsizetype start = parseLine(line).equals + 1;
        while (start < line.size() && line.at(start).isSpace())
            ++start;
        line = line.left(start) + written;
        return;
    }
    const QString entry = key + QLatin1Char('=') + written;
    for (qsizetype header = 0; header < m_lines.size(); ++header) {
        const ParsedLine parsed = parseLine(m_lines.at(header).text);
        if (parsed.kind != LineKind::Section || !sameName(parsed.name, section))
            continue;
        // After the section's last line that is not blank: blank lines before
        // the next section keep separating it.
        qsizetype last = header;
        for (qsizetype i = header + 1; i < m_lines.size(); ++i) {
            const QString &text = m_lines.at(i).text;
            if (parseLine(text).kind == LineKind::Section)
                break;
            if (!text.trimmed().isEmpty())
                last = i;
        }
        insertLines(last + 1, {entry});
        return;
    }
    QStringList added;
    if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
        added << QString(); // a blank line between sections, as the file's writer would leave
    added << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    insertLines(m_lines.size(), added);
}

bool IniFile::save(QString *error) const
{
    QString text;
    for (const Line &line : m_lines)
        text += line.text + line.ending;

    QByteArray bytes;
    switch (m_encoding) {
    case Encoding::Cp1250:
        // A character Windows-1250 lacks would turn into '?' for good; UTF-8
        // keeps it, and the reader recognises UTF-8 without a byte-order mark.
        // UTF-8 too when the Windows-1250 bytes would read back as other text:
        // once the value that was not UTF-8 is gone, the rest may form UTF-8
        // ("píšťala" does) and the reader would take the file for UTF-8.
        if (fitsCp1250(text))
            bytes = cp1250::fromUnicode(text);
        if (bytes.isNull() || cp1250::decodeFile(bytes) != text)
            bytes = text.toUtf8();
        break;
    case Encoding::Utf8:
        bytes = text.toUtf8();
        break;
    case Encoding::Utf8WithBom:
        bytes = kUtf8Bom + text.toUtf8();
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringEncoder encoder(m_encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringConverter::Flag::WriteBom);
        bytes = encoder.encode(text);
        break;
    }
    }

    QSaveFile file(m_path);
    // A folder we may not create files in still lets us rewrite a file we may write.
    file.setDirectWriteFallback(true);
    // QSaveFile gives the new file the permissions of the one it replaces.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace trasovka
