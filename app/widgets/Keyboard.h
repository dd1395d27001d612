#pragma once

#include <QChar>
#include <QList>

class QString;
class QTabBar;
class QWidget;

// Ctrl+Tab and Ctrl+Shift+Tab anywhere in the window step through the tabs,
// round at the ends, as in a tabbed dialog.
void stepTabsWithCtrlTab(QWidget* window, QTabBar* tabs);

// Gives every label that names a field (has a buddy) and has no Alt letter
// yet one of its own letters, so that Alt and the letter puts the cursor in
// the field; the text shown stays the same, the letter underlined. Word
// initials are preferred, plain letters and digits only. A letter is taken
// only once among what can be seen together: panes are the parts of the
// window shown one at a time (tabs, categories, each one or more widgets),
// so letters differ within a pane and from everything outside the panes
// (buttons, menus, other labels).
void giveAltLetters(QWidget* window, const QList<QList<QWidget*>>& panes);

// The Alt letter of a caption ("&Ukončit" gives 'U'), upper-case; null when none.
QChar altLetter(const QString& caption);
