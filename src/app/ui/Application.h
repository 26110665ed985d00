#pragma once
// The program's application object. Every event, timer and queued slot the
// event loop delivers goes through notify(); an error that a handler let out
// ends that one command there, is shown in the program's error box and
// logged, and the program goes on. Nothing of an exception ever reaches the
// event loop itself, which would end the program.

#include <QApplication>

namespace trasovka {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // What notify() does with an error a handler let out (for the tests of
    // handlers that run without this application object).
    static void reportEscapedError(const char *what);

private:
    void report(const char *what);

    bool m_reporting = false;
};

} // namespace trasovka
