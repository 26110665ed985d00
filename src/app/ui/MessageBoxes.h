#pragma once
// The program's message boxes. Every box the program shows goes through here so
// that they all carry the application's caption and owner.

#include <QString>
#include <exception>
#include <functional>

namespace trasovka {

constexpr const char *kCaption = "Trasovka";

enum MessageButton { IdYes = 6, IdNo = 7, IdCancel = 2 };

int AskYesNoCancel(const QString &text, const QString &caption);
void ShowError(const QString &text, const QString &caption);

// The application's standard error box for an error that ended a command.
void ShowException(const std::exception &error);

// Runs a command; an error it raises ends it and is shown in the standard error
// box instead of leaving the event loop. Returns whether it finished.
bool RunGuarded(const std::function<void()> &command);

} // namespace trasovka
