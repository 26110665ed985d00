/*
 * Works out through UserFiles where a template is read from and written to, and runs either the
 * designer or the preview modally over the given window. Both dialogs are stack objects that live
 * until their modal run returns. From the preview, "Upravit šablonu" opens the designer on the
 * preview's current template, and every save lays the preview out again with the same data.
 */
#include "output/ui/ReportWindows.h"

#include "app/UserFiles.h"
#include "app/ui/ModalDialogs.h"
#include "output/ReportData.h"
#include "output/ReportTemplate.h"
#include "output/ui/ReportDesigner.h"
#include "output/ui/ReportPreview.h"

#include <QDir>
#include <QFileInfo>

namespace trasovka::ReportWindows {

QString readPath(const Template &file)
{
    return UserFiles::readPath(file.programFolder, file.dataFolder, file.name);
}

void show(QWidget *window, const ReportTemplate &report, const ReportData &data, const Template &file, bool designer)
{
    const QString path = UserFiles::writePath(file.programFolder, file.dataFolder, file.name);
    QString notice;
    // The notice is set only when the template goes somewhere other than the program folder and no
    // file exists there yet, that is, before the first save of the user's own copy.
    if (path != file.programFolder + file.name && !QFileInfo::exists(path))
        notice = QStringLiteral("Do složky programu %1 nelze zapisovat, šablona se proto uložila jako vaše vlastní "
                                "kopie do %2. Program ji bude číst odtud.")
                     .arg(QDir::toNativeSeparators(file.programFolder), QDir::toNativeSeparators(path));
    if (designer) {
        ReportDesigner designerWindow(window);
        designerWindow.open(report, path, data);
        designerWindow.setSaveNotice(notice);
        ModalDialogs::exec(&designerWindow);
        return;
    }
    ReportPreview preview(window);
    preview.setReport(report, data);
    // path, data and notice are copied into the handler, while the preview is captured by
    // reference, which holds because show returns only after the preview's modal run has ended.
    QObject::connect(&preview, &ReportPreview::designRequested, &preview, [&preview, path, data, notice] {
        ReportDesigner designerWindow(&preview);
        designerWindow.open(preview.report(), path, data);
        designerWindow.setSaveNotice(notice);
        QObject::connect(&designerWindow, &ReportDesigner::saved, &preview,
                         [&preview, data](const ReportTemplate &changed) { preview.setReport(changed, data); });
        ModalDialogs::exec(&designerWindow);
    });
    ModalDialogs::exec(&preview);
}

} // namespace trasovka::ReportWindows
