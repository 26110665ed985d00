/*
 * Turns a page's accept list into file-chooser filter entries and renders them as text.
 * fileDialogFilterEntries sorts each item by its form into one of three readers: described
 * extensions, a single extension looked up in the system's MIME database, or a media type whose
 * extension globs become patterns. An item that yields no patterns is dropped, and "All files" is
 * always appended last; the two text functions only format the finished list.
 */
#include "browser/FileDialogFilter.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <algorithm>

namespace trasovka {

namespace {

const QString AllFilesDescription = QStringLiteral("All files");
const QString AllFilesPattern = QStringLiteral("*.*");
const QString OctetStream = QStringLiteral("application/octet-stream");

// A chooser pattern is always "*.ext". The system's globs also hold whole
// names ("Makefile", "README*") and odd forms ("*,v"), which name no file type
// a page could ask for.
bool isExtensionPattern(const QString &glob)
{
    // Example: "*.png" and "*.tar.gz" pass; "*." has nothing after the dot, and "*.[ch]" holds a
    // wildcard.
    if (!glob.startsWith(QLatin1String("*.")) || glob.size() < 3)
        return false;
    const QStringView rest = QStringView(glob).mid(2);
    return std::none_of(rest.begin(), rest.end(), [](QChar c) {
        return c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'/' || c == u'\\';
    });
}

// The comparison is exact, so callers lowercase first to fold "*.JPG" into "*.jpg".
void appendUnique(QStringList &patterns, const QString &pattern)
{
    if (!patterns.contains(pattern))
        patterns.append(pattern);
}

QStringList extensionPatterns(const QStringList &globs)
{
    QStringList patterns;
    for (const QString &glob : globs) {
        if (isExtensionPattern(glob))
            appendUnique(patterns, glob.toLower());
    }
    return patterns;
}

// What the user is told when the system has no name for the file type.
QString genericDescription(const QString &mediaType)
{
    // Takes the part before the first slash. An empty type, or a kind not listed here, gives
    // "Unknown files".
    const QString kind = mediaType.section(u'/', 0, 0).toLower();
    if (kind == QLatin1String("audio"))
        return QStringLiteral("Audio files");
    if (kind == QLatin1String("video"))
        return QStringLiteral("Video files");
    if (kind == QLatin1String("text"))
        return QStringLiteral("Text files");
    if (kind == QLatin1String("image"))
        return QStringLiteral("Image files");
    return QStringLiteral("Unknown files");
}

QString systemDescription(const QMimeType &type)
{
    // The fallback type for unknown data has only a generic comment, so an empty result sends the
    // caller to genericDescription.
    if (!type.isValid() || type.isDefault() || type.name() == OctetStream)
        return {};
    return type.comment();
}

// "Images|.png;.jpg"
FileFilterEntry describedExtensions(const QString &entry)
{
    // The caller has already checked for a bar, so one is found here; the description is
    // everything before the first bar.
    const qsizetype bar = entry.indexOf(u'|');
    FileFilterEntry result{entry.left(bar).trimmed(), {}};
    const QStringList extensions = entry.mid(bar + 1).split(u';', Qt::SkipEmptyParts);
    // Example: "Images|.png; JPG;." gives "Images" with "*.png" and "*.jpg". The blank is trimmed,
    // the missing dot is added, and the bare "." is skipped.
    for (const QString &raw : extensions) {
        const QString extension = raw.trimmed().toLower();
        if (extension.isEmpty() || extension == QLatin1String("."))
            continue;
        appendUnique(result.patterns, extension.startsWith(u'.') ? u'*' + extension : QStringLiteral("*.") + extension);
    }
    return result;
}

// ".pdf"
FileFilterEntry singleExtension(const QMimeDatabase &db, const QString &entry)
{
    const QString extension = entry.toLower();
    // The extension is put on a dummy name so the lookup goes by extension alone. An unknown
    // extension still yields its pattern, described as "Unknown files" through the database's
    // fallback type.
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    QString description = systemDescription(type);
    if (description.isEmpty())
        description = genericDescription(type.isValid() ? type.name() : QString());
    return {description, {u'*' + extension}};
}

// "image/png", "image/*"
FileFilterEntry mediaType(const QMimeDatabase &db, const QString &entry)
{
    const QString name = entry.toLower();
    if (name.endsWith(QLatin1String("/*"))) {
        const QString prefix = name.chopped(1); // "image/"
        QStringList patterns;
        const QList<QMimeType> all = db.allMimeTypes();
        for (const QMimeType &type : all) {
            if (type.name().startsWith(prefix))
                patterns += extensionPatterns(type.globPatterns());
        }
        // Several types share extensions, so the gathered patterns are sorted and made unique. A
        // kind with no known types gives no patterns, and its entry is dropped.
        patterns.sort();
        patterns.removeDuplicates();
        return {genericDescription(name), patterns};
    }

    const QMimeType type = db.mimeTypeForName(name);
    // An unknown type yields an empty entry, and so does a known type without extension globs; the
    // caller drops both.
    if (!type.isValid())
        return {};
    QString description = systemDescription(type);
    if (description.isEmpty())
        description = genericDescription(name);
    return {description, extensionPatterns(type.globPatterns())};
}

} // namespace

QList<FileFilterEntry> fileDialogFilterEntries(const QStringList &acceptFilters)
{
    const QMimeDatabase db;
    QList<FileFilterEntry> entries;
    for (const QString &raw : acceptFilters) {
        const QString entry = raw.trimmed();
        FileFilterEntry line;
        // The forms are tried in this order, so an item with a bar is always read as described
        // extensions. A lone "." matches none of them and yields nothing.
        if (entry.contains(u'|'))
            line = describedExtensions(entry);
        else if (entry.startsWith(u'.') && entry.size() > 1)
            line = singleExtension(db, entry);
        else if (entry.contains(u'/'))
            line = mediaType(db, entry);
        if (!line.patterns.isEmpty())
            entries.append(line);
    }
    // This line is appended even when the accept list is empty, so the chooser always offers at
    // least it.
    entries.append({AllFilesDescription, {AllFilesPattern}});
    return entries;
}

QString fileDialogFilterText(const QList<FileFilterEntry> &entries)
{
    QStringList parts;
    parts.reserve(entries.size() * 2);
    for (const FileFilterEntry &entry : entries) {
        parts.append(entry.description);
        parts.append(entry.patterns.join(u';'));
    }
    // Example: a PDF entry and All files give "PDF document|*.pdf|All files|*.*".
    return parts.join(u'|');
}

QString qtFileDialogFilter(const QList<FileFilterEntry> &entries)
{
    QStringList lines;
    lines.reserve(entries.size());
    for (const FileFilterEntry &entry : entries) {
        QStringList patterns;
        for (const QString &pattern : entry.patterns) {
            // "*.*" means every file on Windows, but Qt's file dialog matches it
            // literally, hiding files without an extension; "*" is what it
            // stands for.
            patterns.append(pattern == AllFilesPattern ? QStringLiteral("*") : pattern);
        }
        // Example: the same entries give "PDF document (*.pdf);;All files (*)".
        lines.append(QStringLiteral("%1 (%2)").arg(entry.description, patterns.join(u' ')));
    }
    return lines.join(QLatin1String(";;"));
}

} // namespace trasovka
