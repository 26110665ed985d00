// The report template reader (output/ReportFile.h). A template the program
// accepts must survive being saved: what it writes it must read again, to
// the same template.
//
// Input: the file's bytes.

#include "FuzzCheck.h"

#include "output/ReportFile.h"

#include <QSet>

#include <cstdint>
#include <cstdio>

using namespace trasovka;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportTemplate report;
    try {
        report = ReportFile::parse(xml, QStringLiteral("seznam.fr3"));
    } catch (const TemplateError &) {
        return 0; // refused with a message naming the file: what a broken file should get
    }

    // Bands in their printing order, at most one of each; ids unique and set.
    QSet<int> ids;
    for (qsizetype i = 0; i < report.bands.size(); ++i) {
        if (i > 0)
            FUZZ_CHECK(report.bands.at(i - 1).kind < report.bands.at(i).kind);
        for (const ReportItem &item : report.bands.at(i).items) {
            FUZZ_CHECK(item.id > 0);
            FUZZ_CHECK(!ids.contains(item.id));
            ids.insert(item.id);
        }
    }

    const QByteArray saved = ReportFile::serialize(report);
    ReportTemplate again;
    try {
        again = ReportFile::parse(saved, QStringLiteral("seznam.fr3"));
    } catch (const TemplateError &e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), saved.constData());
        FUZZ_CHECK(!"a saved template reads again");
    }
    FUZZ_CHECK(again == report);
    FUZZ_CHECK(ReportFile::serialize(again) == saved);
    return 0;
}
