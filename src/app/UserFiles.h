#pragma once
// Where the program keeps what it writes. The program folder may be shared by
// several dispatchers, or by two copies one dispatcher runs side by side, and
// it may not be writable at all; so nothing the program writes goes there.
//
//   dataFolder()     the user's lasting files: the logs, the protocol of
//                    places not found, the user's own window placement and
//                    report template. $XDG_DATA_HOME/trasovka, owner only.
//   sessionFolder()  this run's own files: the map page, the services' last
//                    reply, the document PDF. A private folder in the user's
//                    runtime folder, removed when the program ends; folders
//                    of runs that were killed are removed by the next run.

#include <QString>

namespace trasovka::UserFiles {

// Both end with '/'; made on first use. Throws FileError when they cannot be made.
QString dataFolder();
QString sessionFolder();

// A file of the program folder the user may change (the report template):
// read from the user's copy when there is one, else from the program folder.
QString readPath(const QString &programFolder, const QString &dataFolder, const QString &name);
// Written to the program folder when new files can be made there (and the
// shipped file, if any, written), else to the user's copy; both folders end
// with '/'.
QString writePath(const QString &programFolder, const QString &dataFolder, const QString &name);

// Makes `folder/name` point at `target` (a symbolic link), so that a page in
// the session folder finds what ships beside the program. Returns false when
// it cannot be made; an existing entry is kept.
bool linkInto(const QString &folder, const QString &name, const QString &target);

} // namespace trasovka::UserFiles
