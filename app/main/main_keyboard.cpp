// Driving the main window from the keyboard alone.
#include "app/main/main.h"
#include "app/widgets/FormBuilder.h"
#include "app/widgets/Keyboard.h"
#include "app/widgets/PositionPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QToolButton>

void TForm1::setUpKeyboard() {
    linkPositionGrid(panels, 2);

    // Ctrl+P prints as "TISK" does; Enter in a field still never prints.
    const QKeySequence print(Qt::CTRL | Qt::Key_P);
    auto* printShortcut = new QShortcut(print, this);
    connect(printShortcut, &QShortcut::activated, Button1, &QToolButton::click);
    Form::showKeysInHint(Button1, print);
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{Button2, Button4, Button5, Button7, CheckBox1, Button3})
        Form::showKeysInHint(b);

    // The drop-down part of "TISK" opens with the arrow down (or Alt+Down, F4)
    // while the button has the focus, as a split button does.
    auto* dropDown = new QShortcut(Button1);
    dropDown->setKeys(
        {QKeySequence(Qt::Key_Down), QKeySequence(Qt::ALT | Qt::Key_Down), QKeySequence(Qt::Key_F4)});
    dropDown->setContext(Qt::WidgetShortcut);
    connect(dropDown, &QShortcut::activated, Button1, [this] {
        if (Button1->menu())
            Button1->showMenu();
    });

    stepTabsWithCtrlTab(this, TabControl1);

    giveClauseLetters();
    m_keyboardSet = true;
}

void TForm1::giveClauseLetters() {
    // Every field named by a label is reached with Alt and a letter of the
    // label; the four clause boxes are never seen together. Run again for
    // each box made later: labels with a letter keep it, and a box's letters
    // depend only on its own labels and on what stands outside the boxes.
    giveAltLetters(this, {{GroupBox1}, {GroupBox2}, {GroupBox3}, {GroupBox4}});
}
