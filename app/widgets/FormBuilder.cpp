/*
 * Factories that create each Qt control with its parent, its object name and an optional tooltip,
 * plus row, which places finished controls at fixed pixel positions. dropDown and editableCombo
 * create a DropDown, so that setDropDownWidth can delay the list width until the list opens; date
 * creates a DateField. row also makes a label the buddy of the field that follows it, so the
 * label's Alt letter moves focus to that field. showKeysInHint appends a button's keys to its
 * existing tooltip.
 */
#include "app/widgets/FormBuilder.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace Form {

namespace {

// An empty hint leaves the tooltip unset.
template <typename W> W* named(W* w, const QString& name, const QString& hint) {
    w->setObjectName(name);
    if (!hint.isEmpty())
        w->setToolTip(hint);
    return w;
}

// A drop-down that gives its opened list the width asked for when the list
// is opened: the list is made then, not with the form.
class DropDown : public QComboBox {
public:
    using QComboBox::QComboBox;
    void setListWidth(int width) { m_listWidth = width; }
    // The width is applied every time the list opens; the default of 0 leaves Qt's own width.
    void showPopup() override {
        if (m_listWidth > 0)
            view()->setMinimumWidth(m_listWidth);
        QComboBox::showPopup();
    }

private:
    int m_listWidth = 0;
};

// A date field that is one stop for Tab: the arrows Left and Right step
// between its day, month and year, Up and Down change the one selected.
class DateField : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // The date edit's own version steps through day, month and year first;
    // skipping it on purpose is what makes Tab leave at once.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call)
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    // Only unmodified Left and Right are handled here. The index moves by one but stops at the
    // first and last section, the section is selected again so typing replaces it, and the key is
    // accepted so QDateEdit never moves its text cursor. Shifted arrows and every other key reach
    // QDateEdit.
    void keyPressEvent(QKeyEvent* event) override {
        const bool left = event->key() == Qt::Key_Left;
        if ((left || event->key() == Qt::Key_Right) && event->modifiers() == Qt::NoModifier) {
            const int to = currentSectionIndex() + (left ? -1 : 1);
            if (to >= 0 && to < sectionCount())
                setCurrentSectionIndex(to);
            setSelectedSection(currentSection());
            event->accept();
            return;
        }
        QDateEdit::keyPressEvent(event);
    }
};

} // namespace

QLabel* label(QWidget* parent, const QString& name, const QString& caption, bool bold) {
    auto* l = named(new QLabel(caption, parent), name, {});
    if (bold) {
        // The label's own font is copied, so only the weight changes.
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QComboBox* dropDown(QWidget* parent, const QString& name, const QStringList& items, int selected,
                    const QString& hint) {
    auto* c = named(new DropDown(parent), name, hint);
    c->addItems(items);
    c->setCurrentIndex(selected);
    return c;
}

QComboBox* editableCombo(QWidget* parent, const QString& name, const QStringList& items,
                         const QString& hint) {
    auto* c = named(new DropDown(parent), name, hint);
    c->setEditable(true);
    // NoInsert keeps typed text out of the item list when Enter is pressed.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    return c;
}

QSpinBox* spin(QWidget* parent, const QString& name, int min, int max, int value, const QString& hint) {
    auto* s = named(new QSpinBox(parent), name, hint);
    // The range is set before the value: the other way round, a value of 150 would first be
    // clamped to QSpinBox's default maximum of 99.
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QLineEdit* edit(QWidget* parent, const QString& name, const QString& hint) {
    return named(new QLineEdit(parent), name, hint);
}

QDateEdit* date(QWidget* parent, const QString& name, const QString& hint) {
    auto* d = named(new DateField(parent), name, hint);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    // Dates before 1 January 1900 cannot be entered.
    d->setMinimumDate(QDate(1900, 1, 1));
    return d;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    return named(new QPushButton(caption, parent), name, hint);
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    return named(new QCheckBox(caption, parent), name, hint);
}

QRadioButton* radio(QWidget* parent, const QString& name, const QString& caption, const QString& hint) {
    return named(new QRadioButton(caption, parent), name, hint);
}

void showKeysInHint(QAbstractButton* button, const QKeySequence& keys) {
    const QString named = keys.toString(QKeySequence::NativeText);
    // A caption without an & letter gives an empty sequence and leaves the tooltip unchanged.
    if (named.isEmpty())
        return;
    const QString hint = button->toolTip();
    // For example, a hint "Zavřít" with Alt+U becomes "Zavřít (Alt+U)".
    button->setToolTip(hint.isEmpty() ? named : QStringLiteral("%1 (%2)").arg(hint, named));
}

void showKeysInHint(QAbstractButton* button) {
    showKeysInHint(button, QKeySequence::mnemonic(button->text()));
}

void setDropDownWidth(QComboBox* combo, int width) {
    // Drop-downs made here receive the width when their list opens; any other combo box has it set
    // on its view at once.
    if (auto* made = dynamic_cast<DropDown*>(combo))
        made->setListWidth(width);
    else
        combo->view()->setMinimumWidth(width);
}

void row(int x, int y, std::initializer_list<Cell> cells, int gap) {
    QLabel* naming = nullptr;
    for (const Cell& c : cells) {
        // A label names the field that follows it on its line.
        auto* l = qobject_cast<QLabel*>(c.widget);
        // naming holds the last label with a caption. A non-label widget right after it becomes
        // its buddy, while a label with an empty caption, or any field, clears naming.
        if (naming && !l && !naming->buddy())
            naming->setBuddy(c.widget);
        naming = l && !l->text().isEmpty() ? l : nullptr;
        const int w = c.width > 0 ? c.width : c.widget->sizeHint().width();
        const bool isLabel = qobject_cast<QLabel*>(c.widget) != nullptr;
        // Labels keep their natural height and are centred in the 21-pixel line: a 15-pixel label
        // at y 100 goes to y 103.
        const int h = isLabel ? c.widget->sizeHint().height() : 21;
        c.widget->setGeometry(x, isLabel ? y + (21 - h) / 2 : y, w, h);
        // With widths 60 and 100 starting at x 10 and the default gap of 4, the second cell starts
        // at x 74.
        x += w + gap;
    }
}

} // namespace Form
