#pragma once
// A window's parts, found as a user of the window finds them: by name. A
// part that is not there fails the test at once, with its name.

#include <QObject>
#include <QtTest>

namespace trasovka::test {

template <class T = QWidget>
T *part(const QObject *window, const char *name)
{
    T *found = window ? window->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("no part %s", name);
    return found;
}

} // namespace trasovka::test
