#pragma once
// The command-line tools the output tests check the printout with: zbarimg
// (zbar-tools) reads barcodes as a scanner would, pdfinfo and pdftotext
// (poppler-utils) read PDF files. scripts/install-deps.sh installs both.

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace trasovka::test {

struct ToolResult {
    bool started = false;
    int exitCode = -1;
    QString out;
};

inline ToolResult runTool(const QString &tool, const QStringList &arguments)
{
    ToolResult result;
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        return result;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(path, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return result;
    result.started = true;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

inline QString missingTool(const QString &tool)
{
    return QStringLiteral("%1 is missing; scripts/install-deps.sh installs it").arg(tool);
}

// What zbarimg reads in an image file, one entry per symbol, sorted. Only the
// symbologies given are looked for, so that nothing else is "found" in text.
inline QStringList decodeFile(const QString &file, const QStringList &symbologies, bool *ran)
{
    QStringList arguments{QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable")};
    for (const QString &s : symbologies)
        arguments << QStringLiteral("-S%1.enable").arg(s);
    arguments << file;
    const ToolResult r = runTool(QStringLiteral("zbarimg"), arguments);
    // zbarimg ends with 4 when it finds no symbol.
    *ran = r.started && (r.exitCode == 0 || r.exitCode == 4);
    QStringList codes = r.out.split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

inline QStringList decodeImage(const QImage &image, const QStringList &symbologies, bool *ran)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.png"));
    if (!image.save(file)) {
        *ran = false;
        return {};
    }
    return decodeFile(file, symbologies, ran);
}

} // namespace trasovka::test
