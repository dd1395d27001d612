/*
 * Helps keyboard users of a window: Ctrl+Tab shortcuts that cycle a tab bar, reading the Alt
 * letter marked by "&" in a caption, and giving Alt letters to field labels that lack one.
 * giveAltLetters first walks every child widget of the window. It notes the letters already in use
 * for each pane, and for the area outside all panes as slot 0. It queues buddy labels that have no
 * letter yet. Outside labels are then marked against every letter in use. Each pane's labels are
 * marked against only the outside letters and that pane's own letters, so two panes may share a
 * letter. withAltLetter places the "&".
 */
#include "app/widgets/Keyboard.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <limits>
#include <vector>

void stepTabsWithCtrlTab(QWidget* window, QTabBar* tabs) {
    auto step = [tabs](int by) {
        const int count = tabs->count();
        // Adding count keeps the dividend non-negative, because C++ % of a negative number is
        // negative: with 3 tabs, stepping back from 0 gives (0 - 1 + 3) % 3 = 2, which wraps to
        // the last tab.
        if (count > 0)
            tabs->setCurrentIndex((tabs->currentIndex() + by + count) % count);
    };
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), window);
    QObject::connect(next, &QShortcut::activated, tabs, [step] { step(1); });
    // Built without a key so that both sequences can be set at once with setKeys.
    auto* previous = new QShortcut(window);
    // With Shift held, Tab arrives as Backtab on most platforms; both are taken.
    previous->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)});
    QObject::connect(previous, &QShortcut::activated, tabs, [step] { step(-1); });
}

QChar altLetter(const QString& caption) {
    // A "&&" is a literal ampersand and is skipped whole, and a lone "&" at the very end marks
    // nothing. For example, "A&&B &exit" gives 'E'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

namespace {

bool usable(QChar c) {
    return c.unicode() < 128 && c.isLetterOrNumber();
}

// The caption with an Alt letter none of `taken` has, or empty when it has none.
QString withAltLetter(const QString& caption, const QSet<QChar>& taken) {
    // Pass 0 accepts only word initials. Pass 1 accepts any position, so a letter inside a word is
    // used only when no initial is free. Letters are compared with taken in upper case.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < caption.size(); ++i) {
            const QChar c = caption[i];
            const bool initial = i == 0 || !caption[i - 1].isLetterOrNumber();
            if (!usable(c) || (pass == 0 && !initial) || taken.contains(c.toUpper()))
                continue;
            // Existing ampersands on both sides are doubled so that they stay literal; only the
            // inserted one marks. With 'T' taken, "Tax & fees" becomes "Tax && &fees".
            QString marked = caption.left(i);
            marked.replace(u'&', QStringLiteral("&&"));
            QString rest = caption.mid(i);
            rest.replace(u'&', QStringLiteral("&&"));
            return marked + u'&' + rest;
        }
    }
    return {};
}

// The captions of a widget that can carry an Alt letter.
QStringList captionsOf(QWidget* w) {
    // A label counts only when it has a buddy, because only then does its letter move the focus.
    // Menu bars and tab bars give one caption per item.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return {b->text()};
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->buddy() ? QStringList{l->text()} : QStringList();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return {g->title()};
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        QStringList titles;
        for (QAction* a : bar->actions())
            titles << a->text();
        return titles;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    return {};
}

} // namespace

void giveAltLetters(QWidget* window, const QList<QList<QWidget*>>& panes) {
    // Returns 1 plus the index of the first pane holding w, or 0 for widgets outside every pane;
    // that is why both vectors below have one extra slot.
    auto paneOf = [&](const QWidget* w) {
        for (qsizetype i = 0; i < panes.size(); ++i)
            for (const QWidget* p : panes[i])
                if (p == w || p->isAncestorOf(w))
                    return int(i) + 1;
        return 0; // outside every pane
    };
    std::vector<QSet<QChar>> used(panes.size() + 1);
    std::vector<QList<QLabel*>> waiting(panes.size() + 1);
    // findChildren is recursive, so this also returns widgets of child windows; those are skipped
    // because their letters do not compete with this window's.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window)
            continue;
        const int pane = paneOf(w);
        auto* l = qobject_cast<QLabel*>(w);
        // Only nonblank buddy labels without a letter are queued. Every other widget just records
        // the letters it already has.
        if (l && l->buddy() && altLetter(l->text()).isNull() && !l->text().trimmed().isEmpty()) {
            waiting[pane] << l;
            continue;
        }
        for (const QString& caption : captionsOf(w))
            if (const QChar c = altLetter(caption); !c.isNull())
                used[pane] << c;
    }
    // What stands outside the panes is seen with every pane, so it goes first
    // and keeps clear of every pane's own letters.
    QSet<QChar> everywhere;
    for (const QSet<QChar>& letters : used)
        everywhere |= letters;
    for (QLabel* l : std::as_const(waiting[0])) {
        const QString marked = withAltLetter(l->text(), everywhere);
        if (marked.isEmpty())
            continue;
        l->setText(marked);
        everywhere << altLetter(marked);
        used[0] << altLetter(marked);
    }
    for (std::size_t pane = 1; pane < used.size(); ++pane) {
        // Other panes' letters are left out of taken, because those panes are never shown together
        // with this one.
        QSet<QChar> taken = used[0] | used[pane];
        QList<QLabel*> left = waiting[pane];
        // The label with the fewest letters still free goes first, so that a
        // short one ("do") is not left without any.
        while (!left.isEmpty()) {
            qsizetype pick = 0;
            qsizetype fewest = std::numeric_limits<qsizetype>::max();
            // Counts the distinct upper-case letters of each remaining label that are still free.
            // The strict < keeps the earliest label on a tie.
            for (qsizetype i = 0; i < left.size(); ++i) {
                QSet<QChar> free;
                for (QChar c : left[i]->text())
                    if (usable(c) && !taken.contains(c.toUpper()))
                        free << c.toUpper();
                if (free.size() < fewest) {
                    fewest = free.size();
                    pick = i;
                }
            }
            QLabel* l = left.takeAt(pick);
            const QString marked = withAltLetter(l->text(), taken);
            // A label with no free letter stays unmarked; it has already been removed from left,
            // so the loop still ends.
            if (marked.isEmpty())
                continue;
            l->setText(marked);
            taken << altLetter(marked);
        }
    }
}
