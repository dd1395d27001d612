#include "app/widgets/CentredPlacement.h"

#include <QEvent>
#include <QMargins>
#include <QWidget>
#include <algorithm>

namespace {

// How long the watch lasts at most: a platform that never frames a window
// (offscreen) ends it here, and so does a window manager that will not let
// the dialog stand where the rule says (off the screen, say).
constexpr qint64 kWatchMs = 10000;
// How long a framed dialog must stand right before the watch ends: a window
// manager may still adjust its frame just after the first.
constexpr qint64 kSettleMs = 500;

QMargins frameMargins(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect client = w->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

} // namespace

CentredPlacement::CentredPlacement(QWidget* dialog, const QWidget* over, bool keepOnScreen)
    : QObject(dialog), m_dialog(dialog), m_over(over), m_keepOnScreen(keepOnScreen) {
    dialog->installEventFilter(this);
    m_watch.setInterval(15);
    connect(&m_watch, &QTimer::timeout, this, &CentredPlacement::check);
}

CentredPlacement* CentredPlacement::of(QWidget* dialog) {
    return dialog->findChild<CentredPlacement*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CentredPlacement::frameKnown() const {
    // While the window manager builds its frame, the frame Qt reports can
    // be a 1 x 1 stub at the client's corner; centred by that, the dialog
    // would put its corner in the middle of the other window.
    const QRect frame = m_dialog->frameGeometry();
    const QRect client = m_dialog->geometry();
    return frame != client && frame.contains(client);
}

QPoint CentredPlacement::ruleFor(const QRect& own) const {
    const QRect over = m_over->frameGeometry();
    int left = over.x() + (over.width() - own.width()) / 2;
    int top = over.y() + (over.height() - own.height()) / 2;
    if (m_keepOnScreen) {
        left = std::max(0, left);
        top = std::max(0, top);
    }
    return {left, top};
}

void CentredPlacement::place() {
    m_since.start();
    m_rightSince = -1;
    m_watch.start();
    if (frameKnown()) {
        m_dialog->move(ruleFor(m_dialog->frameGeometry()));
        return;
    }
    // Until the window manager has framed the dialog, a move places its
    // client area; the frame of the window it is centred over is the likely
    // one, so the client goes where that frame would put it.
    const QMargins likely = frameMargins(m_over);
    m_dialog->move(ruleFor(m_dialog->frameGeometry().marginsAdded(likely)) +
                   QPoint(likely.left(), likely.top()));
}

void CentredPlacement::check() {
    if (!m_watch.isActive())
        return;
    if (!m_dialog->isVisible()) {
        m_watch.stop();
        return;
    }
    const qint64 now = m_since.elapsed();
    if (now > kWatchMs) {
        m_watch.stop();
        return;
    }
    if (!frameKnown())
        return;
    const QRect own = m_dialog->frameGeometry();
    const QPoint meant = ruleFor(own);
    if (own.topLeft() != meant) {
        m_rightSince = -1;
        m_dialog->move(meant);
        return;
    }
    if (m_rightSince < 0)
        m_rightSince = now;
    else if (now - m_rightSince > kSettleMs)
        m_watch.stop();
}

bool CentredPlacement::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == m_dialog && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Paint ||
                                type == QEvent::WindowActivate))
        check();
    return QObject::eventFilter(watched, event);
}
