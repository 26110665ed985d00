// The INI reader and writer (app/IniFile.h).
//
// Input: byte 0 is n; the next n bytes are a value to set (read as UTF-8,
// invalid sequences as U+FFFD); the rest is the file. The value goes to one of
// the file's keys (chosen by n) or to a key of the enterprise or program
// settings; the file is saved and read again.

#include "FuzzCheck.h"

#include "app/Cp1250.h"
#include "app/IniFile.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unistd.h>

using namespace trasovka;

namespace {

struct Entry {
    QString section;
    QString key;
};

// A folder of this process's own, removed when it ends; never freed, so that
// it outlives the exit handler that removes it.
const std::string &scratchFolder()
{
    static const std::string *folder = [] {
        // Memory-backed where there is such a folder: every input is saved twice.
        const char *tmp = std::getenv("TMPDIR");
        const std::string base = tmp && *tmp ? tmp : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        auto *pattern = new std::string(base + "/trasovka-fuzz-ini-XXXXXX");
        if (!mkdtemp(pattern->data()))
            std::abort();
        std::atexit([] {
            const std::string &dir = scratchFolder();
            std::remove((dir + "/test.ini").c_str());
            rmdir(dir.c_str());
        });
        return pattern;
    }();
    return *folder;
}

void writeBytes(const std::string &path, const QByteArray &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (!bytes.isEmpty() && std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()))
        std::abort();
    std::fclose(f);
}

QByteArray readBytes(const std::string &path)
{
    QByteArray bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::abort();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(f);
    return bytes;
}

// The key lines under a section, found the plain way: one line per LF.
QList<Entry> entriesOf(const QString &text)
{
    QList<Entry> entries;
    QString section;
    bool inSection = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString trimmed = raw.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            section = trimmed.mid(1, trimmed.size() - 2).trimmed();
            inSection = true;
            continue;
        }
        const qsizetype eq = raw.indexOf(u'=');
        if (eq < 0 || !inSection)
            continue;
        const QString key = raw.left(eq).trimmed();
        if (!key.isEmpty())
            entries.append({section, key});
    }
    return entries;
}

bool sameEntry(const Entry &a, const Entry &b)
{
    return a.section.compare(b.section, Qt::CaseInsensitive) == 0 && a.key.compare(b.key, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t n = qMin<size_t>(data[0], size - 1);
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(n));
    const QByteArray file(reinterpret_cast<const char *>(data + 1 + n), qsizetype(size - 1 - n));

    const std::string path = scratchFolder() + "/test.ini";
    const QString qpath = QString::fromStdString(path);
    writeBytes(path, file);

    const bool bom = file.startsWith("\xEF\xBB\xBF") || file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF");
    const QList<Entry> entries = entriesOf(cp1250::decodeFile(file));
    QList<std::optional<QString>> before;
    {
        const IniFile ini(qpath);
        FUZZ_CHECK(ini.existed());
        for (const Entry &e : entries) {
            before.append(ini.value(e.section, e.key));
            FUZZ_CHECK(before.last().has_value()); // every key line under a section reads
        }
        // Saving what was read changes nothing of a file without a byte-order
        // mark (one with a mark may hold bytes its encoding cannot, which are lost).
        if (!bom) {
            FUZZ_CHECK(ini.save());
            FUZZ_CHECK(readBytes(path) == file);
        }
    }

    // Where the value goes: a key of the file, or a key the program sets.
    Entry target;
    const qsizetype choice = qsizetype(data[0]) % (entries.size() + 2);
    if (choice < entries.size())
        target = entries.at(choice);
    else if (choice == entries.size())
        target = {QStringLiteral("Services"), QStringLiteral("ApiKey")};
    else
        target = {QStringLiteral("LogOn"), QStringLiteral("Password")};
    // A key the program never uses, one that looks like a section header, is
    // left alone.
    if (target.key.startsWith(u'['))
        return 0;

    {
        IniFile ini(qpath);
        ini.setValue(target.section, target.key, value);
        QString error;
        FUZZ_CHECK(ini.save(&error));
    }

    QString expected = value;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    expected.replace(u'\r', u' ');
    expected.replace(u'\n', u' ');
    const IniFile again(qpath);
    const std::optional<QString> read = again.value(target.section, target.key);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(*read == expected);
    // Nothing else changes.
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (!sameEntry(entries.at(i), target))
            FUZZ_CHECK(again.value(entries.at(i).section, entries.at(i).key) == before.at(i));
    return 0;
}
