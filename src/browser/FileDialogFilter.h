#pragma once
// The filter of a page's file chooser. A page lists what it accepts (an
// <input type=file accept=...>) as media types ("image/png", "image/*"), single
// extensions (".pdf") or "Description|.ext1;.ext2" entries. The chooser shows
// one line per entry and always "All files" last.

#include <QList>
#include <QString>
#include <QStringList>

namespace trasovka {

struct FileFilterEntry {
    QString description;
    QStringList patterns; // "*.png"
    bool operator==(const FileFilterEntry &) const = default;
};

// The entries for the accept filters, in their order, followed by
// "All files" with "*.*". An entry whose media type or extension nobody knows
// yields no line.
QList<FileFilterEntry> fileDialogFilterEntries(const QStringList &acceptFilters);

// "description|patterns|description|patterns|...|All files|*.*", patterns of
// one entry joined by ';' (the form the choosers have always logged).
QString fileDialogFilterText(const QList<FileFilterEntry> &entries);

// The same entries as a Qt file dialog filter: "description (patterns)",
// ";;" between entries, patterns separated by a blank.
QString qtFileDialogFilter(const QList<FileFilterEntry> &entries);

} // namespace trasovka
