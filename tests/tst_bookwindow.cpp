/*
 * Qt Test suite for the book-label window (TForm5), which each main window (TForm1) holds as
 * Form5: its layout, how it fills itself from the main window when shown, how its range, count and
 * fee boxes drive each other, the checks that refuse a print, the ways it is opened, and where its
 * labels land on the printed page. initTestCase captures the settings file of one first start, and
 * init seeds every test's fresh AppDataSandbox with that copy, so createWindows comes up with
 * ready settings. Data-driven tests pair a _data table with QFETCH in the test of the same name.
 * Print tests send output to a PDF or a capture queue and read the placed words back from the
 * file.
 */
#include "PrintCapture.h"
#include "TestSupport.h"
#include "UiSupport.h"

#include "app/book/book.h"
#include "app/widgets/PositionPanel.h"
#include "book/BookFees.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <functional>

namespace {

// The settings file as the first start leaves it. Every test starts from a
// copy, so that the windows come up without writing forty first-start values.
QByteArray& firstStartSettings() {
    // Function-local static, so the bytes outlive each sandbox; it stays empty until initTestCase
    // fills it, and seedSettings must not run before that.
    static QByteArray bytes;
    return bytes;
}

void seedSettings() {
    // The sandbox may not have the data folder yet, so it is created before the settings file is
    // written into it.
    QDir().mkpath(DataDir::directory());
    QVERIFY(writeBytes(DataDir::settingsFile(), firstStartSettings()));
}

// The first-start settings with these values on top ("[Section]" then "key=value" lines).
void overlaySettings(const QStringList& lines) {
    // Opens the sandbox file directly, so this is meant to run before createWindows reads it. A
    // line starting with '[' loses its first and last characters: "[App]" gives section "App".
    // Other lines split at the first '=': "position book left=120" gives key "position book left"
    // and value "120", and any later '=' stays in the value. Lines before any header go to an
    // empty section.
    SettingsStore s(DataDir::settingsFile());
    QString section;
    for (const QString& line : lines) {
        if (line.startsWith(u'['))
            section = line.mid(1, line.size() - 2);
        else
            s.WriteString(section, line.section(u'=', 0, 0), line.section(u'=', 1));
    }
}

// Writes through the running main window's own settings object, for values that must change after
// the windows exist.
void setSetting(TForm1& f, const char* section, const char* key, const QString& value) {
    f.settings().WriteString(QString::fromLatin1(section), QString::fromLatin1(key), value);
}

void selectTab(TForm1& f, const QString& caption) {
    // The tab bar is looked up again for each use. If no caption matches, the current tab stays;
    // if several match, the last one wins.
    for (int i = 0; i < child<QTabBar>(f, "TabControl1")->count(); ++i)
        if (child<QTabBar>(f, "TabControl1")->tabText(i) == caption)
            child<QTabBar>(f, "TabControl1")->setCurrentIndex(i);
}

QList<int> marked(const TForm5& w) {
    // Positions 1 to 6 that the window reports as marked, in ascending order.
    QList<int> out;
    for (int n = 1; n <= 6; ++n)
        if (w.isMarked(n))
            out << n;
    return out;
}

// Shows the window anew, as the main window does, so that it fills itself.
void reshow(TForm5& w) {
    // Hiding first makes show run the window's filling again; a plain show on a visible window
    // would leave its old contents.
    w.hide();
    w.show();
}

// A legalization the main window would have accepted.
void fillLegalization(TForm1& f) {
    // These values come back in the book window's Edit3 and Edit4 and in the printed "5. OP
    // č.123456789", so several tests compare against them.
    selectTab(f, QStringLiteral("LEGALIZACE"));
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Jan Novák, 07.03.1985, Brno"));
    child<QLineEdit>(f, "Edit3")->setText(QStringLiteral("Masarykova 1234/56, 602 00 Brno"));
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(0);
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123456789"));
}

// Runs `act` once, as soon as the book-label window is up (inside its modal loop).
class WhenBookWindowShown : public QObject {
public:
    // The book window runs a modal loop, so test code after the call that opens it would wait
    // until it closes. This object's 10 ms timer ticks inside that nested loop and hands the
    // window to `act` once it is visible. The object has to be built before the opening call and
    // live until that call returns.
    WhenBookWindowShown(TForm1& f, std::function<void(TForm5&)> act) : m_form(f), m_act(std::move(act)) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_form.Form5->isVisible() && m_act) {
                // Stopped before `act` runs, because `act` usually closes the window and may spin
                // events itself.
                m_timer.stop();
                // exchange moves the callback out and leaves null, so a later tick cannot run it a
                // second time.
                std::exchange(m_act, nullptr)(*m_form.Form5);
            }
        });
        m_timer.start();
    }

private:
    // Form5 is read from the main window at each tick instead of being cached.
    TForm1& m_form;
    std::function<void(TForm5&)> m_act;
    QTimer m_timer;
};

QList<PdfWord> wordsOf(const QString& pdf, const QString& text) {
    // Keeps only words whose text matches exactly, in the order pdfWords returns them; an absent
    // word gives an empty list.
    QList<PdfWord> out;
    for (const PdfWord& w : pdfWords(pdf))
        if (w.text == text)
            out << w;
    return out;
}

} // namespace

// QtTest calls init before each test slot and cleanup after it, so every test gets its own sandbox
// and seeded settings file.
class TestBookWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // A sandbox of its own, only for the first start; it is removed at the end of this scope
        // once the bytes are read.
        AppDataSandbox box;
        // The returned windows are thrown away; only the settings file they wrote is wanted.
        createWindows();
        firstStartSettings() = readBytes(DataDir::settingsFile());
        QVERIFY(!firstStartSettings().isEmpty());
    }
    void init() {
        // Replacing the pointer destroys any earlier sandbox before the new one is seeded.
        m_box = std::make_unique<AppDataSandbox>();
        seedSettings();
    }
    // Runs after a failed test too, so the next test never sees the files of this one.
    void cleanup() { m_box.reset(); }

    void controls();
    void prefilledRanges_data();
    void prefilledRanges();
    void prefilledLegalization_data();
    void prefilledLegalization();
    void prefilledCopyVerification();
    void followsTheMainTab_data();
    void followsTheMainTab();
    void nextPositionIsOffered_data();
    void nextPositionIsOffered();
    void oneMarkAtMost();
    void couplings_data();
    void couplings();
    void unreadableFeeIsReportedOnce();
    void checksRefuseWithFocus_data();
    void checksRefuseWithFocus();
    void opensFromTheMenu();
    void opensAfterTheClausePrint();
    void printsThroughTheCaptureQueue();
    void labelsStandOnTheirPositions();
    void failedPrintKeepsTheWindowOpen_data();
    void failedPrintKeepsTheWindowOpen();

private:
    // Null between tests; tests use its root() as the folder for their PDF files.
    std::unique_ptr<AppDataSandbox> m_box;
};

// ensureControls builds the window's widgets without showing it, so no show-time filling alters
// what is checked.
void TestBookWindow::controls() {
    auto f = createWindows();
    TForm5& w = *f->Form5;
    w.ensureControls();
    QCOMPARE(w.windowTitle(), QStringLiteral("Lorvena - tisk štítku do ověřovací knihy"));
    QCOMPARE(w.size(), QSize(358, 641));
    // Equal minimum and maximum size means the window cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(child<QTabBar>(w, "TabControl1")->count(), 2);
    QCOMPARE(child<QTabBar>(w, "TabControl1")->tabText(0), QStringLiteral("VIDIMACE"));
    QCOMPARE(child<QTabBar>(w, "TabControl1")->tabText(1), QStringLiteral("LEGALIZACE"));
    QCOMPARE(child<QGroupBox>(w, "GroupBox1")->title(),
             QStringLiteral("Nastavení štítku vidmace do ověřovací knihy"));
    QCOMPARE(child<QGroupBox>(w, "GroupBox2")->title(),
             QStringLiteral("Nastavení štítku legalizace do ověřovací knihy"));
    QCOMPARE(child<QGroupBox>(w, "GroupBox1")->geometry(), QRect(6, 24, 344, 400));
    QCOMPARE(child<QGroupBox>(w, "GroupBox2")->geometry(), QRect(6, 24, 344, 400));
    for (int n = 1; n <= 6; ++n) {
        PositionPanel* p = child<PositionPanel>(&w, QStringLiteral("Panel%1").arg(n).toLatin1());
        QVERIFY(p);
        // Panels stack at a 33 px pitch with 31 px height: panel 1 at y 429, panel 6 at 429 + 5 ×
        // 33 = 594.
        QCOMPARE(p->geometry(), QRect(8, 429 + (n - 1) * 33, 239, 31));
        auto* caption = p->findChild<QLabel*>();
        QCOMPARE(caption->text(), QString::number(n));
        QCOMPARE(caption->font().pixelSize(), 13);
        QVERIFY(caption->font().bold());
    }
    QCOMPARE(shownCaption(child<QPushButton>(w, "Button1")), QStringLiteral("TISK"));
    QCOMPARE(child<QPushButton>(w, "Button1")->geometry(), QRect(253, 521, 97, 49));
    QCOMPARE(shownCaption(child<QPushButton>(w, "Button2")), QStringLiteral("Zavřít"));
    QCOMPARE(child<QPushButton>(w, "Button2")->geometry(), QRect(253, 576, 97, 49));
    QCOMPARE(child<QPushButton>(w, "Button2")->toolTip(),
             QStringLiteral("Zavře okno pro tisk štítku do ověřovací knihy (Alt+Z)"));

    // Every control of both tabs, by its component name, inside its group box.
    const char* copyControls[] = {
        "Label1",    "Label2",    "Label3",          "Label4",    "Label6",    "SpinEdit1", "SpinEdit2",
        "SpinEdit3", "Label5",    "DateTimePicker1", "Label7",    "Label22",   "ComboBox4", "Label23",
        "SpinEdit7", "CheckBox1", "Label25",         "ComboBox5", "ComboBox6", "Label26",   "SpinEdit8",
        "Edit1",     "Edit6",     "Label8",          "Edit2",     "Label20",   "ComboBox3"};
    for (const char* name : copyControls) {
        QWidget* c = child<QWidget>(&w, name);
        // Each control must be a direct child of its group box, not merely somewhere under it, so
        // that hiding the box hides the control.
        QVERIFY2(c && c->parent() == child<QGroupBox>(w, "GroupBox1"), name);
        // Geometry is in the box's own coordinates, hence the rectangle starting at 0,0.
        QVERIFY2(QRect(QPoint(0, 0), child<QGroupBox>(w, "GroupBox1")->size()).contains(c->geometry()), name);
    }
    const char* legalControls[] = {
        "Label9",       "Label10",      "Label11",         "Label13", "Label14", "SpinEdit4", "SpinEdit5",
        "SpinEdit6",    "Label12",      "DateTimePicker2", "Label15", "Edit3",   "Label16",   "RadioButton1",
        "RadioButton2", "RadioButton3", "Edit4",           "Label21", "Edit9",   "Edit10",    "Edit8",
        "Label17",      "ComboBox1",    "Label18",         "Edit5",   "Label19", "ComboBox2"};
    for (const char* name : legalControls) {
        QWidget* c = child<QWidget>(&w, name);
        QVERIFY2(c && c->parent() == child<QGroupBox>(w, "GroupBox2"), name);
        QVERIFY2(QRect(QPoint(0, 0), child<QGroupBox>(w, "GroupBox2")->size()).contains(c->geometry()), name);
    }

    QCOMPARE(comboItems(child<QComboBox>(w, "ComboBox3")), copyVerificationExemptions());
    QCOMPARE(comboItems(child<QComboBox>(w, "ComboBox2")), legalizationExemptions());
    QVERIFY(child<QComboBox>(w, "ComboBox3")->isEditable() && child<QComboBox>(w, "ComboBox2")->isEditable());
    QCOMPARE(comboItems(child<QComboBox>(w, "ComboBox4")),
             (QStringList{"Prvopis", "Ověřená vidimovaná listina",
                          "Listina, která je výstupem z autorizované konverze",
                          "Opis nebo kopie pořízená ze spisu",
                          "Stejnopis písemného vyhotovení rozhodnutí nebo výroku rozhodnutí"}));
    QCOMPARE(comboItems(child<QComboBox>(w, "ComboBox5")), (QStringList{"úplný/á", "částečný/á"}));
    QCOMPARE(comboItems(child<QComboBox>(w, "ComboBox6")), (QStringList{"opis", "kopie"}));
    QCOMPARE(comboItems(child<QComboBox>(w, "ComboBox1")),
             (QStringList{"Listina byla u úřadu vlastnoručně podepsána",
                          "Podpis na dokumentu byl uznán za vlastní"}));
    // Number boxes accept 1 to 99999; the count boxes SpinEdit3 and SpinEdit6 below stop at 12.
    for (QSpinBox* s :
         {child<QSpinBox>(w, "SpinEdit1"), child<QSpinBox>(w, "SpinEdit2"), child<QSpinBox>(w, "SpinEdit4"),
          child<QSpinBox>(w, "SpinEdit5"), child<QSpinBox>(w, "SpinEdit7"), child<QSpinBox>(w, "SpinEdit8")})
        QCOMPARE(std::pair(s->minimum(), s->maximum()), std::pair(1, 99999));
    for (QSpinBox* s : {child<QSpinBox>(w, "SpinEdit3"), child<QSpinBox>(w, "SpinEdit6")})
        QCOMPARE(std::pair(s->minimum(), s->maximum()), std::pair(1, 12));
    QCOMPARE(child<QSpinBox>(w, "SpinEdit1")->toolTip(), QStringLiteral("První pořadové číslo vidimace"));
    QCOMPARE(child<QSpinBox>(w, "SpinEdit6")->toolTip(), QStringLiteral("Počet legalizací jednoho žadatele"));
    QVERIFY(child<QRadioButton>(w, "RadioButton1")->isChecked());
    // As the clerk reads it (its Alt letter underlined).
    QCOMPARE(shownCaption(child<QLabel>(&w, "Label21")->text()),
             QStringLiteral("5. Druh dokladu                          ozn. státu        číslo dokladu"));
    // The three fields of item 5 stand side by side under their heading.
    QVERIFY(child<QLineEdit>(w, "Edit9")->geometry().right() < child<QLineEdit>(w, "Edit10")->x() &&
            child<QLineEdit>(w, "Edit10")->geometry().right() < child<QLineEdit>(w, "Edit8")->x());
}

void TestBookWindow::prefilledRanges_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("marks");
    QTest::addColumn<int>("firstPrinted");
    QTest::addColumn<int>("copyNumber");
    QTest::addColumn<int>("legalNumber");
    QTest::addColumn<bool>("afterTwelve"); // shown once before with a batch of twelve
    QTest::addColumn<QList<int>>("copyRange");
    QTest::addColumn<QList<int>>("legalRange");
    // A zero firstPrinted means the window starts from the main window's numbers: 15 with three
    // marks gives 15 to 17, count 3.
    QTest::newRow("from the menu, three marks") << "VIDIMACE" << QList<int>{1, 2, 3} << 0 << 15 << 7 << false
                                                << QList<int>{15, 17, 3} << QList<int>{7, 9, 3};
    // A nonzero firstPrinted wins over the main numbers: four marks from 20 give 20 to 23 on both
    // tabs.
    QTest::newRow("after four legalizations from 20")
        << "LEGALIZACE" << QList<int>{3, 4, 5, 6} << 20 << 24 << 24 << false << QList<int>{20, 23, 4}
        << QList<int>{20, 23, 4};
    QTest::newRow("no mark counts as one") << "VIDIMACE" << QList<int>{} << 0 << 15 << 7 << false
                                           << QList<int>{15, 15, 1} << QList<int>{7, 7, 1};
    QTest::newRow("a whole sheet") << "VIDIMACE" << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << 0
                                   << 100 << 1 << false << QList<int>{100, 111, 12} << QList<int>{1, 12, 12};
    // 100000 is held at 99999 and, with no room above, the count drops from 2 to 1.
    QTest::newRow("numbers beyond the boxes are held at 99999")
        << "VIDIMACE" << QList<int>{1, 2} << 0 << 100000 << 100000 << false << QList<int>{99999, 99999, 1}
        << QList<int>{99999, 99999, 1};
    // After a showing with count 12 and last 111, a single mark must give count 1, not a leftover
    // 12.
    QTest::newRow("one after a batch of twelve")
        << "VIDIMACE" << QList<int>{7} << 0 << 5 << 5 << true << QList<int>{5, 5, 1} << QList<int>{5, 5, 1};
    QTest::newRow("three after a batch of twelve, numbers lower")
        << "LEGALIZACE" << QList<int>{1, 2, 3} << 40 << 1 << 1 << true << QList<int>{40, 42, 3}
        << QList<int>{40, 42, 3};
}

void TestBookWindow::prefilledRanges() {
    QFETCH(QString, tab);
    QFETCH(QList<int>, marks);
    QFETCH(int, firstPrinted);
    QFETCH(int, copyNumber);
    QFETCH(int, legalNumber);
    QFETCH(bool, afterTwelve);
    QFETCH(QList<int>, copyRange);
    QFETCH(QList<int>, legalRange);
    auto f = createWindows();
    TForm5& w = *f->Form5;
    // Main Button2Click, the "all twelve" button, and numbers of 100 give count 12 and
    // legalization last 100 + 11 = 111 on this first showing.
    if (afterTwelve) {
        f->Button2Click();
        child<QSpinBox>(f, "SpinEdit2")->setValue(100);
        child<QSpinBox>(f, "SpinEdit4")->setValue(100);
        w.show();
        QCOMPARE(child<QSpinBox>(w, "SpinEdit3")->value(), 12);
        QCOMPARE(child<QSpinBox>(w, "SpinEdit5")->value(), 111);
    }
    selectTab(*f, tab);
    mark(*f, marks);
    // Set directly, as the main window's print leaves it.
    f->firstPrintedNumber = firstPrinted;
    child<QSpinBox>(f, "SpinEdit2")->setValue(copyNumber);
    child<QSpinBox>(f, "SpinEdit4")->setValue(legalNumber);
    reshow(w);
    QCOMPARE((QList<int>{child<QSpinBox>(w, "SpinEdit1")->value(), child<QSpinBox>(w, "SpinEdit2")->value(),
                         child<QSpinBox>(w, "SpinEdit3")->value()}),
             copyRange);
    QCOMPARE((QList<int>{child<QSpinBox>(w, "SpinEdit4")->value(), child<QSpinBox>(w, "SpinEdit5")->value(),
                         child<QSpinBox>(w, "SpinEdit6")->value()}),
             legalRange);
    // The fees follow the counts: [Poplatky] vidimace 30 per page, legalizace 50.
    QCOMPARE(child<QComboBox>(w, "ComboBox3")->currentText(), QStringLiteral("%1 Kč").arg(30 * copyRange[2]));
    QCOMPARE(child<QComboBox>(w, "ComboBox2")->currentText(),
             QStringLiteral("%1 Kč").arg(50 * legalRange[2]));
    // The window never changes the main window.
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), qMin(copyNumber, 100000));
    QCOMPARE(f->markedCount(), int(marks.size()));
}

void TestBookWindow::prefilledLegalization_data() {
    QTest::addColumn<int>("documentKind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("series");
    QTest::addColumn<int>("signature");
    // kind, stateWanted, numberText, radio and signatureItem are what the book window should show
    // after reshow.
    QTest::addColumn<QString>("kind");     // Edit9
    QTest::addColumn<bool>("stateWanted"); // Edit10 enabled
    QTest::addColumn<QString>("numberText");
    QTest::addColumn<int>("radio"); // 1 to 3
    QTest::addColumn<int>("signatureItem");
    // Series empty gives "č." plus the number; a series adds " (série A)". Only kinds 5 and 6
    // enable the state field Edit10.
    QTest::newRow("Czech ID card") << 0 << "123"
                                   << "" << 0 << "OP" << false << "č.123" << 1 << 0;
    QTest::newRow("EU ID card") << 5 << "X99"
                                << "" << 1 << "OP" << true << "č.X99" << 1 << 1;
    QTest::newRow("passport with series") << 2 << "12345678"
                                          << "A" << 2 << "CD" << false << "č.12345678 (série A)" << 3 << 1;
    QTest::newRow("foreign passport, declared address") << 6 << "P1"
                                                        << "" << 0 << "CD" << true << "č.P1" << 2 << 0;
    QTest::newRow("former driving licence") << 1 << "7"
                                            << "" << 0 << "ŘP" << false << "č.7" << 3 << 0;
    QTest::newRow("residence permit")
        << 4 << "8"
        << "" << 0 << "Průkaz o povolení pobytu cizince" << false << "č.8" << 1 << 0;
    // Kind 7 leaves the address radio at the clerk's earlier RadioButton2, set in the test before
    // reshow.
    QTest::newRow("MZV card keeps the clerk's address choice")
        << 7 << "9"
        << "" << 0 << "Identifikační průkaz vydaný MZV ČR" << false << "č.9" << 2 << 0;
}

void TestBookWindow::prefilledLegalization() {
    QFETCH(int, documentKind);
    QFETCH(QString, number);
    QFETCH(QString, series);
    QFETCH(int, signature);
    QFETCH(QString, kind);
    QFETCH(bool, stateWanted);
    QFETCH(QString, numberText);
    QFETCH(int, radio);
    QFETCH(int, signatureItem);
    auto f = createWindows();
    TForm5& w = *f->Form5;
    w.show();
    // What the clerk left in the window last time.
    child<QRadioButton>(w, "RadioButton2")->setChecked(true);
    child<QLineEdit>(w, "Edit10")->setText(QStringLiteral("SK"));
    child<QLineEdit>(w, "Edit5")->setText(QStringLiteral("Plná moc ze dne 1.2.2020"));

    fillLegalization(*f);
    {
        // Quietly, as restoring a saved clause does: only that way the main
        // window holds the former driving licence.
        const QSignalBlocker quiet(child<QComboBox>(f, "ComboBox7"));
        child<QComboBox>(f, "ComboBox7")->setCurrentIndex(documentKind);
    }
    child<QLineEdit>(f, "Edit4")->setText(number);
    child<QLineEdit>(f, "Edit1")->setText(series);
    child<QComboBox>(f, "ComboBox5")->setCurrentIndex(signature);
    child<QDateEdit>(f, "DateTimePicker2")->setDate(QDate(2020, 1, 22));
    reshow(w);
    QCOMPARE(child<QLineEdit>(w, "Edit3")->text(), QStringLiteral("Jan Novák, 07.03.1985, Brno"));
    QCOMPARE(child<QLineEdit>(w, "Edit4")->text(), QStringLiteral("Masarykova 1234/56, 602 00 Brno"));
    QCOMPARE(child<QLineEdit>(w, "Edit9")->text(), kind);
    // Emptied at each showing even though "SK" was typed before; only its enabled state follows
    // the kind.
    QCOMPARE(child<QLineEdit>(w, "Edit10")->text(), QString());
    QCOMPARE(child<QLineEdit>(w, "Edit10")->isEnabled(), stateWanted);
    QCOMPARE(child<QLineEdit>(w, "Edit8")->text(), numberText);
    const QList<QRadioButton*> radios = {child<QRadioButton>(w, "RadioButton1"),
                                         child<QRadioButton>(w, "RadioButton2"),
                                         child<QRadioButton>(w, "RadioButton3")};
    // radio is 1-based in the table, hence the minus one.
    QVERIFY(radios[radio - 1]->isChecked());
    QCOMPARE(child<QComboBox>(w, "ComboBox1")->currentIndex(), signatureItem);
    QCOMPARE(child<QDateEdit>(w, "DateTimePicker2")->date(), QDate(2020, 1, 22));
    QCOMPARE(child<QLineEdit>(w, "Edit5")->text(), QStringLiteral("Plná moc ze dne 1.2.2020"));
}

void TestBookWindow::prefilledCopyVerification() {
    auto f = createWindows();
    TForm5& w = *f->Form5;
    w.show();
    // Edit2 is the clerk's and survives reshow; Edit1 and the fee choice are overwritten below.
    child<QLineEdit>(w, "Edit2")->setText(QStringLiteral("Výpis z katastru"));
    child<QLineEdit>(w, "Edit1")->setText(QStringLiteral("typed by hand"));
    child<QComboBox>(w, "ComboBox3")->setCurrentIndex(3);

    // Two marks, input pages 5 and output pages 4 on the main window, plus the kind, feature and
    // copy choices, yield the item 7 and 8 texts below.
    mark(*f, {1, 2});
    child<QComboBox>(f, "ComboBox3")->setCurrentIndex(2);
    child<QSpinBox>(f, "SpinEdit3")->setValue(5);
    child<QComboBox>(f, "ComboBox1")->setCurrentIndex(1);
    child<QComboBox>(f, "ComboBox2")->setCurrentIndex(1);
    child<QSpinBox>(f, "SpinEdit1")->setValue(4);
    child<QComboBox>(f, "ComboBox9")->setCurrentIndex(1);
    child<QDateEdit>(f, "DateTimePicker1")->setDate(QDate(2019, 8, 14));
    reshow(w);
    QCOMPARE(child<QComboBox>(w, "ComboBox4")->currentIndex(), 2);
    QCOMPARE(child<QSpinBox>(w, "SpinEdit7")->value(), 5);
    QCOMPARE(child<QSpinBox>(w, "SpinEdit8")->value(), 4);
    QVERIFY(child<QCheckBox>(w, "CheckBox1")->isChecked());
    QCOMPARE(child<QLineEdit>(w, "Edit1")->text(),
             QStringLiteral("Listina, která je výstupem z autorizované konverze (5 str.), "));
    QCOMPARE(child<QLineEdit>(w, "Edit6")->text(),
             QStringLiteral("obsahuje zajišťovací prvek, částečná kopie (4 str.)"));
    // Copy fee is 30 per label per output page: 30 × 2 marks × 4 pages.
    QCOMPARE(child<QComboBox>(w, "ComboBox3")->currentText(), QStringLiteral("240 Kč")); // 30 x 2 x 4
    QCOMPARE(child<QComboBox>(w, "ComboBox2")->currentText(), QStringLiteral("100 Kč")); // 50 x 2
    QCOMPARE(child<QDateEdit>(w, "DateTimePicker1")->date(), QDate(2019, 8, 14));
    QCOMPARE(child<QLineEdit>(w, "Edit2")->text(), QStringLiteral("Výpis z katastru"));

    // The clerk's own changes recompose item 8 at once.
    child<QComboBox>(w, "ComboBox6")->setCurrentIndex(0);
    QCOMPARE(child<QLineEdit>(w, "Edit6")->text(),
             QStringLiteral("obsahuje zajišťovací prvek, částečný opis (4 str.)"));
    child<QCheckBox>(w, "CheckBox1")->setChecked(false);
    QCOMPARE(child<QLineEdit>(w, "Edit6")->text(),
             QStringLiteral("neobsahuje zajišťovací prvek, částečný opis (4 str.)"));
    // Input pages change Edit1 only; the fee depends on count and output pages.
    child<QSpinBox>(w, "SpinEdit7")->setValue(9);
    QCOMPARE(child<QLineEdit>(w, "Edit1")->text(),
             QStringLiteral("Listina, která je výstupem z autorizované konverze (9 str.), "));
    QCOMPARE(child<QComboBox>(w, "ComboBox3")->currentText(),
             QStringLiteral("240 Kč")); // input pages do not cost
}

void TestBookWindow::followsTheMainTab_data() {
    QTest::addColumn<QString>("mainTab");
    QTest::addColumn<int>("before"); // the window's tab when it was last closed
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("focus");
    // VIDIMACE selects window tab 0 and focuses Edit2; LEGALIZACE selects tab 1 and Edit5; a kind
    // without a tab here keeps whatever tab was last shown.
    QTest::newRow("copy verification") << "VIDIMACE" << 1 << 0 << "Edit2";
    QTest::newRow("legalization") << "LEGALIZACE" << 0 << 1 << "Edit5";
    QTest::newRow("another kind keeps the tab") << "ZÁMĚR" << 1 << 1 << "";
}

void TestBookWindow::followsTheMainTab() {
    QFETCH(QString, mainTab);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, focus);
    auto f = createWindows();
    TForm5& w = *f->Form5;
    w.ensureControls();
    child<QTabBar>(w, "TabControl1")->setCurrentIndex(before);
    QCOMPARE(child<QGroupBox>(w, "GroupBox2")->isHidden(), before == 0);
    // Moved away on purpose, so the check after show proves the box is put back at 6,24.
    child<QGroupBox>(w, "GroupBox1")->move(50, 50);
    selectTab(*f, mainTab);
    w.show();
    QCOMPARE(child<QTabBar>(w, "TabControl1")->currentIndex(), after);
    QCOMPARE(child<QGroupBox>(w, "GroupBox1")->isHidden(), after == 1);
    QCOMPARE(child<QGroupBox>(w, "GroupBox2")->isHidden(), after == 0);
    QCOMPARE(child<QGroupBox>(w, "GroupBox1")->pos(), QPoint(6, 24));
    // The row with no focus name skips the focus check.
    if (!focus.isEmpty())
        QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
    // The clerk may switch the tab.
    child<QTabBar>(w, "TabControl1")->setCurrentIndex(1 - after);
    QCOMPARE(child<QGroupBox>(w, "GroupBox1")->isHidden(), after == 0);
    QCOMPARE(child<QGroupBox>(w, "GroupBox2")->isHidden(), after == 1);
}

void TestBookWindow::nextPositionIsOffered_data() {
    QTest::addColumn<QStringList>("app");
    QTest::addColumn<QList<int>>("marked");
    // With "prepare next" on, the position after the last printed one is offered: 3 gives 4, and 6
    // wraps to 1. With it off, or nothing printed yet, nothing is marked.
    QTest::newRow("after the last label, the first")
        << QStringList{"prepare next=1", "last printed kniha=6"} << QList<int>{1};
    QTest::newRow("after 3, 4") << QStringList{"prepare next=1", "last printed kniha=3"} << QList<int>{4};
    QTest::newRow("not prepared") << QStringList{"prepare next=0", "last printed kniha=3"} << QList<int>{};
    QTest::newRow("nothing printed yet")
        << QStringList{"prepare next=1", "last printed kniha="} << QList<int>{};
}

void TestBookWindow::nextPositionIsOffered() {
    QFETCH(QStringList, app);
    QFETCH(QList<int>, marked);
    auto f = createWindows();
    TForm5& w = *f->Form5;
    for (const QString& entry : app)
        f->settings().WriteString(QStringLiteral("App"), entry.section(u'=', 0, 0), entry.section(u'=', 1));
    // Marks position 5 before the showing; the expected marks prove show discards it.
    w.PanelClick(5); // left from the last showing; every showing starts afresh
    w.show();
    QCOMPARE(::marked(w), marked);
}

void TestBookWindow::oneMarkAtMost() {
    auto f = createWindows();
    TForm5& w = *f->Form5;
    w.show();
    QTest::mouseClick(panel(w, 3), Qt::LeftButton);
    // A click on another panel moves the single mark there.
    QCOMPARE(marked(w), QList<int>{3});
    QTest::mouseClick(panel(w, 6), Qt::LeftButton);
    QCOMPARE(marked(w), QList<int>{6});
    // Clicking the marked panel again leaves it marked; it does not unmark.
    QTest::mouseClick(panel(w, 6), Qt::LeftButton);
    QCOMPARE(marked(w), QList<int>{6});
    QCOMPARE(w.markedPosition(), 6);
}

// Operations on one tab, starting from first 15 and count 3 (15 to 17) and
// one output page. "first=", "last=", "count=", "pages=" assign a value as
// code does; "type-first=", "type-last=" type it as the clerk does and press
// Enter; "exempt" picks an exemption for item 10.
void TestBookWindow::couplings_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QList<int>>("range");
    QTest::addColumn<QString>("fee"); // "exempt" for the picked exemption
    // last=10 is below first 15, so last becomes 15 and count 1; the copy fee is 30 × count ×
    // pages, here 30.
    QTest::newRow("last below first snaps to first")
        << "copy" << QStringList{"last=10"} << QList<int>{15, 15, 1} << "30 Kč";
    // First 15 plus at most 11 gives last 26 and count 12, hence 30 × 12 = 360 Kč.
    QTest::newRow("last beyond first + 11 stops there with count 12")
        << "copy" << QStringList{"last=35"} << QList<int>{15, 26, 12} << "360 Kč";
    QTest::newRow("last within the range sets the count")
        << "copy" << QStringList{"last=20"} << QList<int>{15, 20, 6} << "180 Kč";
    QTest::newRow("first moves last and keeps the count")
        << "copy" << QStringList{"first=30"} << QList<int>{30, 32, 3} << "90 Kč";
    QTest::newRow("count moves last")
        << "copy" << QStringList{"count=5"} << QList<int>{15, 19, 5} << "150 Kč";
    QTest::newRow("count above 12 is held at 12")
        << "copy" << QStringList{"count=20"} << QList<int>{15, 26, 12} << "360 Kč";
    // 99998 with count 3 would need 100000, so last stops at 99999 and count becomes 2.
    QTest::newRow("first near the top shortens the batch")
        << "copy" << QStringList{"first=99998"} << QList<int>{99998, 99999, 2} << "60 Kč";
    QTest::newRow("typed by the clerk, last below first")
        << "copy" << QStringList{"type-last=9"} << QList<int>{15, 15, 1} << "30 Kč";
    QTest::newRow("typed by the clerk, a number of two digits")
        << "copy" << QStringList{"type-last=20"} << QList<int>{15, 20, 6} << "180 Kč";
    QTest::newRow("typed by the clerk, first of three digits")
        << "copy" << QStringList{"type-first=120"} << QList<int>{120, 122, 3} << "90 Kč";
    QTest::newRow("typed by the clerk, last far beyond")
        << "copy" << QStringList{"type-last=100"} << QList<int>{15, 26, 12} << "360 Kč";
    // Exemption picked, then three output pages: 30 × 3 labels × 3 pages = 270 Kč replaces it.
    QTest::newRow("output pages replace a picked exemption")
        << "copy" << QStringList{"exempt", "pages=3"} << QList<int>{15, 17, 3} << "270 Kč";
    QTest::newRow("a new count replaces a picked exemption")
        << "copy" << QStringList{"exempt", "count=2"} << QList<int>{15, 16, 2} << "60 Kč";
    // Setting the count to the value it already has does not recompute the fee, so the exemption
    // stays.
    QTest::newRow("an unchanged count keeps the exemption")
        << "copy" << QStringList{"exempt", "count=3"} << QList<int>{15, 17, 3} << "exempt";
    QTest::newRow("an unchanged last keeps the exemption")
        << "copy" << QStringList{"exempt", "last=17"} << QList<int>{15, 17, 3} << "exempt";
    QTest::newRow("a new first keeps the exemption, the count is the same")
        << "copy" << QStringList{"exempt", "first=40"} << QList<int>{40, 42, 3} << "exempt";
    // Legalization charges 50 per label: count 12 gives 600 Kč.
    QTest::newRow("legalization: last beyond")
        << "legal" << QStringList{"last=99"} << QList<int>{15, 26, 12} << "600 Kč";
    QTest::newRow("legalization: last below first")
        << "legal" << QStringList{"last=1"} << QList<int>{15, 15, 1} << "50 Kč";
    QTest::newRow("legalization: count replaces an exemption")
        << "legal" << QStringList{"exempt", "count=4"} << QList<int>{15, 18, 4} << "200 Kč";
    QTest::newRow("legalization: first, then count")
        << "legal" << QStringList{"first=7", "count=1"} << QList<int>{7, 7, 1} << "50 Kč";
}

void TestBookWindow::couplings() {
    QFETCH(QString, tab);
    QFETCH(QStringList, operations);
    QFETCH(QList<int>, range);
    QFETCH(QString, fee);
    auto f = createWindows();
    TForm5& w = *f->Form5;
    // Any tab value other than "copy" selects the legalization boxes.
    const bool copy = tab == u"copy";
    selectTab(*f, copy ? QStringLiteral("VIDIMACE") : QStringLiteral("LEGALIZACE"));
    mark(*f, {1, 2, 3});
    child<QSpinBox>(f, "SpinEdit2")->setValue(15);
    child<QSpinBox>(f, "SpinEdit4")->setValue(15);
    w.show();
    QSpinBox* first = copy ? child<QSpinBox>(w, "SpinEdit1") : child<QSpinBox>(w, "SpinEdit4");
    QSpinBox* last = copy ? child<QSpinBox>(w, "SpinEdit2") : child<QSpinBox>(w, "SpinEdit5");
    QSpinBox* count = copy ? child<QSpinBox>(w, "SpinEdit3") : child<QSpinBox>(w, "SpinEdit6");
    QComboBox* feeBox = copy ? child<QComboBox>(w, "ComboBox3") : child<QComboBox>(w, "ComboBox2");
    // Every row starts from 15 to 17, count 3: main numbers 15 and three marks.
    QCOMPARE((QList<int>{first->value(), last->value(), count->value()}), (QList<int>{15, 17, 3}));

    QString exemption;
    for (const QString& op : operations) {
        const QString name = op.section(u'=', 0, 0);
        // Entries without '=' such as "exempt" give 0 here, a value that branch never reads.
        const int value = op.section(u'=', 1).toInt();
        if (name == u"exempt") {
            // Item 2 of the fee box must be an exemption text; the text is kept to compare at the
            // end.
            feeBox->setCurrentIndex(2);
            exemption = feeBox->currentText();
            QVERIFY(exemption.startsWith(QStringLiteral("Osvobozeno")));
        } else if (name == u"first") {
            first->setValue(value);
        } else if (name == u"last") {
            last->setValue(value);
        } else if (name == u"count") {
            count->setValue(value);
        } else if (name == u"pages") {
            // Output pages live on the copy tab only, so "pages" rows use the copy tab.
            child<QSpinBox>(w, "SpinEdit8")->setValue(value);
        } else if (name.startsWith(QStringLiteral("type-"))) {
            // Any "type-" name other than "type-last" types into the first box.
            QSpinBox* box = name == u"type-last" ? last : first;
            box->setFocus();
            // Selecting all makes the typed digits replace the value instead of adding to it.
            box->selectAll();
            // Digits go in one key at a time, so the box may see partial numbers on the way; the
            // rows check only the end state.
            QTest::keyClicks(box, QString::number(value));
            QTest::keyClick(box, Qt::Key_Enter);
        }
    }
    QCOMPARE((QList<int>{first->value(), last->value(), count->value()}), range);
    // Rows marked "exempt" expect the exemption text captured when it was picked.
    QCOMPARE(feeBox->currentText(), fee == u"exempt" ? exemption : fee);
}

void TestBookWindow::unreadableFeeIsReportedOnce() {
    auto f = createWindows();
    // A value with a currency suffix cannot be read as a whole number, which is what the window
    // reports.
    setSetting(*f, "Poplatky", "vidimace", QStringLiteral("30 Kč"));
    fillLegalization(*f);
    mark(*f, {1, 2});
    TForm5& w = *f->Form5;
    w.ensureControls();
    // Left as from an earlier batch, so the check below proves the unreadable fee empties the box.
    child<QComboBox>(w, "ComboBox3")->setEditText(QStringLiteral("90 Kč")); // from an earlier batch
    MessageBoxAnswerer answerer;
    w.show();
    // Exactly one report for the showing, and the window still opens.
    QCOMPARE(answerer.texts, QStringList{"'30 Kč' is not a valid integer value"});
    QVERIFY(w.isVisible());
    QCOMPARE(child<QComboBox>(w, "ComboBox3")->currentText(), QString());
    // The legalization fee does not depend on the broken setting: 50 × 2 marks.
    QCOMPARE(child<QComboBox>(w, "ComboBox2")->currentText(), QStringLiteral("100 Kč"));
    QCOMPARE(child<QSpinBox>(w, "SpinEdit5")->value(), 2);
    QCOMPARE(child<QLineEdit>(w, "Edit9")->text(), QStringLiteral("OP"));
    // A change of the clerk reads the fee again and reports it again, once.
    child<QSpinBox>(w, "SpinEdit3")->setValue(1);
    QCOMPARE(answerer.texts.size(), 2);
    QCOMPARE(child<QSpinBox>(w, "SpinEdit2")->value(), child<QSpinBox>(w, "SpinEdit1")->value());
}

void TestBookWindow::checksRefuseWithFocus_data() {
    QTest::addColumn<QString>("tab");
    // "main:" entries are set on the main window before showing; other "Widget=value" entries set
    // book-window line edits after showing; "nomark" unmarks the offered position.
    QTest::addColumn<QStringList>("change"); // "Widget=value" in the book window, "main:" on the main window
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("legalization: applicant")
        << "LEGALIZACE" << QStringList{"main:ComboBox14="}
        << "Je potřeba vyplnit jméno, příjmení, datum a místo narození žadatele."
        << "Edit3";
    QTest::newRow("legalization: state of an EU card")
        << "LEGALIZACE" << QStringList{"main:ComboBox7=5"}
        << "Je potřeba vyplnit označení státu (u prokazování se dokladem z jiné zěmě)"
        << "Edit10";
    QTest::newRow("legalization: number")
        << "LEGALIZACE" << QStringList{"Edit8="} << "Je potřeba vyplnit číslo dokladu žadatele."
        << "Edit8";
    QTest::newRow("legalization: signed document")
        << "LEGALIZACE" << QStringList{"Edit5="}
        << "Je potřeba vyplnit označení druhu listiny, na které je podpis legalizován."
        << "Edit5";
    QTest::newRow("copy verification: kind of document")
        << "VIDIMACE" << QStringList{"Edit2="}
        << "Je potřeba vyplnit označení druhu listiny, která je vidimována."
        << "Edit2";
    // Main input pages 2 and output pages 3 reach the window as SpinEdit7 and SpinEdit8, and more
    // output than input pages is refused with focus on SpinEdit8.
    QTest::newRow("copy verification: more output pages")
        << "VIDIMACE" << QStringList{"main:SpinEdit3=2", "main:SpinEdit1=3"}
        << "Výstupní listina nemůže mít větší počet stran než vstupní listina vidimace."
        << "SpinEdit8";
    QTest::newRow("no position") << "VIDIMACE" << QStringList{"nomark"}
                                 << "Vyberte alespoň jednu pozici, na kterou se bude štítek tisknout."
                                 << "Edit2";
    QTest::newRow("legalization: no position")
        << "LEGALIZACE" << QStringList{"nomark"}
        << "Vyberte alespoň jednu pozici, na kterou se bude štítek tisknout."
        << "Edit5";
}

void TestBookWindow::checksRefuseWithFocus() {
    QFETCH(QString, tab);
    QFETCH(QStringList, change);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    auto f = createWindows();
    // The print target is set up so the test can prove no file appears after a refusal.
    const QString pdf = printToPdf(*f, m_box->root() + QStringLiteral("/refused.pdf"));
    fillLegalization(*f);
    selectTab(*f, tab);
    for (const QString& entry : change) {
        if (!entry.startsWith(QStringLiteral("main:")))
            continue;
        // mid(5) strips "main:" for the name; the value is taken after the first '=' of the whole
        // entry, so "main:ComboBox14=" gives an empty value.
        const QString name = entry.mid(5).section(u'=', 0, 0), value = entry.section(u'=', 1);
        QWidget* c = f->findChild<QWidget*>(name);
        // Spin boxes take a number; editable combos take the text; other combos take an index.
        if (auto* s = qobject_cast<QSpinBox*>(c))
            s->setValue(value.toInt());
        else if (auto* box = qobject_cast<QComboBox*>(c); box && box->isEditable())
            box->setEditText(value);
        else if (box)
            box->setCurrentIndex(value.toInt());
    }
    TForm5& w = *f->Form5;
    w.show();
    // Both document-kind fields are filled so that only the row's own change is missing; the row's
    // entries may then empty them again.
    child<QLineEdit>(w, "Edit2")->setText(QStringLiteral("Smlouva"));
    child<QLineEdit>(w, "Edit5")->setText(QStringLiteral("Plná moc"));
    for (const QString& entry : change) {
        if (entry == u"nomark")
            panel(w, w.markedPosition())->setMarked(false);
        else if (auto* e = w.findChild<QLineEdit*>(entry.section(u'=', 0, 0)))
            e->setText(entry.section(u'=', 1));
    }
    // Read before the click, so the check after it proves a refusal writes nothing.
    const QString lastPrinted = readSetting("App", "last printed kniha");
    MessageBoxAnswerer answerer;
    child<QPushButton>(w, "Button1")->click();
    // Exactly one message, and the one for the row's missing item, not an earlier check's.
    QCOMPARE(answerer.texts, QStringList{message});
    QCOMPARE(w.focusWidget() ? w.focusWidget()->objectName() : QString(), focus);
    QVERIFY(w.isVisible());
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(readSetting("App", "last printed kniha"), lastPrinted);
}

void TestBookWindow::opensFromTheMenu() {
    // Window position is kept in [App]; the book window starts at it as soon as the windows exist.
    overlaySettings({"[App]", "position book left=120", "position book top=80"});
    auto f = createWindows();
    QCOMPARE(f->Form5->pos(), QPoint(120, 80));
    selectTab(*f, QStringLiteral("VIDIMACE"));
    mark(*f, {1, 2, 3});
    child<QSpinBox>(f, "SpinEdit2")->setValue(15);
    child<QSpinBox>(f, "SpinEdit4")->setValue(7);
    // The menu opening must ignore this leftover and reset it to 0, as checked below.
    f->firstPrintedNumber = 40; // left from an earlier print
    QList<int> seen;
    bool modal = false;
    WhenBookWindowShown act(*f, [&](TForm5& w) {
        modal = w.isVisible() && QApplication::activeModalWidget() == &w;
        seen = {child<QSpinBox>(w, "SpinEdit1")->value(), child<QSpinBox>(w, "SpinEdit2")->value(),
                child<QSpinBox>(w, "SpinEdit4")->value(), child<QSpinBox>(w, "SpinEdit5")->value()};
        w.move(140, 90);
        // Closing with the Zavřít button ends the modal loop, so trigger below can return.
        QTest::mouseClick(child<QPushButton>(w, "Button2"), Qt::LeftButton);
    });
    QVERIFY(child<QToolButton>(f, "Button1")->menu());
    // trigger returns only after the modal window has closed.
    child<QToolButton>(f, "Button1")->menu()->actions().first()->trigger();
    QVERIFY(modal);
    // Menu opening takes the main numbers: copy 15 to 17 and legalization 7 to 9.
    QCOMPARE(seen, (QList<int>{15, 17, 7, 9}));
    QCOMPARE(f->firstPrintedNumber, 0);
    QVERIFY(!f->Form5->isVisible());
    QCOMPARE(readSetting("App", "position book left"), QStringLiteral("140"));
    QCOMPARE(readSetting("App", "position book top"), QStringLiteral("90"));
    // A new main window reads the saved position, so the move survives to the next start.
    QCOMPARE(createWindows()->Form5->pos(), QPoint(140, 90));
}

// The main window's print hands over its first number and its marks.
void TestBookWindow::opensAfterTheClausePrint() {
    // The clause print numbers from 20 and four marks use 20 to 23, so the main box then shows 24.
    overlaySettings({"[Cislovani]", "Vidimace-legalizace=20"});
    auto f = createWindows();
    printToPdf(*f, m_box->root() + QStringLiteral("/clauses.pdf"));
    fillLegalization(*f);
    mark(*f, {5, 6, 7, 8});
    QList<int> seen;
    QString applicant;
    WhenBookWindowShown act(*f, [&](TForm5& w) {
        seen = {child<QTabBar>(w, "TabControl1")->currentIndex(), child<QSpinBox>(w, "SpinEdit4")->value(),
                child<QSpinBox>(w, "SpinEdit5")->value(), child<QSpinBox>(w, "SpinEdit6")->value(),
                child<QSpinBox>(w, "SpinEdit1")->value()};
        applicant = child<QLineEdit>(w, "Edit3")->text();
        // reject closes the modal window, letting Button1Click return.
        w.reject();
    });
    f->Button1Click();
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 24);
    // Legalization tab, range 20 to 23, count 4, and the copy range also starts at 20.
    QCOMPARE(seen, (QList<int>{1, 20, 23, 4, 20}));
    QCOMPARE(applicant, QStringLiteral("Jan Novák, 07.03.1985, Brno"));
}

// Twelve legalizations in book "B" on label 2 of the sheet, through the
// system's print queue.
void TestBookWindow::printsThroughTheCaptureQueue() {
    REQUIRE_CAPTURE_QUEUE();
    // Book 2 is "B", and "last printed kniha=1" with "prepare next=1" offers position 2.
    overlaySettings({"[Knihy]", "Kniha1=A", "Kniha2=B", "[Cislovani]", "VybranaKniha-Legalizace=2", "Tvar=0",
                     "[App]", "prepare next=1", "last printed kniha=1"});
    auto f = createWindows();
    QCOMPARE(f->printer().printerName(), QStringLiteral("lorvena-capture"));
    fillLegalization(*f);
    child<QSpinBox>(f, "SpinEdit6")->setValue(2020);
    child<QSpinBox>(f, "SpinEdit4")->setValue(123);
    f->Button2Click(); // all twelve
    TForm5& w = *f->Form5;
    w.show();
    QCOMPARE(w.markedPosition(), 2);
    // Twelve labels from 123 end at 123 + 11 = 134.
    QCOMPARE(child<QSpinBox>(w, "SpinEdit5")->value(), 134);
    child<QLineEdit>(w, "Edit5")->setText(QStringLiteral("Kupní smlouva ze dne 1.2.2020"));
    const QStringList before = capturedJobs();
    MessageBoxAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    // No message at all: the print passed every check.
    QCOMPARE(answerer.texts, QStringList{});
    QVERIFY(!w.isVisible());
    // The printed position becomes the last printed one.
    QCOMPARE(readSetting("App", "last printed kniha"), QStringLiteral("2"));
    // No number is issued for the record.
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 123);
    QCOMPARE(readSetting("Knihy", "cisloKniha2"), QStringLiteral("<absent>"));

    // before lists earlier jobs, so only a job that arrived after the click is taken.
    const QString pdf = waitForNewJob(before);
    QVERIFY2(!pdf.isEmpty(), "no job reached the capture queue");
    QCOMPARE(jobTitle(pdf), QStringLiteral("Tisk ověřovacích doložek"));
    int pages = 0;
    const QList<PdfWord> words = pdfWords(pdf, &pages);
    QCOMPARE(pages, 1);
    QStringList texts;
    QList<PdfWord> designations;
    for (const PdfWord& word : words) {
        texts << word.text;
        if (word.text.startsWith(QStringLiteral("B/")))
            designations << word;
    }
    QStringList expected;
    // "B/123/2020," to "B/134/2020": book letter, number and the year from main SpinEdit6, with a
    // comma after all but the last.
    for (int n = 123; n <= 134; ++n)
        expected << QStringLiteral("B/%1/2020").arg(n) + (n < 134 ? QStringLiteral(",") : QString());
    QStringList got;
    for (const PdfWord& d : designations)
        got << d.text;
    QCOMPARE(got, expected);
    // Six on the first line, six on the second, which starts under the first.
    for (int i = 1; i < 12; ++i)
        QCOMPARE(designations[i].yMin == designations[0].yMin, i < 6);
    // The second line starts at the first line's x, within half a point.
    QVERIFY(qAbs(designations[6].xMin - designations[0].xMin) < 0.5);
    QVERIFY(designations[6].yMin > designations[0].yMin);
    const QString line = texts.join(u' ');
    for (const char* part : {"Jan Novák, 07.03.1985, Brno", "Masarykova 1234/56, 602 00 Brno",
                             "5. OP č.123456789", "7. Listina byla u úřadu vlastnoručně podepsána", "8. ---",
                             "9. Kupní smlouva ze dne 1.2.2020", "10. 600 Kč"})
        QVERIFY2(line.contains(QString::fromUtf8(part)), qPrintable(line));
}

// Where the record lands: label 1 and label 4 one under the other, 44 mm
// apart, and "10." 37 printer pixels left of the other item numbers.
void TestBookWindow::labelsStandOnTheirPositions() {
    // pdfWords relies on pdftotext, so without it the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is missing (poppler-utils)");
    auto f = createWindows();
    // The font checked with pdffonts below.
    setSetting(*f, "Font", "UdajeFont", QStringLiteral("DejaVu Serif"));
    selectTab(*f, QStringLiteral("VIDIMACE"));
    TForm5& w = *f->Form5;
    QList<QList<PdfWord>> runs;
    for (int position : {1, 4}) {
        const QString pdf = printToPdf(*f, m_box->root() + QStringLiteral("/label%1.pdf").arg(position));
        // Each pass shows the window, marks one position, names the document and prints; the
        // window must close after each print.
        w.show();
        w.PanelClick(position);
        child<QLineEdit>(w, "Edit2")->setText(QStringLiteral("Rodný list"));
        QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        // value(0) gives an empty PdfWord when a word is missing, which the "no item 10" check
        // catches.
        runs << (QList<PdfWord>{wordsOf(pdf, QStringLiteral("1.")).value(0),
                                wordsOf(pdf, QStringLiteral("10.")).value(0),
                                wordsOf(pdf, QStringLiteral("9.")).value(0)});
        QVERIFY2(!runs.last()[1].text.isEmpty(), "no item 10");
    }
    // The record is set in [Font] UdajeFont.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {m_box->root() + QStringLiteral("/label1.pdf")});
    // If pdffonts is not found or runs over 20 s, the font check is skipped without failing.
    if (fonts.waitForFinished(20000)) {
        const QString list = QString::fromLocal8Bit(fonts.readAllStandardOutput());
        QVERIFY2(list.contains(QStringLiteral("DejaVuSerif")) && !list.contains(QStringLiteral("Liberation")),
                 qPrintable(list));
    }
    // Millimetres per PDF point: 72 points per inch.
    const double mm = 25.4 / 72.0;
    // 3 x 44 mm at 600 dpi is 3 x 1039 px; the sums are of rounded pixels.
    QVERIFY(qAbs((runs[1][0].yMin - runs[0][0].yMin) * mm - 3 * 1039 * 25.4 / 600) < 0.2);
    QVERIFY(qAbs(runs[1][0].xMin - runs[0][0].xMin) < 0.1);
    // "9." starts 37 px right of "10.", 37 × 25.4 / 600 ≈ 1.57 mm.
    QVERIFY(qAbs((runs[0][2].xMin - runs[0][1].xMin) * mm - 37 * 25.4 / 600) < 0.2);
}

void TestBookWindow::failedPrintKeepsTheWindowOpen_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message"); // its beginning
    // Only the beginning of each message is compared, as given by the message column.
    QTest::newRow("letters in the label height") << "Stitky"
                                                 << "kc"
                                                 << "abc"
                                                 << "ok.pdf"
                                                 << "'abc' is not a valid integer value";
    QTest::newRow("empty resolution") << "Printer"
                                      << "dpi"
                                      << ""
                                      << "ok.pdf"
                                      << "'' is not a valid integer value";
    // A target in a folder that does not exist keeps the job from starting.
    QTest::newRow("job cannot start") << "Stitky"
                                      << "kc"
                                      << "44"
                                      << "no/such/folder/job.pdf"
                                      << "Tiskovou úlohu se nepodařilo zahájit";
}

void TestBookWindow::failedPrintKeepsTheWindowOpen() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, file);
    QFETCH(QString, message);
    auto f = createWindows();
    const QString pdf = printToPdf(*f, m_box->root() + u'/' + file);
    TForm5& w = *f->Form5;
    w.show();
    w.PanelClick(3);
    child<QLineEdit>(w, "Edit2")->setText(QStringLiteral("Rodný list"));
    // Written after the window is shown, so the bad value is met at print time, not while filling.
    f->settings().WriteString(section, key, value);
    MessageBoxAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].startsWith(message), qPrintable(answerer.texts[0]));
    QVERIFY(w.isVisible());
    QVERIFY(!QFile::exists(pdf));
    // After the failed print the setting holds the marked position, 3.
    QCOMPARE(readSetting("App", "last printed kniha"), QStringLiteral("3"));

    // Once mended, the same window prints.
    f->settings().WriteString(section, key,
                              section == u"Printer" ? QStringLiteral("600") : QStringLiteral("44"));
    const QString good = printToPdf(*f, m_box->root() + QStringLiteral("/mended.pdf"));
    QTest::mouseClick(child<QPushButton>(w, "Button1"), Qt::LeftButton);
    // Still one message: the mended print adds none.
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY(!w.isVisible());
    QVERIFY(QFile::exists(good));
}

// QTEST_MAIN builds the application and runs every private slot in turn; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestBookWindow)
#include "tst_bookwindow.moc"
