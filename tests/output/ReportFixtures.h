#pragma once
// Report data as the list printout fills it (the fields of the report query,
// the four variables, the totals and the print time), built by hand, and the
// shipped template.

#include "output/Barcodes.h"
#include "output/ListReport.h"
#include "output/ReportData.h"
#include "output/ReportFile.h"
#include "output/SavedLists.h"

#include <QFileInfo>
#include <QMap>

namespace trasovka::test {

inline QString shippedTemplatePath()
{
    const QString root = qEnvironmentVariable("TRASOVKA_SOURCE_DIR",
                                              QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../.."));
    return root + QStringLiteral("/resources/seznam.fr3");
}

inline ReportTemplate shippedTemplate()
{
    return ReportFile::load(shippedTemplatePath());
}

inline QDateTime printTime()
{
    return QDateTime(QDate(2023, 11, 5), QTime(10, 30, 15));
}

// The label of the list's row (from 0), as the overview writes it.
inline QString label(int row)
{
    return QStringLiteral("%1/D%2").arg(12345 + row).arg(row % 10, 2, 10, QLatin1Char('0'));
}

// A row of the report query by field name: the saved list's columns, then
// the document set's (ListReport::fields(), where cislodokla is in both);
// a field not named stays empty.
using Values = QMap<QString, QString>;
inline QStringList reportRow(const Values &savedList, const Values &document)
{
    QStringList row;
    for (const QString &field : SavedLists::columns())
        row.append(savedList.value(field));
    for (const QString &field : ListReport::documentFields())
        row.append(document.value(field));
    return row;
}

// A list of orders the way the report query gives it. Row i loads
// (i + 1) * 2.5 of its goods, in T for the first row and every other after
// it, in VJ for the rest: 45 rows make 1 322,500 T and 1 265,000 VJ.
inline ReportData listData(int rows, bool batch, const std::function<QString(int)> &labelOf = label)
{
    ReportData data;
    data.fields = ListReport::fields();
    const QString batchCode = Barcodes::batchBarcode(printTime());
    for (int i = 0; i < rows; ++i) {
        const QString l = labelOf(i);
        data.rows.append(reportRow(
            {{"id", QString::number(i + 1)},
             {"identrad", QString::number(158300 + i)},
             {"typ", QStringLiteral("OBJ")},
             {"cislodokla", l},
             {"vlozil", QStringLiteral("2023-11-05 10:30:15")},
             {"carkod", batch ? batchCode : Barcodes::documentBarcode(l, QStringLiteral("OBJ"))}},
            {{"cislodokla", l.section(u'/', 0, 0)},
             {"dealer", QStringLiteral("D%1").arg(i % 10, 2, 10, QLatin1Char('0'))},
             {"odb_podnik", QStringLiteral("Zemědělské družstvo Žďár č. %1").arg(i + 1)},
             {"odb_psc", QStringLiteral("591 01")},
             {"odb_posta", QStringLiteral("Žďár nad Sázavou")},
             {"odb_sklad", QStringLiteral("sklad %1").arg(i % 3)},
             {"nazevosiva", QStringLiteral("Pšenice ozimá")},
             {"mnozstvi", QString::number((i + 1) * 2.5, 'f', 3)},
             {"mj", i % 2 == 0 ? QStringLiteral("T") : QStringLiteral("VJ")}}));
    }
    data.variables.insert(QStringLiteral("typ"), QStringLiteral("'příkazy'"));
    data.variables.insert(QStringLiteral("skupina"), batch ? QStringLiteral("'A'") : QStringLiteral("'N'"));
    data.variables.insert(QStringLiteral("Stred"), QStringLiteral("'Jihlava, Třebíč'"));
    data.variables.insert(QStringLiteral("datumcas"), QStringLiteral("'05.11.2023 10:30:15'"));
    const QMap<QString, QString> rowVariables = ListReport::rowVariables(data);
    for (auto it = rowVariables.cbegin(); it != rowVariables.cend(); ++it)
        data.variables.insert(it.key(), it.value());
    data.printed = printTime();
    return data;
}

inline QString carkod(const ReportData &data, int row)
{
    return data.rows[row][data.fields.indexOf(QStringLiteral("carkod"))];
}

} // namespace trasovka::test
