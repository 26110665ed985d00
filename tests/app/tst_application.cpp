// An error a handler lets out ends that one command: the program's box says
// what went wrong and the program goes on, whether the handler was a slot of
// a timer, a queued call or a window's own event handler.

#include "app/Error.h"
#include "app/ui/Application.h"
#include "app/ui/MessageBoxes.h"

#include <QTimer>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace trasovka;

namespace {

// An object whose own event handler fails on its first user event.
class FailingReceiver : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw FileError(QStringLiteral("Soubor /nikde/nic nelze zapsat."));
        return QObject::event(e);
    }
};

} // namespace

class TestApplication : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        MessageBox::resetSeam();
        MessageBox::setHandler([](const MessageBox::Request &) { return MessageBox::Ok; });
    }
    void cleanup() { MessageBox::resetSeam(); }

    void anErrorLeavingAHandlerIsShownAndTheProgramGoesOn_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("text");
        QTest::newRow("a timer's slot") << 0 << QStringLiteral("Spojení s databází bylo přerušeno");
        QTest::newRow("a queued call") << 1 << QStringLiteral("Spojení s databází bylo přerušeno");
        QTest::newRow("an event handler") << 2 << QStringLiteral("Soubor /nikde/nic nelze zapsat.");
        QTest::newRow("not one of ours") << 3 << QStringLiteral("vector::at");
    }

    void anErrorLeavingAHandlerIsShownAndTheProgramGoesOn()
    {
        QFETCH(int, how);
        QFETCH(QString, text);
        const auto fail = [] { throw Error(QStringLiteral("Spojení s databází bylo přerušeno")); };
        FailingReceiver receiver;
        switch (how) {
        case 0:
            QTimer::singleShot(0, &receiver, fail);
            break;
        case 1:
            QMetaObject::invokeMethod(&receiver, fail, Qt::QueuedConnection);
            break;
        case 2:
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            break;
        default:
            QTimer::singleShot(0, &receiver, [] { throw std::out_of_range("vector::at"); });
            break;
        }
        // The loop goes on after the error: a later timer still fires.
        bool later = false;
        QTimer::singleShot(50, &receiver, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(MessageBox::answered().size(), 1);
        QCOMPARE(MessageBox::answered().first().caption, QStringLiteral("Trasovka"));
        QVERIFY2(MessageBox::answered().first().text.contains(text), qPrintable(MessageBox::answered().first().text));
        QCOMPARE(MessageBox::answered().first().icon, MessageBox::Critical);
    }
};

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
