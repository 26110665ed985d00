/*
 * Turns a tour into GPX 1.1 XML and saves it. document() builds the whole file in memory: the
 * metadata (the name and, when known, the creation time in UTC), then one wpt per waypoint, then
 * one rte holding an rtept per route point. Both kinds of point go through writePoint, which
 * strips the control characters XML cannot hold. write() passes the bytes through QSaveFile, so
 * the target file is replaced only when commit succeeds, and it returns the error text or an empty
 * string.
 */
#include "output/GpxFile.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

namespace trasovka::GpxFile {

namespace {

// Database texts may hold control characters XML cannot carry at all.
QString xmlText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
            clean.append(c);
    }
    return clean;
}

void writePoint(QXmlStreamWriter &xml, const QString &element, const Point &point)
{
    xml.writeStartElement(element);
    // The coordinates are written as the strings they are, with no conversion.
    xml.writeAttribute(QStringLiteral("lat"), point.lat);
    xml.writeAttribute(QStringLiteral("lon"), point.lng);
    // The schema's order: name, cmt, desc.
    xml.writeTextElement(QStringLiteral("name"), xmlText(point.name));
    if (!point.comment.isEmpty())
        xml.writeTextElement(QStringLiteral("cmt"), xmlText(point.comment));
    if (!point.description.isEmpty())
        xml.writeTextElement(QStringLiteral("desc"), xmlText(point.description));
    xml.writeEndElement();
}

} // namespace

QByteArray document(const Tour &tour)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("gpx"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("creator"), QStringLiteral("Trasovka"));
    xml.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("schemaLocation"),
                       QStringLiteral("http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd"));
    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("name"), xmlText(tour.name));
    // An invalid time leaves the time element out; converting to UTC makes the ISO text end in
    // "Z".
    if (tour.created.isValid())
        xml.writeTextElement(QStringLiteral("time"), tour.created.toUTC().toString(Qt::ISODate));
    xml.writeEndElement();
    // Waypoints come before the route, as the GPX schema orders wpt before rte.
    for (const Point &point : tour.waypoints)
        writePoint(xml, QStringLiteral("wpt"), point);
    xml.writeStartElement(QStringLiteral("rte"));
    xml.writeTextElement(QStringLiteral("name"), xmlText(tour.name));
    for (const Point &point : tour.route)
        writePoint(xml, QStringLiteral("rtept"), point);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QString write(const QString &path, const Tour &tour)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    const QByteArray bytes = document(tour);
    // On a short write the reason is read first, then cancelWriting makes sure the partial
    // temporary file never replaces the target.
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // commit is the step that puts the new file in place; when it fails, the old file stays.
    if (!file.commit())
        return file.errorString();
    return QString();
}

} // namespace trasovka::GpxFile
