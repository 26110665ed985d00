#include "browser/ui/PagePrinter.h"

#include "app/ui/PrintPreview.h"

#include <QEventLoop>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <memory>

namespace trasovka {

PagePrinter::PagePrinter(QWebEngineView *view) : QObject(view), m_view(view) {}

void PagePrinter::print()
{
    // A page asking again while its preview is open gets the open one.
    if (m_busy || !m_view)
        return;
    m_busy = true;
    // The page asks from inside window.print(); the engine renders it for the
    // printer only once that call is over in the page. A script's answer
    // comes back after it, so the preview starts then, from the event loop:
    // the engine runs nothing else while one of its callbacks waits.
    QPointer<PagePrinter> self(this);
    m_view->page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [self](const QVariant &) {
        if (self)
            QMetaObject::invokeMethod(self, &PagePrinter::showPreview, Qt::QueuedConnection);
    });
}

void PagePrinter::showPreview()
{
    QPointer<PagePrinter> self(this);
    if (m_view) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        PrintPreview::exec(printer.get(), m_view->window(), [self](QPrinter *p) {
            if (self)
                self->paint(p);
        });
    }
    // The view, and this printer with it, may have gone while the preview was open.
    if (self)
        m_busy = false;
}

void PagePrinter::paint(QPrinter *printer)
{
    if (!m_view)
        return;
    QEventLoop loop;
    bool done = false;
    const auto finish = [&] {
        done = true;
        loop.quit();
    };
    connect(m_view, &QWebEngineView::printFinished, &loop, finish);
    // A view that goes away (its window closed) ends the wait too.
    connect(m_view, &QObject::destroyed, &loop, finish);
    m_view->print(printer);
    if (!done)
        loop.exec();
}

} // namespace trasovka
