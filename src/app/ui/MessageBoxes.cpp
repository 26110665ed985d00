/*
 * Turns a box request into an answer by the first of three routes that takes it: a queued answer,
 * the test handler, or a real QMessageBox. Both seam routes record the request in the shared
 * static Seam. Modal boxes shown by ask are listed while they run, so rejectBoxesOf can cancel
 * those over a closing window. The Windows-style helpers at the end wrap question and critical and
 * map the buttons to the Id values.
 */
#include "app/ui/MessageBoxes.h"

#include "app/ui/ProgramEnd.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <optional>

namespace trasovka {

namespace {

// Queued answers are used before the handler. The record of answered requests keeps growing until
// clearAnswered or resetSeam.
struct Seam {
    QList<MessageBox::Button> next;
    MessageBox::Handler handler;
    QList<MessageBox::Request> answered;
};

Seam &seam()
{
    static Seam s;
    return s;
}

// Only boxes shown by ask are listed here. QPointer turns an entry null once its box is deleted,
// and rejectBoxesOf skips such entries.
QList<QPointer<QMessageBox>> &openBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

QWidget *defaultOwner()
{
    // An active window that is not visible is not used, so the box then has no parent.
    QWidget *w = QApplication::activeWindow();
    return w && w->isVisible() ? w : nullptr;
}

// The seam's answer, if it takes the box.
std::optional<MessageBox::Button> seamAnswer(const MessageBox::Request &request)
{
    Seam &s = seam();
    if (!s.next.isEmpty()) {
        s.answered.append(request);
        return s.next.takeFirst();
    }
    if (s.handler) {
        s.answered.append(request);
        return s.handler(request);
    }
    return std::nullopt;
}

QMessageBox::Icon boxIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Warning:
        return QMessageBox::Warning;
    case MessageBox::Critical:
        return QMessageBox::Critical;
    case MessageBox::Question:
        return QMessageBox::Question;
    case MessageBox::Information:
        break;
    }
    // Information, and any value outside the enum, get the Information icon.
    return QMessageBox::Information;
}

// The captions a Czech office knows from its other programs, with their
// keyboard letters (Alt+A, Alt+N; Storno is Escape); Qt's own translation
// would write "Zrušit" for Cancel.
constexpr struct {
    MessageBox::Button button;
    QMessageBox::StandardButton standard;
    const char16_t *text;
} kButtons[] = {
    {MessageBox::Ok, QMessageBox::Ok, u"OK"},
    {MessageBox::Yes, QMessageBox::Yes, u"&Ano"},
    {MessageBox::No, QMessageBox::No, u"&Ne"},
    {MessageBox::Cancel, QMessageBox::Cancel, u"Storno"},
};

QMessageBox *makeBox(QWidget *parent, const MessageBox::Request &request)
{
    QMessageBox::StandardButtons buttons;
    // Only buttons both listed in kButtons and set in request.buttons are added; for example,
    // Yes|No (0x6) gives QMessageBox::Yes|QMessageBox::No.
    for (const auto &b : kButtons)
        if (request.buttons & b.button)
            buttons |= b.standard;
    auto *box = new QMessageBox(boxIcon(request.icon), request.caption, request.text, buttons, parent);
    // Plain text, so that characters that look like markup in a message are shown as typed.
    box->setTextFormat(Qt::PlainText);
    for (const auto &b : kButtons) {
        if (QAbstractButton *shown = box->button(b.standard))
            shown->setText(QString::fromUtf16(b.text));
        // A default button that is not among the requested ones is ignored.
        if (request.defaultButton == b.button && (request.buttons & b.button))
            box->setDefaultButton(b.standard);
    }
    // Escape is bound to Cancel only when the box offers Cancel.
    if (request.buttons & MessageBox::Cancel)
        box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

} // namespace

MessageBox::Button MessageBox::ask(QWidget *parent, const Request &request)
{
    // The seam's answer is returned as given, without checking it against request.buttons.
    if (const auto answer = seamAnswer(request))
        return *answer;
    // Nobody answers a box while the program ends.
    if (ProgramEnd::isEnding())
        return (request.buttons & Cancel) ? Cancel : (request.buttons & No) ? No : Ok;

    QPointer<QMessageBox> box = makeBox(parent ? parent : defaultOwner(), request);
    openBoxes().append(box);
    const int pressed = box->exec();
    // The box leaves the list before it is deleted, so rejectBoxesOf never reaches it afterwards.
    openBoxes().removeAll(box);
    // The owner may have gone while the box was open.
    delete box.data();
    // exec returns the StandardButton pressed. A reject, such as one from rejectBoxesOf, matches
    // no entry and falls through.
    for (const auto &b : kButtons)
        if (pressed == b.standard)
            return b.button;
    return (request.buttons & Cancel) ? Cancel : Ok;
}

MessageBox::Button MessageBox::critical(QWidget *parent, const QString &caption, const QString &text)
{
    return ask(parent, {Critical, caption, text, Ok, Ok, true});
}

MessageBox::Button MessageBox::warning(QWidget *parent, const QString &caption, const QString &text)
{
    return ask(parent, {Warning, caption, text, Ok, Ok, true});
}

MessageBox::Button MessageBox::information(QWidget *parent, const QString &caption, const QString &text)
{
    return ask(parent, {Information, caption, text, Ok, Ok, true});
}

MessageBox::Button MessageBox::question(QWidget *parent, const QString &caption, const QString &text,
                                        Buttons buttons, Button defaultButton)
{
    return ask(parent, {Question, caption, text, buttons, defaultButton, true});
}

QMessageBox *MessageBox::showNonModal(QWidget *parent, const Request &request)
{
    Request r = request;
    r.modal = false;
    // The request is recorded with modal false, and the seam's answer itself is discarded.
    if (seamAnswer(r))
        return nullptr;
    QMessageBox *box = makeBox(parent, r);
    // The returned pointer becomes invalid once the user closes the box. These boxes are not
    // listed in openBoxes, so rejectBoxesOf leaves them open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
    return box;
}

void MessageBox::rejectBoxesOf(QWidget *owner)
{
    if (!owner)
        return;
    for (const QPointer<QMessageBox> &box : std::as_const(openBoxes())) {
        if (!box)
            continue;
        QWidget *parent = box->parentWidget();
        // Related in either direction: a box owned by owner or by a widget inside it, or owned by
        // a widget that contains owner.
        if (parent && (parent == owner || owner->isAncestorOf(parent) || parent->isAncestorOf(owner)))
            box->reject();
    }
}

void MessageBox::setNextAnswer(Button answer)
{
    seam().next.append(answer);
}

void MessageBox::setHandler(Handler handler)
{
    seam().handler = std::move(handler);
}

const QList<MessageBox::Request> &MessageBox::answered()
{
    return seam().answered;
}

void MessageBox::clearAnswered()
{
    seam().answered.clear();
}

void MessageBox::resetSeam()
{
    seam() = Seam{};
}

// ---------------------------------------------------------------------------

int AskYesNoCancel(const QString &text, const QString &caption)
{
    // Yes is the default. Any other answer than Yes or No, such as Ok from a closed box, becomes
    // IdCancel.
    switch (MessageBox::question(nullptr, caption, text, MessageBox::Yes | MessageBox::No | MessageBox::Cancel,
                                 MessageBox::Yes)) {
    case MessageBox::Yes:
        return IdYes;
    case MessageBox::No:
        return IdNo;
    default:
        return IdCancel;
    }
}

void ShowError(const QString &text, const QString &caption)
{
    MessageBox::critical(nullptr, caption, text);
}

void ShowException(const std::exception &error)
{
    ShowError(QString::fromUtf8(error.what()), QString::fromLatin1(kCaption));
}

bool RunGuarded(const std::function<void()> &command)
{
    // Only std::exception is caught; anything else that is thrown still leaves the command.
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        ShowException(e);
    }
    return false;
}

} // namespace trasovka
