#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <utility>

class QWidget;

// Refusal of the clerk's input: an information box with the single button "OK".
void showInfo(QWidget* parent, const QString& text);
// A question with "OK" and "Zrušit" (the word of Qt's own Czech dialogs) and
// no icon; true for "OK".
bool confirmOkCancel(QWidget* parent, const QString& text);
// The general error report: a command that failed shows its error's text.
void showErrorReport(QWidget* parent, const QString& text);

// Runs one command; an error it does not handle ends the command, is shown
// by the general error report, and the program goes on. Exceptions never
// cross the event loop. Returns false when the command failed.
//
// A command may run others within it (a value it assigns runs the change
// handler of another box). Those report nothing themselves: the first error of
// them all is shown once, when the outermost command of the same event loop
// has ended, and that command returns false too. A modal dialog's commands run
// in a loop of their own and report as they end.
template <typename F> bool guarded(QWidget* parent, F&& command);

// The text the general error report shows for the exception being handled
// (call it inside a catch block).
QString currentErrorText();
// Runs a step whose error is to be collected rather than reported at once:
// the error's text, or nothing when the step succeeded.
template <typename F> std::optional<QString> errorOf(F&& step);

namespace GuardDetail {
void enter();
void fail();
bool leave(QWidget* parent); // false when an error was reported
} // namespace GuardDetail

template <typename F> bool guarded(QWidget* parent, F&& command) {
    GuardDetail::enter();
    bool ok = true;
    try {
        std::forward<F>(command)();
    } catch (...) {
        GuardDetail::fail();
        ok = false;
    }
    return GuardDetail::leave(parent) && ok;
}

template <typename F> std::optional<QString> errorOf(F&& step) {
    try {
        std::forward<F>(step)();
        return std::nullopt;
    } catch (...) {
        return currentErrorText();
    }
}
