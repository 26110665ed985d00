#pragma once
// A PDF shown in a window of the program's own, with the embedded browser's
// PDF viewer: for a desktop that has no program to open PDF files with.

#include <QUrl>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace trasovka {

class PdfWindow : public QWidget {
    Q_OBJECT
public:
    explicit PdfWindow(QWebEngineProfile *profile, QWidget *parent = nullptr);
    ~PdfWindow() override;
    // Shows the file (again, when it has been rewritten since) and brings the
    // window to the front.
    void showFile(const QString &path);
    // The file asked for last.
    QUrl url() const;

private:
    QWebEngineView *m_view;
};

} // namespace trasovka
