#pragma once
// Report data as the list printout fills it (the fields of the report query,
// the four variables, the totals and the print time), built by hand, and the
// shipped template.

#include "output/Barcodes.h"
#include "output/ListReport.h"
#include "output/ReportData.h"
#include "output/ReportFile.h"

#include <QFileInfo>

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

// A list of orders the way the report query gives it (ListReport::fields():
// mapa_vyber's columns, then those of _map_obj, cislodokla twice). Row i
// loads (i + 1) * 2.5 of its goods, in T for the first row and every other
// after it, in VJ for the rest: 45 rows make 1 322,500 T and 1 265,000 VJ.
inline ReportData listData(int rows, bool batch, const std::function<QString(int)> &labelOf = label)
{
    ReportData data;
    data.fields = ListReport::fields();
    const QString batchCode = Barcodes::batchBarcode(printTime());
    for (int i = 0; i < rows; ++i) {
        const QString l = labelOf(i);
        data.rows.append(QStringList{
            QString::number(i + 1), QString::number(158300 + i), QStringLiteral("OBJ"), l,
            QStringLiteral("2023-11-05 10:30:15"),
            batch ? batchCode : Barcodes::documentBarcode(l, QStringLiteral("OBJ")), l.section(u'/', 0, 0),
            QStringLiteral("D%1").arg(i % 10, 2, 10, QLatin1Char('0')),
            QStringLiteral("Zemědělské družstvo Žďár č. %1").arg(i + 1), QStringLiteral("591 01"),
            QStringLiteral("Žďár nad Sázavou"), QStringLiteral("sklad %1").arg(i % 3), QStringLiteral("Pšenice ozimá"),
            QString::number((i + 1) * 2.5, 'f', 3), i % 2 == 0 ? QStringLiteral("T") : QStringLiteral("VJ")});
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
