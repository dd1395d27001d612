/*
 * Shows the program's message boxes with one fixed title and fixed button captions. It also turns
 * the exception being handled into report text. A stack of scopes keeps the nesting state behind
 * guarded(). enter opens a scope whenever the event-loop level differs from the top scope's level,
 * or else deepens the top scope. fail keeps only the first error of a scope. leave closes the
 * scope at depth zero and shows that error.
 */
#include "app/widgets/Messages.h"

#include "base/AppError.h"

#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

// The window title of every box shown here.
const QString kTitle = QStringLiteral("Lorvena");

} // namespace

void showInfo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, kTitle, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("InfoBox"));
    // The caption is set explicitly, so it does not depend on the language of Qt's own button
    // texts.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool confirmOkCancel(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Zrušit"));
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

void showErrorReport(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

QString currentErrorText() {
    try {
        // Rethrows the exception currently being handled; with no such exception, the language
        // calls std::terminate, so this must run inside a catch block.
        throw;
    } catch (const AppError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Neočekávaná chyba.");
    }
}

namespace GuardDetail {
namespace {

// Commands running inside one another in one event loop; a modal dialog's
// loop starts a scope of its own.
struct Scope {
    int loopLevel = 0;
    int depth = 0;
    std::optional<QString> error;
};
QList<Scope>& scopes() {
    static QList<Scope> s;
    return s;
}

} // namespace

void enter() {
    const int level = QThread::currentThread()->loopLevel();
    // A modal dialog runs a deeper event loop, so its commands get a scope of their own, and their
    // errors are reported when they end.
    if (scopes().isEmpty() || scopes().last().loopLevel != level)
        scopes().append(Scope{level, 0, std::nullopt});
    ++scopes().last().depth;
}

void fail() {
    Scope& scope = scopes().last();
    if (!scope.error)
        scope.error = currentErrorText();
}

bool leave(QWidget* parent) {
    // An inner command returns true here even if it failed, because its error waits in the scope
    // for the outermost command.
    if (--scopes().last().depth > 0)
        return true;
    const std::optional<QString> error = scopes().takeLast().error;
    if (error)
        showErrorReport(parent, *error);
    return !error;
}

} // namespace GuardDetail
