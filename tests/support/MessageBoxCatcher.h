#pragma once
// Answers the message boxes a test provokes: records each box's caption and
// text and presses its default button, so that a modal box does not hold the
// test up.

#include <QObject>
#include <QStringList>
#include <QTimer>

namespace trasovka::test {

class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    explicit MessageBoxCatcher(QObject *parent = nullptr);
    QStringList texts;
    QStringList captions;
    void clear()
    {
        texts.clear();
        captions.clear();
    }

private:
    void poll();
    QTimer m_timer;
};

} // namespace trasovka::test
