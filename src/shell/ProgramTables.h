#pragma once
// The program's own tables, each declared by the subsystem that reads and
// writes it, in the order the session makes them. The program's connection
// and the tests' desks are set up with the same list.

#include "app/SessionTable.h"

#include <QList>

namespace trasovka {

QList<SessionTable> programTables();

} // namespace trasovka
