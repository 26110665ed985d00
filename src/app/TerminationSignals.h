#pragma once
// Turns SIGTERM and SIGINT into a Qt signal on the thread that owns this object,
// so that a request to end the program runs the window's ordinary, ordered close
// instead of killing it halfway.

#include <QObject>

class QSocketNotifier;

namespace trasovka {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace trasovka
