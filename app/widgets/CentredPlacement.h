#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

class QWidget;

// Centres a dialog over another window by their outer frames: left = other's
// left + (other's width - own width) / 2, top likewise, truncating toward
// zero; with `keepOnScreen` a negative left or top becomes 0.
//
// A window's frame is known only once the window manager has put it around
// the shown window, which on a busy machine can be long after the first
// paint, and a window manager may set it more than once (a stub of 1 x 1
// pixels first, with openbox). So place() is
// called when the dialog is shown: it takes the other window's frame for the
// dialog's until its own is known, and then watches the frame (on every move,
// resize and activation, and on a short timer) until it has stood where the
// rule says for a moment, placing the dialog again whenever it stands elsewhere.
class CentredPlacement : public QObject {
    Q_OBJECT
public:
    CentredPlacement(QWidget* dialog, const QWidget* over, bool keepOnScreen);

    void place();
    // The placement a dialog was given at construction.
    static CentredPlacement* of(QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool frameKnown() const;
    QPoint ruleFor(const QRect& ownFrame) const;
    void check();

    QWidget* m_dialog;
    const QWidget* m_over;
    bool m_keepOnScreen;
    QTimer m_watch;
    QElapsedTimer m_since;    // since the dialog was shown
    qint64 m_rightSince = -1; // since it last came to stand where the rule says
};
