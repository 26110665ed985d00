#pragma once
// The report designer (objectName "ReportDesigner"): a page canvas with the
// bands and their items, selection, moving and resizing by mouse and arrow
// keys on a millimetre grid, adding and deleting items, a property panel, the
// report's fields and variables to insert, undo and redo, a live preview with
// the current data, and saving to the template file.

#include "output/ReportData.h"
#include "output/ReportTemplate.h"

#include <QDialog>

namespace trasovka {

class ReportDesignModel;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Edits the template that is saved to filePath; sample fills the live
    // preview and the list of fields and variables.
    void open(const ReportTemplate &report, const QString &filePath, const ReportData &sample);
    // Shown once, after the first save (where the file went, when that is
    // not where the dispatcher would look).
    void setSaveNotice(const QString &text);
    ReportDesignModel &model();
    // Writes the template to its file (atomically). False, with a message,
    // when it cannot be written.
    bool save();
    bool isModified() const;
    // Closing with unsaved changes asks whether to save them first; the
    // window stays open when that is cancelled or the save fails.
    void done(int result) override;

signals:
    // The template was saved: whoever showed the report may lay it out again.
    void saved(const trasovka::ReportTemplate &report);

private:
    struct Private;
    Private *d;
};

} // namespace trasovka
