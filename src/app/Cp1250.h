#pragma once
// Windows-1250, the code page of the enterprise database and its files.
// Conversion is done here rather than by a system codec so that it behaves the
// same on every machine.

#include <QByteArray>
#include <QString>

namespace trasovka::cp1250 {

// Characters outside Windows-1250 become '?'.
QByteArray fromUnicode(const QString &text);
// Every byte maps to one character; the five bytes the code page leaves
// undefined map to U+0081 etc. so that any byte string survives a round trip.
QString toUnicode(const QByteArray &bytes);
// The Windows-1250 code of one character, or -1 when it has none.
int codeOf(QChar c);

} // namespace trasovka::cp1250
