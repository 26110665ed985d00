#pragma once
// The list's barcodes: their values, and their bars drawn by libzint.

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace trasovka::Barcodes {

// "02" for orders ("OBJ"), "04" for delivery notes, "00", and the document
// label before its first "/": 12345/D01 gives 020012345, 4711?/D03 02004711?.
QString documentBarcode(const QString &label, const QString &kind);
// "5500", yymmdd and the seconds since midnight in five digits:
// 00:00:07 on 5 November 2023 gives 550023110500007.
QString batchBarcode(const QDateTime &start);

// The dark modules of the value's barcode fitted into box (mm), with the
// quiet zone kept. Nothing when the symbology is unknown or the value cannot
// be encoded in it. symbology: a zint name such as "code128", "ean13", "qrcode".
// A two-dimensional symbol (QR code, Data Matrix...) is fitted whole into the
// box, its modules square and the symbol centred; a value with characters
// beyond ASCII is encoded as UTF-8 and says so (ECI 26), so that a scanner
// reads it back as it was.
std::optional<QList<QRectF>> bars(const QString &symbology, const QString &value, const QRectF &box);
bool isKnownSymbology(const QString &symbology);
// The symbology's modules are square (two-dimensional symbols).
bool hasSquareModules(const QString &symbology);
// The symbology has a human-readable line under its bars (linear codes; no
// two-dimensional symbol has one).
bool hasReadableText(const QString &symbology);

} // namespace trasovka::Barcodes
