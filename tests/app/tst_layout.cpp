// The main window on a small screen, and the program's icon on its windows.

#include "app/ui/AppIcon.h"
#include "app/ui/BrowserEngine.h"
#include "browser/ui/SimpleTextViewerFrm.h"
#include "data/ui/Fhledat.h"
#include "selection/ui/Form2.h"
#include "selection/ui/Prehld.h"
#include "support/AppFixture.h"
#include "support/Prompts.h"

#include <QtTest>

#include <memory>

using namespace trasovka;
using namespace trasovka::test;

// One BrowserEngine serves every test function: it is made in initTestCase and dropped in
// cleanupTestCase, and windows are built on its profile.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_engine = std::make_unique<BrowserEngine>(); }
    void cleanupTestCase() { m_engine.reset(); }

    void windowWorksFrom1024By700_data();
    void windowWorksFrom1024By700();
    void everyWindowCarriesTheProgramsIcon();

private:
    // Reset in cleanupTestCase, after every window of the tests has been closed.
    std::unique_ptr<BrowserEngine> m_engine;
};

// Each row is the program INI text written before the window is made, and it fills the filter
// header; the second row puts a long store place into a text field.
void TestLayout::windowWorksFrom1024By700_data()
{
    QTest::addColumn<QByteArray>("headerValues");
    QTest::newRow("orders") << QByteArray("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12,15,21,30,34\nsuiRadioButton1_Checked=True\n");
    QTest::newRow("delivery notes, long store place")
        << QByteArray("[TRuzaZeduzovFrm]\nsuiEdit1_Text=12,15\nsuiRadioButton2_Checked=True\n"
                      "suiEdit2_Text=Velké Meziříčí, Novosady 1234\nsuiCheckBox4_Checked=True\n");
}

void TestLayout::windowWorksFrom1024By700()
{
    QFETCH(QByteArray, headerValues);
    Prompts prompts;
    AppFixture app;
    app.writeProgramIni(headerValues);
    auto w = app.makeWindow(m_engine->profile());
    w->show();
    // showNormal leaves any maximised state, so the resize sets the window's own size.
    w->showNormal();
    w->resize(1024, 700);
    // The size may take effect only once the window system answers, so QTRY polls until it
    // matches.
    QTRY_COMPARE(w->size(), QSize(1024, 700));
    // A larger minimum size would keep the window from fitting a 1024 by 700 screen.
    QVERIFY(w->minimumSize().width() <= 1024 && w->minimumSize().height() <= 700);

    // The status bar is inside the window, below the map.
    StatusPanels *status = statusBar(w.get());
    QVERIFY(status->isVisible());
    const QRect statusRect(status->mapTo(w.get(), QPoint(0, 0)), status->size());
    QVERIFY2(w->rect().contains(statusRect), qPrintable(QStringLiteral("status bar at %1,%2 %3x%4")
                                                             .arg(statusRect.x()).arg(statusRect.y())
                                                             .arg(statusRect.width()).arg(statusRect.height())));
    QWidget *map = w->findChild<QWidget *>(QStringLiteral("CEFWindowParent1"));
    QVERIFY(map);
    // At 700 pixels in height the map must keep at least 400 of them.
    QVERIFY2(map->height() >= 400, qPrintable(QString::number(map->height())));

    // Every control of the header is there whole, none cut off at the right.
    FilterHeader *h = header(w.get());
    for (QWidget *control : h->findChildren<QWidget *>()) {
        // Controls that are hidden, unnamed or of zero size are skipped; every other control must
        // lie wholly inside the window.
        if (!control->isVisibleTo(h) || control->objectName().isEmpty() || control->size().isEmpty())
            continue;
        const QRect r(control->mapTo(w.get(), QPoint(0, 0)), control->size());
        QVERIFY2(w->rect().contains(r), qPrintable(control->objectName()));
    }
    // The window must close completely before the fixture goes.
    QVERIFY(closeFully(*w));
}

void TestLayout::everyWindowCarriesTheProgramsIcon()
{
    Prompts prompts;
    AppFixture app;
    auto windows = app.makeWindows(m_engine->profile());
    // Comparing cache keys demands the very icon the program made, not just one that looks the
    // same.
    const qint64 icon = applicationIcon().cacheKey();
    for (QWidget *window : std::initializer_list<QWidget *>{windows->RuzaZeduzovFrm(), windows->SimpleTextViewerFrm(),
                                                            windows->Form2(), windows->Fhledat(),
                                                            windows->prehld()}) {
        QVERIFY2(!window->windowIcon().isNull(), qPrintable(window->objectName()));
        QCOMPARE(window->windowIcon().cacheKey(), icon);
    }
    // The icon must also yield a 32-pixel picture, not an empty one.
    QVERIFY(!applicationIcon().pixmap(32).isNull());
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
