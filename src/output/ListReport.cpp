#include "output/ListReport.h"

#include "app/Database.h"
#include "app/DatabaseSession.h"
#include "app/DocumentSet.h"

namespace trasovka::ListReport {

QStringList documentFields()
{
    QStringList fields;
    for (const QStringView name : {u"cislodokla", u"dealer", u"odb_podnik", u"odb_psc", u"odb_posta", u"odb_sklad"})
        fields.append(MapObj::column(name));
    return fields;
}

QStringList fields()
{
    return DatabaseSession::savedListColumns() + documentFields();
}

QString query(const QString &entryStamp, DbConnection &connection)
{
    // The document set's fields, the last of them on the second line.
    QStringList qualified;
    for (const QString &field : documentFields())
        qualified.append(MapObj::table() + QLatin1Char('.') + field);
    const QString last = qualified.takeLast();
    return QStringLiteral("select _mapa_vyber.*, ") + qualified.join(QStringLiteral(", ")) + QStringLiteral(",\n") + last
           + MapObj::sql(u" from _mapa_vyber, {table} where vlozil = \"") + connection.escape(entryStamp)
           + QStringLiteral("\" and \n") + MapObj::sql(u"_mapa_vyber.identrad = {table}.{identrad}");
}

QString quotedText(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QMap<QString, QString> variables(bool orders, bool batch, const QString &centres, const QString &reportStamp)
{
    return {
        {QStringLiteral("typ"), orders ? QStringLiteral("'příkazy'") : QStringLiteral("'dodací listy'")},
        {QStringLiteral("skupina"), batch ? QStringLiteral("'A'") : QStringLiteral("'N'")},
        {QStringLiteral("Stred"), quotedText(centres)},
        {QStringLiteral("datumcas"), quotedText(reportStamp)},
    };
}

} // namespace trasovka::ListReport
