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
// The text of a file that other programs may have written: a byte-order mark
// tells UTF-8 or UTF-16; without one, valid UTF-8 is read as UTF-8 and anything
// else as Windows-1250 (Czech text in Windows-1250 is practically never valid
// UTF-8). A Windows-1250 file survives decodeFile and fromUnicode byte for byte.
QString decodeFile(const QByteArray &bytes);
// The Windows-1250 code of one character, or -1 when it has none.
int codeOf(QChar c);

} // namespace trasovka::cp1250
