#pragma once
// Prints what a page asks to print (window.print()) through the print preview.
// The engine renders the page asynchronously into the printer, so the printer
// stays alive until the engine reports that it has finished.

#include <QObject>
#include <QPointer>

class QPrinter;
class QWebEngineView;

namespace trasovka {

class PagePrinter : public QObject {
    Q_OBJECT
public:
    explicit PagePrinter(QWebEngineView *view);

public slots:
    void print();

private:
    void showPreview();
    // Renders the page into printer and returns once the engine is done.
    void paint(QPrinter *printer);

    QPointer<QWebEngineView> m_view;
    bool m_busy = false;
};

} // namespace trasovka
