/*
 * Qt Test suite that drives the settings dialog, TForm2, which it reaches as the main window's
 * Form2 member, inside a sandboxed data directory. For each test, init creates a fresh sandbox, a
 * MessageBoxAnswerer that records every message text, and the main window, and cleanup tears them
 * down in reverse order. A test seeds values through SettingsStore or raw file bytes, then opens
 * the dialog and acts on it through clicks, keys and widget setters. It then checks the stored
 * bytes, the widget state and the recorded messages. The logo tests answer the modal QFileDialog
 * through a polling timer, and the saved-clause tests rebuild the main window after rewriting the
 * clauses file.
 */
#include "JpegEncoder.h"
#include "TestSupport.h"
#include "UiSupport.h"

#include "app/settings/LogoFileDialog.h"
#include "app/settings/settings.h"
#include "applicant/SavedClauses.h"
#include "base/AppError.h"
#include "logo/JpegDecoder.h"
#include "logo/LogoConversion.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The one message that pressOk expects to be recorded for a successful OK; comparing the whole
// list also catches any extra or missing message box.
const QString kSaved =
    QStringLiteral("Nastavení bylo uloženo. Některé změny se projeví při příštím spuštění aplikace.");

// Opens a new store on each call, so the value reflects the file as it stands on disk. A missing
// key comes back as "<absent>", which calibrationValues also uses as its marker for a removed key.
QString readSetting(const QString& section, const QString& key) {
    return SettingsStore(DataDir::settingsFile()).ReadString(section, key, QStringLiteral("<absent>"));
}

// Each call opens its own store on the settings file. Tests call it before opening the dialog so
// that the dialog loads the written value.
void writeSetting(const QString& section, const QString& key, const QString& value) {
    SettingsStore(DataDir::settingsFile()).WriteString(section, key, value);
}

// The lines of one section as they stand in the file, CR LF included.
QString sectionText(const QString& section) {
    // Decoded through AnsiText so the text compares with the 8-bit file content the dialog writes.
    const QString text = AnsiText::decode(readBytes(DataDir::settingsFile()));
    // The header must be followed by CR LF; a missing section, or a header with another line
    // ending, gives an empty string.
    const qsizetype start = text.indexOf(u'[' + section + QStringLiteral("]\r\n"));
    if (start < 0)
        return {};
    // The section ends where "\r\n[" starts the next header. Taking next + 2 keeps the last key's
    // CR LF and drops the next header. For "[A]\r\nx=1\r\n[B]", start is 0 and next is 8, so the
    // length is 10 and the result is "[A]\r\nx=1\r\n". The last section runs to the end of the
    // file.
    const qsizetype next = text.indexOf(QStringLiteral("\r\n["), start);
    return next < 0 ? text.mid(start) : text.mid(start, next + 2 - start);
}

// Collects the numbers of GroupBox1 to GroupBox12 that exist and are visible, in ascending order.
// The expected lists in the tests rely on that order.
QList<int> visibleGroupBoxes(TForm2* d) {
    QList<int> out;
    for (int n = 1; n <= 12; ++n)
        if (QGroupBox* g = d->findChild<QGroupBox*>(QStringLiteral("GroupBox%1").arg(n)); g && g->isVisible())
            out << n;
    return out;
}

// Types text the way a keyboard would, letters with diacritics included.
void typeText(QWidget* w, const QString& text) {
    // Each character goes as a key event with Key_unknown and the character as its text. Letters
    // such as ž therefore arrive as text input, whatever key code they would have.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// These three helpers find a widget by its numbered object name and return null when no such child
// exists.
QSpinBox* spin(TForm2* d, int n) {
    return d->findChild<QSpinBox*>(QStringLiteral("SpinEdit%1").arg(n));
}
QLineEdit* edit(TForm2* d, int n) {
    return d->findChild<QLineEdit*>(QStringLiteral("Edit%1").arg(n));
}
QCheckBox* check(TForm2* d, int n) {
    return d->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n));
}

// Runs `answer` on the picture dialog once it is up (the file list loads in
// the background, so it waits for the list to settle first).
class PictureDialogAnswerer : public QObject {
public:
    // The timer polls every 20 ms for a visible QFileDialog as the active modal widget. The
    // answerer has to exist before the click that opens the dialog, because that click blocks in
    // the dialog's own event loop, and only the timer can act from there.
    explicit PictureDialogAnswerer(std::function<void(QFileDialog*)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the answer runs, because answers call qWaitFor, which processes
            // events and would otherwise let the timer fire again and answer twice.
            m_timer.stop();
            // Tells the test that the dialog did come up; if it never appears, this stays false
            // and the QVERIFY on seen fails.
            seen = true;
            m_answer(dialog);
            // An answer that did not close the dialog must fail the test, not hang it.
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start();
    }
    // Written only from the timer slot and read by the test after the click returns.
    bool seen = false;

private:
    // Called once, with the dialog that was found; it may accept, reject or leave the dialog open.
    std::function<void(QFileDialog*)> m_answer;
    // Owned as a member, so destroying the answerer also stops the polling.
    QTimer m_timer;
};

// The clerk types the full name into the file name field and presses Enter.
void typeFileName(QFileDialog* dialog, const QString& path) {
    // Relies on the object name of the line edit in Qt's widget-based file dialog. A failed
    // QVERIFY here returns only from this helper, not from the test.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(path);
    // Return in the name field accepts the dialog with the typed path.
    QTest::keyClick(name, Qt::Key_Return);
}

// Reads the names shown under the list view's current root. It gives an empty list when there is
// no list view, for example with a native dialog.
QStringList listedFiles(QFileDialog* dialog) {
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList out;
    if (!view)
        return out;
    const QModelIndex root = view->rootIndex();
    // The rows come from a model that fills in the background, so callers poll this with qWaitFor
    // until the count they expect appears.
    for (int i = 0; i < view->model()->rowCount(root); ++i)
        out << view->model()->index(i, 0, root).data().toString();
    // Sorted so that comparisons do not depend on the order in which the model reports entries.
    out.sort();
    return out;
}

} // namespace

// Each private slot is one test, and each slot ending in _data supplies the rows of the slot with
// the same name.
class TestSettingsDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void reopensOnGeneral();
    void categoryShowsItsBoxes_data();
    void categoryShowsItsBoxes();
    void bookSheetSpinBoxesOutOfKeyboardReach();
    void cancelKeepsStoredState_data();
    void cancelKeepsStoredState();
    void calibrationValues_data();
    void calibrationValues();
    void spinBoxesTakeNoTyping();
    void designationForm_data();
    void designationForm();
    void badNumberLoadsEverythingElse();
    void unreadableFileDisablesOk();
    void bookCountersSeeded();
    void savesEveryValueInOrder();
    void officeNameAndIdentificationEditable();
    void placementOverMainWindow_data();
    void placementOverMainWindow();
    void savedClausesInCzechOrder();
    void deleteSavedClause_data();
    void deleteSavedClause();
    void deleteWithoutSelection();
    void deletionThatCannotBeWrittenKeepsClause();
    void logoFilterPatterns_data();
    void logoFilterPatterns();
    void logoDialogListsPictures();
    void logoChoiceAndCancel();
    void largeLogoPreviewScaled();
    void undecodableLogoChangesNothing();
    void logoDialogPreviewsThePicture_data();
    void logoDialogPreviewsThePicture();

private:
    // openDialog shows the same Form2 each time, so tests can check what survives a hide and a
    // reopen.
    TForm2* openDialog();
    void restartWithSavedClauses(const QStringList& lines);
    void selectSavedClause(TForm2* d, const QString& name);
    void pressOk(TForm2* d);

    // The sandbox outlives the main window and the answerer, because cleanup resets them in the
    // reverse of their creation order.
    std::unique_ptr<AppDataSandbox> m_box;
    std::unique_ptr<TForm1> m_main;
    std::unique_ptr<MessageBoxAnswerer> m_answers;
};

// Runs before every test function and every data row, so each starts from a new sandbox with the
// default settings and clause files.
void TestSettingsDialog::init() {
    m_box = std::make_unique<AppDataSandbox>();
    m_answers = std::make_unique<MessageBoxAnswerer>();
    m_main = createWindows();
    // Shown so that the dialog has a visible main window to be placed over and modal messages have
    // a parent to appear on.
    m_main->show();
}

void TestSettingsDialog::cleanup() {
    // The windows go first, while the answerer and sandbox still exist for anything they do on
    // destruction.
    m_main.reset();
    m_answers.reset();
    m_box.reset();
}

TForm2* TestSettingsDialog::openDialog() {
    TForm2* d = m_main->Form2;
    d->show();
    // Any error report the dialog defers during show comes up here and is answered by the
    // MessageBoxAnswerer before the test goes on.
    QCoreApplication::processEvents(); // lets a deferred error report come up and be answered
    return d;
}

void TestSettingsDialog::restartWithSavedClauses(const QStringList& lines) {
    // The old main window is destroyed before the file is rewritten, so the new one loads the
    // clause list from the new content.
    m_main.reset();
    QString text;
    // Every line, the last included, ends with CR LF; deleteSavedClause builds its expected bytes
    // the same way.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    QVERIFY(writeBytes(DataDir::savedClausesFile(), AnsiText::encode(text)));
    m_main = createWindows();
    m_main->show();
}

void TestSettingsDialog::selectSavedClause(TForm2* d, const QString& name) {
    const QList<QListWidgetItem*> found = d->ListBox2->findItems(name, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    // Clicks the centre of the item's rectangle, so selection goes through the mouse path as a
    // user's would.
    QTest::mouseClick(d->ListBox2->viewport(), Qt::LeftButton, {},
                      d->ListBox2->visualItemRect(found.first()).center());
    // Exactly this one item must end up selected, not just included in the selection.
    QCOMPARE(d->ListBox2->selectedItems(), QList<QListWidgetItem*>{found.first()});
}

QStringList itemTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

void TestSettingsDialog::pressOk(TForm2* d) {
    // Only the messages added by this click count: exactly kSaved and nothing else, and the dialog
    // must have closed.
    const qsizetype before = m_answers->texts.size();
    QTest::mouseClick(d->Button1, Qt::LeftButton);
    QCOMPARE(m_answers->texts.mid(before), QStringList{kSaved});
    QVERIFY(!d->isVisible());
}

// The dialog opens on the first category. After moving to the last category and cancelling, it
// reopens on row 0 with the first category's boxes 5 and 9.
void TestSettingsDialog::reopensOnGeneral() {
    TForm2* d = openDialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Nastavení"));
    QCOMPARE(d->size(), QSize(898, 508));
    QCOMPARE(d->ListBox1->currentItem()->text(), QStringLiteral("Obecné"));
    QCOMPARE(visibleGroupBoxes(d), (QList<int>{5, 9}));

    d->ListBox1->setFocus();
    // End jumps to the last row, which shows only box 12.
    QTest::keyClick(d->ListBox1, Qt::Key_End);
    QCOMPARE(visibleGroupBoxes(d), QList<int>{12});
    QTest::mouseClick(d->Button3, Qt::LeftButton);
    QVERIFY(!d->isVisible());

    openDialog();
    QCOMPARE(d->ListBox1->currentRow(), 0);
    QVERIFY(d->ListBox1->currentItem()->isSelected());
    QCOMPARE(visibleGroupBoxes(d), (QList<int>{5, 9}));
    QCOMPARE(d->findChild<QGroupBox*>(QStringLiteral("GroupBox9"))->pos(), QPoint(192, 170));
    // Neither opening nor cancelling may raise any message.
    QCOMPARE(m_answers->texts, QStringList());
}

// Each row gives a category's list row, its label and the group boxes it should show, in ascending
// order.
void TestSettingsDialog::categoryShowsItsBoxes_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QList<int>>("boxes");
    QTest::newRow("general") << 0 << "Obecné" << QList<int>{5, 9};
    QTest::newRow("organisation") << 1 << "Organizace" << QList<int>{6};
    QTest::newRow("clauses") << 2 << "Vidimace a legalizace" << QList<int>{2, 3, 10};
    QTest::newRow("books") << 3 << "Ověřovací knihy" << QList<int>{11};
    QTest::newRow("legal acts") << 4 << "Lorvena právního jednání" << QList<int>{7, 8};
    QTest::newRow("clause sheet") << 5 << "Nastavení tisku doložek" << QList<int>{1};
    QTest::newRow("book sheet") << 6 << "Nast. tisku štítků do knihy" << QList<int>{12};
}

void TestSettingsDialog::categoryShowsItsBoxes() {
    QFETCH(int, row);
    QFETCH(QString, category);
    QFETCH(QList<int>, boxes);
    TForm2* d = openDialog();
    QListWidgetItem* item = d->ListBox1->item(row);
    QCOMPARE(item->text(), category);
    // Every category row must be 30 pixels tall.
    QCOMPARE(d->ListBox1->visualItemRect(item).height(), 30);
    // Clicked through the viewport, not with setCurrentRow, so the switch happens through real
    // mouse selection.
    QTest::mouseClick(d->ListBox1->viewport(), Qt::LeftButton, {},
                      d->ListBox1->visualItemRect(item).center());
    QCOMPARE(visibleGroupBoxes(d), boxes);
}

// Forty Tab presses on the last category must never focus SpinEdit1 to SpinEdit8, which belong to
// a hidden page, but must reach SpinEdit9 to SpinEdit14.
void TestSettingsDialog::bookSheetSpinBoxesOutOfKeyboardReach() {
    TForm2* d = openDialog();
    d->activateWindow();
    // Keyboard focus only moves inside the active window, so the test waits for activation first.
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->ListBox1->setCurrentRow(6);
    d->ListBox1->setFocus();
    QSet<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    for (int n = 1; n <= 8; ++n) {
        QVERIFY(!spin(d, n)->isVisible());
        QVERIFY2(!reached.contains(spin(d, n)), qPrintable(QStringLiteral("SpinEdit%1 reached").arg(n)));
    }
    // The walk did go through the visible ones.
    for (int n = 9; n <= 14; ++n)
        QVERIFY2(reached.contains(spin(d, n)), qPrintable(QStringLiteral("SpinEdit%1 not reached").arg(n)));
}

// Each row gives the stored value and whether the dialog is left with the close box or with
// Button3. Only the exact text "1" shows ticked, so "yes" shows unticked.
void TestSettingsDialog::cancelKeepsStoredState_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("0, Zrušit") << "0" << false;
    QTest::newRow("1, Zrušit") << "1" << false;
    QTest::newRow("0, close box") << "0" << true;
    QTest::newRow("1, close box") << "1" << true;
    QTest::newRow("other than 1 shows unticked") << "yes" << false;
}

void TestSettingsDialog::cancelKeepsStoredState() {
    QFETCH(QString, stored);
    QFETCH(bool, closeBox);
    writeSetting(QStringLiteral("Zalozky"), QStringLiteral("Legalizace"), stored);
    // A byte snapshot, so that leaving without OK must leave the file exactly as it was, not just
    // equal in value.
    const QByteArray before = readBytes(DataDir::settingsFile());

    TForm2* d = openDialog();
    QCOMPARE(check(d, 2)->isChecked(), stored == u"1");
    // Clicks at (6, 10), near the left edge where the box indicator is drawn, so the click toggles
    // the state.
    QTest::mouseClick(check(d, 2), Qt::LeftButton, {}, QPoint(6, 10));
    QCOMPARE(check(d, 2)->isChecked(), stored != u"1");
    edit(d, 1)->setText(QStringLiteral("Nový ověřovatel"));
    if (closeBox)
        d->close();
    else
        QTest::mouseClick(d->Button3, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(readBytes(DataDir::settingsFile()), before);

    openDialog();
    // On reopen both the check box and the edited name are reloaded from the file, discarding the
    // unsaved changes.
    QCOMPARE(check(d, 2)->isChecked(), stored == u"1");
    QCOMPARE(edit(d, 1)->text(), QStringLiteral("Zoz Azira"));
}

// Each row gives a key, the spin box showing it, the stored text, the value shown and the text
// saved back.
void TestSettingsDialog::calibrationValues_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("spinEdit");
    QTest::addColumn<QString>("stored"); // "<absent>" removes the key
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("saved");
    // Values are kept within 0 to 10000: -5 shows 0, 20000 shows 10000, "+7" reads as 7, and an
    // absent key shows 0 and is saved as "0".
    QTest::newRow("negative clamped") << "c" << 3 << "-5" << 0 << "0";
    QTest::newRow("too large clamped") << "kz" << 13 << "20000" << 10000 << "10000";
    QTest::newRow("upper limit") << "w" << 8 << "10000" << 10000 << "10000";
    QTest::newRow("plus sign") << "ky" << 14 << "+7" << 7 << "7";
    QTest::newRow("absent key") << "c" << 3 << "<absent>" << 0 << "0";
}

void TestSettingsDialog::calibrationValues() {
    QFETCH(QString, key);
    QFETCH(int, spinEdit);
    QFETCH(QString, stored);
    QFETCH(int, shown);
    QFETCH(QString, saved);
    if (stored == u"<absent>") {
        // Rewrite the file without the key (the store never deletes one).
        QString text = AnsiText::decode(readBytes(DataDir::settingsFile()));
        // (?m) makes ^ match at each line start, so only a line that begins with the key and "="
        // goes, together with its CR LF. With key "c", a line "kc=..." is kept.
        text.remove(QRegularExpression(QStringLiteral("(?m)^") + key + QStringLiteral("=[^\r\n]*\r\n")));
        QVERIFY(writeBytes(DataDir::settingsFile(), AnsiText::encode(text)));
    } else {
        writeSetting(QStringLiteral("Stitky"), key, stored);
    }
    // Checks the precondition: for a removed key readSetting returns "<absent>", which equals
    // stored in that row too.
    QCOMPARE(readSetting(QStringLiteral("Stitky"), key), stored);

    TForm2* d = openDialog();
    QCOMPARE(spin(d, spinEdit)->value(), shown);
    QCOMPARE(spin(d, spinEdit)->minimum(), 0);
    QCOMPARE(spin(d, spinEdit)->maximum(), 10000);
    QCOMPARE(spin(d, spinEdit)->toolTip(), QStringLiteral("Pro nápovědu klepněte na ?"));
    pressOk(d);
    // After OK the key holds the clamped value, not the original text.
    QCOMPARE(readSetting(QStringLiteral("Stitky"), key), saved);
    QCOMPARE(m_answers->texts, QStringList{kSaved});
}

// On category row 5, SpinEdit3 shows 47. Typing "9x" and Backspace leave it at 47, Up raises it to
// 48, and Down on SpinEdit4 at its minimum 0 leaves 0. Only the arrow change reaches the file.
void TestSettingsDialog::spinBoxesTakeNoTyping() {
    TForm2* d = openDialog();
    d->ListBox1->setCurrentRow(5);
    QSpinBox* c = spin(d, 3);
    QCOMPARE(c->value(), 47);
    c->setFocus();
    QTest::keyClicks(c, QStringLiteral("9x"));
    QTest::keyClick(c, Qt::Key_Backspace);
    QCOMPARE(c->value(), 47);
    QTest::keyClick(c, Qt::Key_Up);
    QCOMPARE(c->value(), 48);
    QSpinBox* d0 = spin(d, 4);
    QCOMPARE(d0->value(), 0);
    QTest::keyClick(d0, Qt::Key_Down);
    QCOMPARE(d0->value(), 0);
    pressOk(d);
    QCOMPARE(readSetting(QStringLiteral("Stitky"), QStringLiteral("c")), QStringLiteral("48"));
}

// Each row gives the stored designation form, the combo index shown, the expected error and the
// value saved. An out-of-range number shows -1 silently, while text that is not an integer, the
// empty string included, also raises a message.
void TestSettingsDialog::designationForm_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("saved");
    QTest::newRow("in range") << "3" << 3 << ""
                              << "3";
    QTest::newRow("last form") << "6" << 6 << ""
                               << "6";
    QTest::newRow("above range") << "7" << -1 << ""
                                 << "-1";
    QTest::newRow("negative") << "-2" << -1 << ""
                              << "-1";
    QTest::newRow("not a number") << "tri" << -1 << "'tri' is not a valid integer value"
                                  << "-1";
    QTest::newRow("present but empty") << "" << -1 << "'' is not a valid integer value"
                                       << "-1";
}

void TestSettingsDialog::designationForm() {
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, error);
    QFETCH(QString, saved);
    writeSetting(QStringLiteral("Cislovani"), QStringLiteral("Tvar"), stored);
    TForm2* d = openDialog();
    // QTRY because the error report comes up deferred, after the dialog is shown.
    QTRY_COMPARE(m_answers->texts, error.isEmpty() ? QStringList() : QStringList{error});
    // Seven fixed, non-editable entries; saving writes the current index, so -1 is written back as
    // "-1".
    QCOMPARE(d->ComboBox1->count(), 7);
    QVERIFY(!d->ComboBox1->isEditable());
    QCOMPARE(d->ComboBox1->itemText(5), QStringLiteral("pořadí (netisknout rok ani knihu)"));
    QCOMPARE(d->ComboBox1->currentIndex(), index);
    QVERIFY(d->isVisible());
    pressOk(d);
    QCOMPARE(readSetting(QStringLiteral("Cislovani"), QStringLiteral("Tvar")), saved);
}

// Two unparsable numbers give one report that lists both messages, one per line. The report
// appears on each of the two openings.
void TestSettingsDialog::badNumberLoadsEverythingElse() {
    writeSetting(QStringLiteral("Stitky"), QStringLiteral("c"), QStringLiteral("47,5"));
    writeSetting(QStringLiteral("Stitky"), QStringLiteral("kd"), QStringLiteral("x"));
    writeSetting(QStringLiteral("Organizace"), QStringLiteral("Kde"), QStringLiteral("V Lhotě"));
    TForm2* d = openDialog();
    // An earlier show's edits must not survive in the field that fails.
    spin(d, 3)->setValue(33);
    d->hide();
    openDialog();
    const QString report =
        QStringLiteral("'47,5' is not a valid integer value\n'x' is not a valid integer value");
    QTRY_COMPARE(m_answers->texts, (QStringList{report, report}));
    QVERIFY(d->isVisible());
    // Both failing keys show 0, while the keys read after them still load, and OK stays enabled.
    QCOMPARE(spin(d, 3)->value(), 0);
    QCOMPARE(spin(d, 12)->value(), 0);
    // Keys read after the failing ones are loaded all the same.
    QCOMPARE(spin(d, 4)->value(), 0);
    QCOMPARE(spin(d, 13)->value(), 38);
    QCOMPARE(edit(d, 1)->text(), QStringLiteral("Zoz Azira"));
    QCOMPARE(edit(d, 10)->text(), QStringLiteral("V Lhotě"));
    QVERIFY(d->Button1->isEnabled());
}

// A directory put where the settings file should be makes reading fail: one message, and OK
// disabled. After the file is restored, the next opening enables OK and adds no message.
void TestSettingsDialog::unreadableFileDisablesOk() {
    TForm2* d = openDialog();
    d->hide();
    const QByteArray saved = readBytes(DataDir::settingsFile());
    QVERIFY(QFile::remove(DataDir::settingsFile()));
    QVERIFY(QDir().mkdir(DataDir::settingsFile())); // exists, cannot be read as a file
    openDialog();
    // The report is deferred, so the test polls until exactly one message has been recorded.
    QTRY_COMPARE(m_answers->texts.size(), 1);
    QVERIFY(!d->Button1->isEnabled());
    d->hide();

    QVERIFY(QDir().rmdir(DataDir::settingsFile()));
    QVERIFY(writeBytes(DataDir::settingsFile(), saved));
    openDialog();
    QVERIFY(d->Button1->isEnabled());
    // Still one, so a successful load does not repeat the earlier report.
    QCOMPARE(m_answers->texts.size(), 1);
}

void TestSettingsDialog::bookCountersSeeded() {
    // The designation writes its counters with a capital C; a present but
    // empty counter counts as missing.
    writeSetting(QStringLiteral("Knihy"), QStringLiteral("CisloKniha4"), QStringLiteral("57"));
    // Written as an empty value, so the key is present but blank.
    writeSetting(QStringLiteral("Knihy"), QStringLiteral("cisloKniha5"), QString());
    TForm2* d = openDialog();
    pressOk(d);
    // The lowercase key names read back the capital-C value 57 for book 4, and every other counter
    // is seeded with 1.
    for (int n = 1; n <= 10; ++n)
        QCOMPARE(readSetting(QStringLiteral("Knihy"), QStringLiteral("cisloKniha%1").arg(n)),
                 n == 4 ? QStringLiteral("57") : QStringLiteral("1"));
    const QString section = sectionText(QStringLiteral("Knihy"));
    // Only one line for counter 4 may exist, in either case, so seeding must not add a lowercase
    // twin beside CisloKniha4.
    QCOMPARE(section.count(QStringLiteral("isloKniha4=")), 1);
    QVERIFY(section.contains(QStringLiteral("\r\nCisloKniha4=57\r\n")));
    QVERIFY(section.contains(QStringLiteral("\r\ncisloKniha5=1\r\n")));
}

// Every field gets a distinct value before OK, and each section is then compared as exact text, so
// both the values and the order of the keys are checked.
void TestSettingsDialog::savesEveryValueInOrder() {
    TForm2* d = openDialog();
    for (int n = 1; n <= 8; ++n)
        edit(d, n)->setText(QStringLiteral("Ověřovatel %1").arg(n));
    edit(d, 3)->clear();
    d->ComboBox1->setCurrentIndex(2);
    for (int n = 1; n <= 10; ++n)
        edit(d, 32 + n)->setText(n == 2 ? QString() : QStringLiteral("K%1").arg(n));
    for (int n = 1; n <= 6; ++n) {
        edit(d, 20 + n)->setText(QStringLiteral("Rady %1").arg(n));
        edit(d, 26 + n)->setText(QStringLiteral("Radou %1").arg(n));
    }
    for (int n = 1; n <= 14; ++n)
        spin(d, n)->setValue(100 + n);
    edit(d, 10)->setText(QStringLiteral("V Kocourkově"));
    edit(d, 17)->setText(QStringLiteral("Obec Kocourkov"));
    edit(d, 18)->setText(QStringLiteral("Náměstí 1"));
    edit(d, 19)->setText(QStringLiteral("123 45 Kocourkov"));
    edit(d, 20)->clear();
    // Clicks near the indicator toggle check boxes 1 and 5 from their loaded state.
    QTest::mouseClick(check(d, 1), Qt::LeftButton, {}, QPoint(6, 10));
    QTest::mouseClick(check(d, 5), Qt::LeftButton, {}, QPoint(6, 10));
    pressOk(d);

    // New keys are appended in the order they are written, so the sections
    // show the saving order.
    QString overovatele = QStringLiteral("[Overovatele]\r\n");
    for (int n = 1; n <= 8; ++n)
        overovatele += QStringLiteral("Overovatel%1=%2\r\n")
                           .arg(n)
                           .arg(n == 3 ? QString() : QStringLiteral("Ověřovatel %1").arg(n));
    QCOMPARE(sectionText(QStringLiteral("Overovatele")), overovatele);

    QString knihy = QStringLiteral("[Knihy]\r\n");
    for (int n = 1; n <= 10; ++n)
        knihy +=
            QStringLiteral("Kniha%1=%2\r\n").arg(n).arg(n == 2 ? QString() : QStringLiteral("K%1").arg(n));
    for (int n = 1; n <= 10; ++n)
        knihy += QStringLiteral("cisloKniha%1=1\r\n").arg(n);
    QCOMPARE(sectionText(QStringLiteral("Knihy")), knihy);

    // The expected DPJ layout has 2Organ1 and 7Organ1 first, then 2Organ2 to 2Organ6, then 7Organ2
    // to 7Organ6.
    QString dpj = QStringLiteral("[DPJ]\r\n2Organ1=Rady 1\r\n7Organ1=Radou 1\r\n");
    for (int n = 2; n <= 6; ++n)
        dpj += QStringLiteral("2Organ%1=Rady %1\r\n").arg(n);
    for (int n = 2; n <= 6; ++n)
        dpj += QStringLiteral("7Organ%1=Radou %1\r\n").arg(n);
    QCOMPARE(sectionText(QStringLiteral("DPJ")), dpj);

    // Spin boxes 1 to 14 map in turn to a, b, c, d, z, y, x, w, ka, kb, kc, kd, kz and ky.
    // SpinEdit3 is c, SpinEdit8 is w, SpinEdit13 is kz and SpinEdit14 is ky, as in
    // calibrationValues.
    QCOMPARE(
        sectionText(QStringLiteral("Stitky")),
        QStringLiteral("[Stitky]\r\na=101\r\nb=102\r\nc=103\r\nd=104\r\nz=105\r\ny=106\r\nx=107\r\nw=108\r\n"
                       "ka=109\r\nkb=110\r\nkc=111\r\nkd=112\r\nkz=113\r\nky=114\r\n"));
    // IC stays empty because it was never filled in, and Adresa3 is empty because Edit20 was
    // cleared.
    const QString organizace = QStringLiteral(
        "[Organizace]\r\nKde=V Kocourkově\r\nOrganizace2pad=Obecního úřadu Zididuzado Dazuz\r\nIC=\r\n"
        "Nazev=Obec Kocourkov\r\nAdresa1=Náměstí 1\r\nAdresa2=123 45 Kocourkov\r\nAdresa3=\r\n");
    QCOMPARE(sectionText(QStringLiteral("Organizace")), organizace);
    // Byte for byte in the 8-bit code page the file has always had.
    QVERIFY(readBytes(DataDir::settingsFile()).contains(AnsiText::encode(organizace)));
    // The file still starts with the App section header, so saving does not reorder the sections.
    QCOMPARE(readBytes(DataDir::settingsFile()).left(3), QByteArray("[Ap"));

    QCOMPARE(readSetting(QStringLiteral("Cislovani"), QStringLiteral("Tvar")), QStringLiteral("2"));
    QCOMPARE(sectionText(QStringLiteral("Zalozky")),
             QStringLiteral("[Zalozky]\r\nVidimace=0\r\nLegalizace=1\r\nZamer=1\r\nSchvaleni=1\r\n"));
    // The App key "prepare next" is written with "0" on OK.
    QCOMPARE(readSetting(QStringLiteral("App"), QStringLiteral("prepare next")), QStringLiteral("0"));
}

// The office name is typed through key events with diacritics while a different category is shown.
// The identification number's last digit is replaced, so 00123456 becomes 00123457.
void TestSettingsDialog::officeNameAndIdentificationEditable() {
    writeSetting(QStringLiteral("Organizace"), QStringLiteral("IC"), QStringLiteral("00123456"));
    TForm2* d = openDialog();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QCOMPARE(edit(d, 16)->text(), QStringLiteral("00123456"));
    QCOMPARE(edit(d, 15)->text(), QStringLiteral("Obecního úřadu Zididuzado Dazuz"));

    d->ListBox1->setCurrentRow(2);
    edit(d, 15)->setFocus();
    edit(d, 15)->selectAll();
    typeText(edit(d, 15), QStringLiteral("Městského úřadu Žďár"));
    // Switching categories between the two edits checks that values typed on another page are kept
    // until OK.
    d->ListBox1->setCurrentRow(1);
    edit(d, 16)->setFocus();
    QTest::keyClick(edit(d, 16), Qt::Key_End);
    QTest::keyClick(edit(d, 16), Qt::Key_Backspace);
    QTest::keyClicks(edit(d, 16), QStringLiteral("7"));
    pressOk(d);
    QCOMPARE(readSetting(QStringLiteral("Organizace"), QStringLiteral("Organizace2pad")),
             QStringLiteral("Městského úřadu Žďár"));
    QCOMPARE(readSetting(QStringLiteral("Organizace"), QStringLiteral("IC")), QStringLiteral("00123457"));
}

// Each row gives where the main window is moved and whether the dialog's left and top edges are
// expected to be clamped to 0.
void TestSettingsDialog::placementOverMainWindow_data() {
    QTest::addColumn<QPoint>("mainAt");
    QTest::addColumn<bool>("leftClamped");
    QTest::addColumn<bool>("topClamped");
    QTest::newRow("room on both sides") << QPoint(500, 300) << false << false;
    QTest::newRow("left would be negative") << QPoint(100, 300) << true << false;
    QTest::newRow("main window off the top left") << QPoint(-100, -700) << true << true;
}

// The dialog is centred on the main window's frame, and a negative coordinate is clamped to 0.
void TestSettingsDialog::placementOverMainWindow() {
    QFETCH(QPoint, mainAt);
    QFETCH(bool, leftClamped);
    QFETCH(bool, topClamped);
    m_main->move(mainAt);
    TForm2* d = openDialog();
    const QRect frame = m_main->frameGeometry();
    const QRect own = d->frameGeometry();
    // Outer sizes, halved with truncation toward zero (the dialog is the wider).
    const int across = int(std::trunc((frame.width() - own.width()) / 2.0));
    const int down = int(std::trunc((frame.height() - own.height()) / 2.0));
    // Checks that the dialog is wider than the main window, so the horizontal offset is negative
    // and clamping can apply.
    QVERIFY(across < 0);
    QCOMPARE(own.left(), leftClamped ? 0 : frame.left() + across);
    QCOMPARE(own.top(), topClamped ? 0 : frame.top() + down);
}

void TestSettingsDialog::savedClausesInCzechOrder() {
    // Each line is a name followed by pipe-separated fields; only the name is listed.
    restartWithSavedClauses({"Zeman Ota|0|0|1|A|0|1", "Chrudimský Jan|0|0|1|A|0|2", "Čech Adam|0|0|1|A|0|3",
                             "Hora Karel|0|0|1|A|0|4", "Žák Jan|0|0|1|A|0|5", "Cibulka Petr|0|0|1|A|0|6",
                             "adam Eva|0|0|1|A|0|7"});
    TForm2* d = openDialog();
    // ch comes after h, č after c and ž after z; letter case does not lead.
    QCOMPARE(itemTexts(d->ListBox2), (QStringList{"adam Eva", "Cibulka Petr", "Čech Adam", "Hora Karel",
                                                  "Chrudimský Jan", "Zeman Ota", "Žák Jan"}));
    // Loading the list must not preselect any clause.
    QVERIFY(d->ListBox2->selectedItems().isEmpty());
}

// Each row gives the file's lines in order, the name to delete and the lines expected to remain,
// byte for byte.
void TestSettingsDialog::deleteSavedClause_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("remaining");
    const QString a = QStringLiteral("Novák Jan, 1.1.1970, Praha|0|0|1|Hlavní 1|0|111");
    const QString b = QStringLiteral("Adam Petr|1|0|1|Dlouhá 2|2|222");
    const QString c = QStringLiteral("Novák Jan, 1.1.1970, Praha|0|1|1|Krátká 3|0|333");
    const QString d = QStringLiteral("Šťastný Ondřej|0|0|1|Řečkovice 4|0|444");
    QTest::newRow("only clause") << QStringList{a} << "Novák Jan, 1.1.1970, Praha" << QStringList{};
    // Two clauses share a name, and the test expects the one earlier in the file to go while the
    // later one and its fields stay.
    QTest::newRow("same name: first in the file goes")
        << QStringList{a, b, c} << "Novák Jan, 1.1.1970, Praha" << QStringList{b, c};
    QTest::newRow("last in the file") << QStringList{b, a, d} << "Šťastný Ondřej" << QStringList{b, a};
    QTest::newRow("middle one") << QStringList{d, b, a} << "Adam Petr" << QStringList{d, a};
}

void TestSettingsDialog::deleteSavedClause() {
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(QStringList, remaining);
    restartWithSavedClauses(lines);
    // A clause's listed name is its text before the first '|'.
    auto namesOf = [](const QStringList& list) {
        QStringList out;
        for (const QString& line : list)
            out << line.section(u'|', 0, 0);
        return out;
    };
    QString expectedText;
    for (const QString& line : remaining)
        expectedText += line + QStringLiteral("\r\n");

    TForm2* d = openDialog();
    d->ListBox1->setCurrentRow(2);
    QCOMPARE(d->ListBox2->count(), lines.size());
    selectSavedClause(d, name);
    QTest::mouseClick(d->Button6, Qt::LeftButton);
    // Deletion asks nothing and reports nothing.
    QCOMPARE(m_answers->texts, QStringList()); // no confirmation
    // The file is rewritten at once, without waiting for OK, and the main window's in-memory list
    // matches it.
    QCOMPARE(readBytes(DataDir::savedClausesFile()), AnsiText::encode(expectedText));
    QCOMPARE(m_main->savedClauses().lines(), remaining);
    QCOMPARE(m_main->savedClauses().names(), namesOf(remaining));
    QStringList shown = itemTexts(d->ListBox2);
    QStringList expectedNames = namesOf(remaining);
    // Both sides are sorted because the list shows clauses in Czech collation order, not in file
    // order.
    shown.sort();
    expectedNames.sort();
    QCOMPARE(shown, expectedNames);
    QVERIFY(d->ListBox2->selectedItems().isEmpty());

    // "Zrušit" does not bring it back.
    QTest::mouseClick(d->Button3, Qt::LeftButton);
    openDialog();
    QCOMPARE(d->ListBox2->count(), remaining.size());
    QCOMPARE(readBytes(DataDir::savedClausesFile()), AnsiText::encode(expectedText));
}

// With a clause list but no selection, the delete button only shows a message. The dialog stays
// open and the list, the memory copy and the file all keep the clause.
void TestSettingsDialog::deleteWithoutSelection() {
    restartWithSavedClauses({"Adam Petr|1|0|1|Dlouhá 2|2|222"});
    const QByteArray before = readBytes(DataDir::savedClausesFile());
    TForm2* d = openDialog();
    d->ListBox1->setCurrentRow(2);
    QTest::mouseClick(d->Button6, Qt::LeftButton);
    QCOMPARE(m_answers->texts,
             QStringList{QStringLiteral("Není vybrána žádná uložená doložka. Pokud chcete doložku odstranit, "
                                        "označte jí v seznamu a až poté klikněte na tlačítko smazat.")});
    QVERIFY(d->isVisible());
    QCOMPARE(d->ListBox2->count(), 1);
    QCOMPARE(m_main->savedClauses().size(), 1);
    QCOMPARE(readBytes(DataDir::savedClausesFile()), before);
}

// The delete must not remove the clause from memory or from the list when the rewrite of the file
// fails.
void TestSettingsDialog::deletionThatCannotBeWrittenKeepsClause() {
    restartWithSavedClauses({"Adam Petr|1|0|1|Dlouhá 2|2|222", "Bém Jiří|0|0|1|Nová 5|0|555"});
    TForm2* d = openDialog();
    d->ListBox1->setCurrentRow(2);
    // A directory in the file's place: the rewrite cannot replace it.
    QVERIFY(QFile::remove(DataDir::savedClausesFile()));
    QVERIFY(QDir().mkdir(DataDir::savedClausesFile()));
    selectSavedClause(d, QStringLiteral("Bém Jiří"));
    QTest::mouseClick(d->Button6, Qt::LeftButton);
    // Exactly one message, starting with "Unable to write to"; the full text is printed if it
    // differs.
    QCOMPARE(m_answers->texts.size(), 1);
    QVERIFY2(m_answers->texts.first().startsWith(QStringLiteral("Unable to write to")),
             qPrintable(m_answers->texts.first()));
    QCOMPARE(m_main->savedClauses().names(), (QStringList{"Adam Petr", "Bém Jiří"}));
    QCOMPARE(itemTexts(d->ListBox2), (QStringList{"Adam Petr", "Bém Jiří"}));
    QVERIFY(d->isVisible());
}

// The "all" entry's text ends with ";" inside the parentheses, yet gives just two patterns. The
// last row shows blank-separated patterns being accepted too.
void TestSettingsDialog::logoFilterPatterns_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("patterns");
    QTest::newRow("all") << logoFileFilters().at(0) << QStringList{"*.jpg", "*.jpeg"};
    QTest::newRow("jpg") << logoFileFilters().at(1) << QStringList{"*.jpg"};
    QTest::newRow("jpeg") << logoFileFilters().at(2) << QStringList{"*.jpeg"};
    QTest::newRow("blank separated") << "Obrázky (*.jpg *.bmp)" << QStringList{"*.jpg", "*.bmp"};
}

void TestSettingsDialog::logoFilterPatterns() {
    QFETCH(QString, filter);
    QFETCH(QStringList, patterns);
    // The :: prefix calls the free function, not this test slot of the same name.
    QCOMPARE(::logoFilterPatterns(filter), patterns);
}

// Of four files, only the .jpg and .JPEG ones are listed, so matching ignores case. Picking the
// third filter lists only erb.JPEG, and going back to the first lists both again.
void TestSettingsDialog::logoDialogListsPictures() {
    const QString pictures = m_box->root() + QStringLiteral("/obrazky");
    QVERIFY(QDir().mkpath(pictures));
    for (const char* name : {"znak.jpg", "erb.JPEG", "mapa.png", "poznamky.txt"})
        QVERIFY(writeBytes(pictures + u'/' + QString::fromLatin1(name), "x"));

    TForm2* d = openDialog();
    d->ListBox1->setCurrentRow(4);
    QStringList filters;
    QString selected;
    QStringList listedAll, listedJpeg, listedBack;
    // Created before the click, because the click blocks inside the modal dialog until the answer
    // closes it.
    PictureDialogAnswerer answer([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        selected = dialog->selectedNameFilter();
        dialog->setDirectory(pictures);
        (void)QTest::qWaitFor([&] { return listedFiles(dialog).size() >= 2; }, 3000);
        listedAll = listedFiles(dialog);
        // The clerk picks the third entry in the type list, then the first again.
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // Without the type combo, listedJpeg and listedBack stay empty, and the later comparisons
        // fail.
        if (types) {
            QTest::keyClick(types, Qt::Key_Down);
            QTest::keyClick(types, Qt::Key_Down);
            (void)QTest::qWaitFor([&] { return listedFiles(dialog).size() == 1; }, 3000);
            listedJpeg = listedFiles(dialog);
            QTest::keyClick(types, Qt::Key_Up);
            QTest::keyClick(types, Qt::Key_Up);
            (void)QTest::qWaitFor([&] { return listedFiles(dialog).size() == 2; }, 3000);
            listedBack = listedFiles(dialog);
        }
        dialog->reject();
    });
    QTest::mouseClick(d->Button5, Qt::LeftButton);
    QVERIFY(answer.seen);
    QCOMPARE(filters,
             (QStringList{"Všechny (*.jpg;*.jpeg;)", "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)"}));
    QCOMPARE(selected, QStringLiteral("Všechny (*.jpg;*.jpeg;)"));
    QCOMPARE(listedAll, (QStringList{"erb.JPEG", "znak.jpg"}));
    QCOMPARE(listedJpeg, QStringList{"erb.JPEG"});
    QCOMPARE(listedBack, listedAll);
    // Rejecting the dialog must not create a logo file.
    QVERIFY(!QFile::exists(DataDir::logoFile()));
}

void TestSettingsDialog::logoChoiceAndCancel() {
    TForm2* d = openDialog();
    // With no logo file in the fresh sandbox, the preview starts empty.
    QVERIFY(d->Image2->pixmap().isNull());

    PictureDialogAnswerer choose([](QFileDialog* dialog) {
        // Typing the fixture path and pressing Return converts it into the data directory's logo
        // file, and the preview shows it at 100 by 80.
        typeFileName(dialog, testDataPath(QStringLiteral("logo/colour-100x80.jpg")));
    });
    QTest::mouseClick(d->Button5, Qt::LeftButton);
    QVERIFY(choose.seen);
    QVERIFY(QFile::exists(DataDir::logoFile()));
    QCOMPARE(QImage(DataDir::logoFile()).size(), QSize(100, 80));
    QCOMPARE(d->Image2->pixmap().size(), QSize(100, 80));
    // Kept to show that a later rejected choice leaves the file byte for byte the same.
    const QByteArray logo = readBytes(DataDir::logoFile());

    // Leaving with "Zrušit" keeps the logo; cancelling the picture choice
    // after that changes nothing either.
    QTest::mouseClick(d->Button3, Qt::LeftButton);
    openDialog();
    QCOMPARE(d->Image2->pixmap().size(), QSize(100, 80));
    // The second answerer only rejects, so the stored logo and the preview must stay as they were.
    PictureDialogAnswerer cancel([](QFileDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(d->Button5, Qt::LeftButton);
    QVERIFY(cancel.seen);
    QCOMPARE(readBytes(DataDir::logoFile()), logo);
    QCOMPARE(d->Image2->pixmap().size(), QSize(100, 80));
    QCOMPARE(m_answers->texts, QStringList());
}

// A 2000 by 1500 picture is stored at full size, while the preview in Image2 is shown at 121 by
// 90.
void TestSettingsDialog::largeLogoPreviewScaled() {
    JpegFixture fixture;
    fixture.width = 2000;
    fixture.height = 1500;
    // Four quadrant colours as RGB triples, used by encodeJpeg to build the test picture.
    fixture.quadrants = {{{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}}};
    const QString path = m_box->root() + QStringLiteral("/velke logo.jpg");
    QVERIFY(writeBytes(path, encodeJpeg(fixture)));

    TForm2* d = openDialog();
    PictureDialogAnswerer choose([&](QFileDialog* dialog) { typeFileName(dialog, path); });
    QTest::mouseClick(d->Button5, Qt::LeftButton);
    QCOMPARE(QImage(DataDir::logoFile()).size(), QSize(2000, 1500));
    QCOMPARE(d->Image2->pixmap().size(), QSize(121, 90));
    // Drawn from the top-left corner of the area, not centred.
    QCOMPARE(d->Image2->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

void TestSettingsDialog::undecodableLogoChangesNothing() {
    // Seeds a known 37 by 23 logo by converting a fixture directly, without going through the
    // dialog.
    convertLogo(testDataPath(QStringLiteral("logo/grey-37x23.jpg")), DataDir::logoFile());
    const QByteArray logo = readBytes(DataDir::logoFile());
    TForm2* d = openDialog();
    QCOMPARE(d->Image2->pixmap().size(), QSize(37, 23));

    const QString bad = testDataPath(QStringLiteral("logo/png-renamed.jpg"));
    QString expected;
    // The expected message is taken from decodeJpeg itself, so the test checks that the dialog
    // reports the decoder's own text.
    try {
        decodeJpeg(bad);
    } catch (const AppError& e) {
        expected = e.message();
    }
    QVERIFY(!expected.isEmpty());
    PictureDialogAnswerer choose([&](QFileDialog* dialog) { typeFileName(dialog, bad); });
    QTest::mouseClick(d->Button5, Qt::LeftButton);
    // That message is the only one shown, and neither the logo file nor the preview changes.
    QCOMPARE(m_answers->texts, QStringList{expected});
    QCOMPARE(readBytes(DataDir::logoFile()), logo);
    QCOMPARE(d->Image2->pixmap().size(), QSize(37, 23));
    QVERIFY(d->isVisible());
}

// Each row gives a fixture file name, or empty for the wide picture built here, the preview size
// expected and the caption. A null size means no picture should be shown.
void TestSettingsDialog::logoDialogPreviewsThePicture_data() {
    QTest::addColumn<QString>("file"); // under the logo fixtures; empty: a large picture made here
    QTest::addColumn<QSize>("shown");  // no size: no picture
    QTest::addColumn<QString>("caption");
    QTest::newRow("colour 100 x 80") << "colour-100x80.jpg" << QSize(100, 80) << "100 × 80";
    QTest::newRow("grey 37 x 23") << "grey-37x23.jpg" << QSize(37, 23) << "37 × 23";
    QTest::newRow("CMYK") << "cmyk-adobe-33x17.jpg" << QSize(33, 17) << "33 × 17";
    // An 800 by 300 picture is previewed at 200 by 75, a quarter of each side, while the caption
    // keeps the original size.
    QTest::newRow("wide 800 x 300 scaled down") << "" << QSize(200, 75) << "800 × 300";
    QTest::newRow("PNG named .jpg") << "png-renamed.jpg" << QSize() << "Náhled není k dispozici";
    QTest::newRow("truncated") << "truncated.jpg" << QSize() << "Náhled není k dispozici";
}

// The clerk picks a file in the logo's file dialog: the pane beside the list
// shows the picture as the conversion will read it, and the three filter
// entries stay as they are.
void TestSettingsDialog::logoDialogPreviewsThePicture() {
    QFETCH(QString, file);
    QFETCH(QSize, shown);
    QFETCH(QString, caption);
    QString path = testDataPath(QStringLiteral("logo/") + file);
    if (file.isEmpty()) {
        JpegFixture fixture;
        fixture.width = 800;
        fixture.height = 300;
        fixture.quadrants = {{{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {240, 240, 240}}};
        path = m_box->root() + QStringLiteral("/široké logo.jpg");
        QVERIFY(writeBytes(path, encodeJpeg(fixture)));
    }
    TForm2* d = openDialog();
    QStringList filters, captions;
    // Starts at (-1, -1), which differs from the null QSize() a failed preview gives, so an answer
    // that never ran cannot pass as "no picture".
    QSize picture(-1, -1);
    bool beside = false;
    PictureDialogAnswerer answer([&](QFileDialog* dialog) {
        filters = dialog->nameFilters();
        auto* preview = dialog->findChild<QWidget*>(QStringLiteral("PicturePreview"));
        auto* image = dialog->findChild<QLabel*>(QStringLiteral("PreviewPicture"));
        auto* text = dialog->findChild<QLabel*>(QStringLiteral("PreviewCaption"));
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        // If any of these widgets is missing, the answer returns at once, the answerer then
        // rejects the dialog, and the captions comparison fails.
        if (!preview || !image || !text || !list)
            return;
        // The first caption is read before any file is selected.
        captions << text->text(); // nothing is selected yet
        dialog->setDirectory(QFileInfo(path).absolutePath());
        (void)QTest::qWaitFor([&] { return !listedFiles(dialog).isEmpty(); }, 3000);
        // The clerk clicks the file in the list.
        const QModelIndex root = list->rootIndex();
        // Clicks the row whose name matches the chosen file, so the preview follows a real
        // selection.
        for (int i = 0; i < list->model()->rowCount(root); ++i) {
            const QModelIndex item = list->model()->index(i, 0, root);
            if (item.data().toString() == QFileInfo(path).fileName())
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        }
        (void)QTest::qWaitFor([&] { return text->text() != captions.first(); }, 3000);
        // Recorded only after the caption has changed from its first text or the 3 second wait has
        // run out.
        captions << text->text();
        // A null pixmap is recorded as a null size to match the rows that expect no picture.
        picture = image->pixmap().isNull() ? QSize() : image->pixmap().size();
        // The pane stands right of the list (and of the places beside it).
        if (auto* views = dialog->findChild<QWidget*>(QStringLiteral("splitter")))
            beside = preview->isVisible() && views->isVisible() &&
                     preview->geometry().left() >= views->geometry().right() &&
                     preview->geometry().right() < dialog->width();
    });
    QTest::mouseClick(d->Button5, Qt::LeftButton);
    QVERIFY(answer.seen);
    // The filter list must still be the same three entries after the preview pane is added.
    QCOMPARE(filters,
             (QStringList{"Všechny (*.jpg;*.jpeg;)", "JPEG Image File (*.jpg)", "JPEG Image File (*.jpeg)"}));
    QCOMPARE(captions, (QStringList{"(žádný)", caption}));
    QCOMPARE(picture, shown);
    QVERIFY(beside);
}

// QTEST_MAIN supplies main, creates the application object and runs every private slot in order;
// the moc include is needed because this Q_OBJECT class lives in the .cpp file.
QTEST_MAIN(TestSettingsDialog)
#include "tst_settings_dialog.moc"
