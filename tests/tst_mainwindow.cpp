/*
 * Drives the main window built by createWindows inside a fresh AppDataSandbox, checking what the
 * settings file makes it show and what its controls do. Each test writes its settings before
 * building the windows, because the start sequence reads them once; some tests then change the
 * file to prove the window keeps what it read. Widgets are found by object name through child.
 * Printing goes to a PDF, with message boxes collected by a helper. Results are read back from the
 * widgets, from the journal and from the settings file through readSetting or SettingsStore.
 */
#include "TestSupport.h"
#include "UiSupport.h"
#include "support/UrlCatcher.h"

#include "app/about/about.h"
#include "app/book/book.h"
#include "app/settings/settings.h"
#include "app/widgets/PositionPanel.h"
#include "journal/Journal.h"
#include "settings/SettingsStore.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>

namespace {

// Tab captions in order; a kind that is switched off has no tab, so the list shows which kinds the
// settings enabled.
QStringList tabCaptions(TForm1& f) {
    QStringList out;
    for (int i = 0; i < child<QTabBar>(f, "TabControl1")->count(); ++i)
        out << child<QTabBar>(f, "TabControl1")->tabText(i);
    return out;
}

// Numbers from 1 to 12 of the marked position panels, in ascending order.
QList<int> markedPositions(TForm1& f) {
    QList<int> out;
    for (int n = 1; n <= 12; ++n)
        if (child<PositionPanel>(&f, QStringLiteral("Panel%1").arg(n).toLatin1())->isMarked())
            out << n;
    return out;
}

} // namespace

// Each private slot is a test that makes its own sandbox; each _data slot feeds rows to the slot
// with the same stem.
class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStart();
    void tabsFollowSettings_data();
    void tabsFollowSettings();
    void bookLists();
    void boxesMadeLateHoldTheStartValues();
    void marking();
    void nextPositionAtStart_data();
    void nextPositionAtStart();
    void intentionDates();
    void positionIsRemembered();
    void startFailureShowsMessageAndOpensWindow_data();
    void startFailureShowsMessageAndOpensWindow();
    void approvalResolutionIsOffered();
    void designation_data();
    void designation();
    void designationIssuesNothing();
    void bookChoiceReloadsNumber();
    void aboutBoxAndHelpLinks();
    void openedListsTakeTheirWidth_data();
    void openedListsTakeTheirWidth();
};

void TestMainWindow::firstStart() {
    AppDataSandbox box;
    // There is no data directory before the start; building the windows must create it, together
    // with an empty clauses file.
    QVERIFY(!QDir(box.dataDir()).exists());
    auto f = createWindows();
    QVERIFY(QDir(box.dataDir()).exists());
    QCOMPARE(readBytes(DataDir::savedClausesFile()), QByteArray());
    QVERIFY(QFile::exists(DataDir::savedClausesFile()));
    QCOMPARE(f->windowTitle(), QStringLiteral("Lorvena - software pro tisk doložek"));
    QCOMPARE(f->size().width(), 371);
    // Equal minimum and maximum sizes keep the window at a fixed size.
    QCOMPARE(f->minimumSize(), f->maximumSize());
    QCOMPARE(tabCaptions(*f), (QStringList{"VIDIMACE", "LEGALIZACE", "ZÁMĚR", "SCHVÁLENÍ"}));
    QVERIFY(!child<QGroupBox>(f, "GroupBox1")->isHidden());
    QVERIFY(child<QGroupBox>(f, "GroupBox2")->isHidden() && child<QGroupBox>(f, "GroupBox3")->isHidden() &&
            child<QGroupBox>(f, "GroupBox4")->isHidden());
    QVERIFY(child<QCheckBox>(f, "CheckBox1")->isHidden());
    // The group boxes stand at left 8, top 24 of the tab control, which fills the client area.
    auto* tabs = child<QTabBar>(f, "TabControl1");
    QCOMPARE(tabs->parentWidget(), f->centralWidget());
    QCOMPARE(tabs->y(), 0);
    for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"}) {
        auto* g = child<QGroupBox>(f, name);
        QCOMPARE(g->mapTo(f->centralWidget(), QPoint(0, 0)), QPoint(8, 24));
        QCOMPARE(g->size(), QSize(353, 252));
    }
    QVERIFY(child<QToolButton>(f, "Button1")->menu() != nullptr);
    // With no last printed value, the seeded one marks position 1, as in nextPositionAtStart.
    QCOMPARE(markedPositions(*f), QList<int>{1});
    QCOMPARE(child<QComboBox>(f, "ComboBox4")->currentText(), QStringLiteral("Zoz Azira"));
    QCOMPARE(child<QComboBox>(f, "ComboBox8")->currentText(), QStringLiteral("Zoz Azira"));
    QCOMPARE(child<QComboBox>(f, "ComboBox11")->currentText(),
             QStringLiteral("Zastupitelstvem obce Zididuzado Dazuz"));
    QCOMPARE(child<QComboBox>(f, "ComboBox13")->currentText(),
             QStringLiteral("Zastupitelstva obce Zididuzado Dazuz"));
    QCOMPARE(child<QLabel>(f.get(), "Label9")->text(), QStringLiteral("V Dudeverodu Zered"));
    QCOMPARE(child<QLabel>(f.get(), "Label18")->text(), QStringLiteral("V Dudeverodu Zered"));
    // The date fields follow today's date, so the expected values are computed rather than fixed.
    const QDate today = QDate::currentDate();
    QCOMPARE(child<QSpinBox>(f, "SpinEdit5")->value(), today.year());
    QCOMPARE(child<QSpinBox>(f, "SpinEdit6")->value(), today.year());
    // DateTimePicker3 starts 15 days back, and DateTimePicker4 lies 15 days after it, as
    // intentionDates also shows.
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker3")->date(), today.addDays(-15));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker4")->date(), today);
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker6")->date(), today);
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker1")->text(), today.toString(QStringLiteral("dd.MM.yyyy")));
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 1);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 1);
    QCOMPARE(f->documentCheckState, QString());
    // The first label of the status bar carries the current year and the version.
    const QString status = f->statusBar()->findChild<QLabel*>()->text();
    QVERIFY2(status.contains(QString::number(today.year())) && status.contains(QStringLiteral("verze 7.41")),
             qPrintable(status));
    QCOMPARE(child<QComboBox>(f, "ComboBox14")->itemText(0),
             QStringLiteral("Zadejte alespoň tři písmena uložené doložky"));
    QVERIFY(!child<QPushButton>(f, "Button8")->isEnabled());
    // The secondary windows exist from the start but stay hidden until they are asked for.
    QVERIFY(f->Form2 && f->Form3 && f->Form5);
    QVERIFY(f->Form2->isHidden() && f->Form3->isHidden() && f->Form5->isHidden());
}

// Flags in the order of the four kinds: Vidimace, Legalizace, Zamer, Schvaleni. Only the value 1
// gives a tab, and the first shown kind's group box is the visible one.
void TestMainWindow::tabsFollowSettings_data() {
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("visibleBox");
    QTest::newRow("no copy verification")
        << QStringList{"0", "1", "1", "1"} << QStringList{"LEGALIZACE", "ZÁMĚR", "SCHVÁLENÍ"} << "GroupBox2";
    QTest::newRow("municipal only") << QStringList{"0", "0", "1", "1"} << QStringList{"ZÁMĚR", "SCHVÁLENÍ"}
                                    << "GroupBox3";
    QTest::newRow("approval only, others not 1")
        << QStringList{"0", "2", "x", "1"} << QStringList{"SCHVÁLENÍ"} << "GroupBox4";
    // An empty flag is written as 1 before it is used, so that kind shows again.
    QTest::newRow("empty flag is seeded first")
        << QStringList{"", "0", "0", "1"} << QStringList{"VIDIMACE", "SCHVÁLENÍ"} << "GroupBox1";
    // With all four flags off there are no tabs and no box is visible.
    QTest::newRow("none") << QStringList{"0", "0", "0", "0"} << QStringList{} << "";
}

void TestMainWindow::tabsFollowSettings() {
    QFETCH(QStringList, flags);
    QFETCH(QStringList, tabs);
    QFETCH(QString, visibleBox);
    AppDataSandbox box;
    // With last printed 3 and no prepare next entry, position 4 is marked in every row.
    writeSettings({"[App]", "last printed=3", "[Zalozky]", "Vidimace=" + flags[0], "Legalizace=" + flags[1],
                   "Zamer=" + flags[2], "Schvaleni=" + flags[3]});
    auto f = createWindows();
    QCOMPARE(tabCaptions(*f), tabs);
    for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4"})
        QCOMPARE(!child<QGroupBox>(f.get(), name)->isHidden(), visibleBox == QLatin1String(name));
    // CheckBox1 shows only together with GroupBox2, and Button1 has its menu only when GroupBox1
    // or GroupBox2 is the visible box.
    QCOMPARE(!child<QCheckBox>(f, "CheckBox1")->isHidden(), visibleBox == u"GroupBox2");
    QCOMPARE(child<QToolButton>(f, "Button1")->menu() != nullptr,
             visibleBox == u"GroupBox1" || visibleBox == u"GroupBox2");
    // Flags that are not "1" are seeded only when empty, so "0" stays.
    QCOMPARE(readSetting("Zalozky", "Vidimace"), flags[0].isEmpty() ? QStringLiteral("1") : flags[0]);
    QCOMPARE(markedPositions(*f), QList<int>{4});
}

void TestMainWindow::bookLists() {
    AppDataSandbox box;
    writeSettings({"[Knihy]", "Kniha1=A", "Kniha2=", "Kniha3=C", "cisloKniha1=15", "[Cislovani]",
                   "VybranaKniha-Vidimace=3", "VybranaKniha-Legalizace=1", "Vidimace-legalizace=7"});
    auto f = createWindows();
    // Only A follows the no-book entry; the empty Kniha2 and the Kniha3 after it are not listed.
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox16")), (QStringList{"bez označení", "A"}));
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox15")), (QStringList{"bez označení", "A"}));
    // VybranaKniha-Vidimace=3 points past the two items, so nothing is selected.
    QCOMPARE(child<QComboBox>(f, "ComboBox16")->currentIndex(), -1);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 1); // no selection: the field keeps its value
    // Book 1 for legalization selects A and loads its counter, 15, into the field.
    QCOMPARE(child<QComboBox>(f, "ComboBox15")->currentIndex(), 1);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 15);
}

// A clause box is made when its tab is first shown, yet it holds what the
// settings said when the program started, as when every box was filled at
// the start: a later change of the file shows at the next start.
void TestMainWindow::boxesMadeLateHoldTheStartValues() {
    AppDataSandbox box;
    const QStringList atStart = {"[Overovatele]",
                                 "Overovatel1=Jana Nová",
                                 "[DPJ]",
                                 "2Organ1=Rady obce",
                                 "7Organ1=Radou obce",
                                 "SchvaleniCisloUsneseni=12/2020",
                                 "SchvaleniDatumUsneseni=03.04.2020",
                                 "[Organizace]",
                                 "Kde=Ve Lhotě",
                                 "[Knihy]",
                                 "Kniha1=A",
                                 "cisloKniha1=15",
                                 "[Cislovani]",
                                 "VybranaKniha-Legalizace=1"};
    writeSettings(atStart);
    auto f = createWindows();
    // The first tab is current, so the boxes checked below are reached only after the file has
    // changed.
    QCOMPARE(f->selectedKind(), QStringLiteral("VIDIMACE"));
    QStringList later = atStart;
    later.replaceInStrings(QStringLiteral("Jana Nová"), QStringLiteral("Eva Malá"));
    // Replacing the common stem changes both organ entries at once.
    later.replaceInStrings(QStringLiteral("Rad"), QStringLiteral("Zastupitelstv"));
    later.replaceInStrings(QStringLiteral("12/2020"), QStringLiteral("9/2021"));
    later.replaceInStrings(QStringLiteral("Lhotě"), QStringLiteral("Vsi"));
    later.replaceInStrings(QStringLiteral("=15"), QStringLiteral("=99"));
    writeSettings(later);

    // Every value read from here on must still be the one from atStart.
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox8")), QStringList{"Jana Nová"});
    QCOMPARE(child<QComboBox>(f, "ComboBox8")->currentIndex(), 0);
    QCOMPARE(child<QLabel>(f, "Label18")->text(), QStringLiteral("Ve Lhotě"));
    QCOMPARE(child<QComboBox>(f, "ComboBox15")->currentIndex(), 1);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 15);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit6")->value(), QDate::currentDate().year());
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox11")), QStringList{"Radou obce"});
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker3")->date(), QDate::currentDate().addDays(-15));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker4")->date(), QDate::currentDate());
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox13")), QStringList{"Rady obce"});
    QCOMPARE(child<QLineEdit>(f, "Edit6")->text(), QStringLiteral("12/2020"));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker6")->date(), QDate(2020, 4, 3));
}

void TestMainWindow::marking() {
    AppDataSandbox box;
    auto f = createWindows();
    auto* p5 = child<PositionPanel>(f.get(), "Panel5");
    // A click toggles the panel: position 5 joins the already marked position 1.
    QTest::mouseClick(p5, Qt::LeftButton);
    QCOMPARE(markedPositions(*f), (QList<int>{1, 5}));
    // Two more clicks unmark it and mark it again.
    QTest::mouseClick(p5, Qt::LeftButton);
    QTest::mouseClick(p5, Qt::LeftButton);
    QVERIFY(p5->isMarked());
    QCOMPARE(p5->palette().color(QPalette::Window), QColor(58, 203, 242));
    QCOMPARE(p5->frameShadow(), QFrame::Sunken);
    // Button2 marks all twelve positions; Button4 clears them all.
    QTest::mouseClick(child<QPushButton>(f, "Button2"), Qt::LeftButton);
    QCOMPARE(markedPositions(*f).size(), 12);
    QTest::mouseClick(child<QPushButton>(f, "Button4"), Qt::LeftButton);
    QCOMPARE(markedPositions(*f), QList<int>{});
    // An unmarked panel goes back to a raised frame.
    QCOMPARE(p5->frameShadow(), QFrame::Raised);
}

// With preparation on, the position after the last printed one is marked, and 12 wraps round to 1.
void TestMainWindow::nextPositionAtStart_data() {
    QTest::addColumn<QStringList>("app");
    QTest::addColumn<QList<int>>("marked");
    QTest::newRow("after 12 comes 1") << QStringList{"last printed=12", "prepare next=1"} << QList<int>{1};
    QTest::newRow("after 7 comes 8") << QStringList{"last printed=7", "prepare next=1"} << QList<int>{8};
    QTest::newRow("not prepared") << QStringList{"last printed=7", "prepare next=0"} << QList<int>{};
    // 40 lies outside 1 to 12, so nothing is marked.
    QTest::newRow("out of range") << QStringList{"last printed=40"} << QList<int>{};
    // Without last printed, the start seeds a value that leads to position 1, even though prepare
    // next is 0.
    QTest::newRow("absent: seeded") << QStringList{"prepare next=0"} << QList<int>{1};
}

void TestMainWindow::nextPositionAtStart() {
    QFETCH(QStringList, app);
    QFETCH(QList<int>, marked);
    AppDataSandbox box;
    writeSettings(QStringList{"[App]"} + app);
    auto f = createWindows();
    QCOMPARE(markedPositions(*f), marked);
}

void TestMainWindow::intentionDates() {
    AppDataSandbox box;
    auto f = createWindows();
    const QDate today = QDate::currentDate();
    // Setting the start date moves DateTimePicker4 to 15 days later and copies it to
    // DateTimePicker5: 1 March gives 16 March.
    child<QDateEdit>(f, "DateTimePicker3")->setDate(QDate(today.year(), 3, 1));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker4")->date(), QDate(today.year(), 3, 16));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker5")->date(), QDate(today.year(), 3, 16));
    // Changing the end date by hand updates DateTimePicker5 but leaves the start date alone.
    child<QDateEdit>(f, "DateTimePicker4")->setDate(QDate(today.year(), 4, 2));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker5")->date(), QDate(today.year(), 4, 2));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker3")->date(), QDate(today.year(), 3, 1));
}

void TestMainWindow::positionIsRemembered() {
    AppDataSandbox box;
    {
        // This first window is destroyed at the end of the block after Button3 has hidden it, so
        // its position is stored before the second start reads it.
        auto f = createWindows();
        // With no stored position the window starts at the origin.
        QCOMPARE(f->pos(), QPoint(0, 0));
        f->show();
        f->move(120, 80);
        QTest::mouseClick(child<QPushButton>(f, "Button3"), Qt::LeftButton);
        QVERIFY(!f->isVisible());
    }
    QCOMPARE(readSetting("App", "position left"), QStringLiteral("120"));
    QCOMPARE(readSetting("App", "position top"), QStringLiteral("80"));
    auto f = createWindows();
    QCOMPARE(f->pos(), QPoint(120, 80));
}

void TestMainWindow::startFailureShowsMessageAndOpensWindow_data() {
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QString>("message");
    // A non-number as a stored position stops the start with this conversion message.
    QTest::newRow("position") << QStringList{"[App]", "position left=abc"}
                              << "'abc' is not a valid integer value";
    QTest::newRow("resolution date") << QStringList{"[DPJ]", "SchvaleniCisloUsneseni=12/2020",
                                                    "SchvaleniDatumUsneseni=zítra"}
                                     << "'zítra' is not a valid date";
}

void TestMainWindow::startFailureShowsMessageAndOpensWindow() {
    QFETCH(QStringList, ini);
    QFETCH(QString, message);
    AppDataSandbox box;
    writeSettings(ini);
    // Collects the texts of the message boxes shown while it exists.
    MessageBoxAnswerer answerer;
    auto f = createWindows();
    QCOMPARE(answerer.texts, QStringList{message});
    // The rest of the start sequence did not run: no first-start values, no tabs.
    QCOMPARE(readSetting("App", "Verze"), QStringLiteral("<absent>"));
    QCOMPARE(child<QTabBar>(f, "TabControl1")->count(), 0);
    // The window still opens after a failed start.
    f->show();
    QVERIFY(f->isVisible());
}

void TestMainWindow::approvalResolutionIsOffered() {
    AppDataSandbox box;
    // The resolution date is read as day.month.year without leading zeros: 14.8.2019 becomes 14
    // August 2019.
    writeSettings({"[DPJ]", "SchvaleniCisloUsneseni=12/2020", "SchvaleniDatumUsneseni=14.8.2019"});
    auto f = createWindows();
    QCOMPARE(child<QLineEdit>(f, "Edit6")->text(), QStringLiteral("12/2020"));
    QCOMPARE(child<QDateEdit>(f, "DateTimePicker6")->date(), QDate(2019, 8, 14));
}

// Each row prints a sequence of designations through TISK, one job for each
// run of the same kind, and reads them back from the journal.
void TestMainWindow::designation_data() {
    QTest::addColumn<QStringList>("ini");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QStringList>("designations");
    // Value SpinEdit2 must show after the whole sequence; legalField is the same for SpinEdit4.
    QTest::addColumn<int>("copyField");
    QTest::addColumn<int>("legalField");
    QTest::addColumn<QStringList>("stored"); // "Section/key=value"
    const QStringList books = {"[Knihy]", "Kniha1=A", "Kniha2=B", "cisloKniha1=15", "cisloKniha2=40"};
    // Without books both kinds draw on Vidimace-legalizace: 7 and 8 are issued, and 9 is stored as
    // the next.
    QTest::newRow("no books share one sequence")
        << QStringList{"[Cislovani]", "Vidimace-legalizace=7"} << QStringList{"VIDIMACE", "LEGALIZACE"}
        << QStringList{"7/2025", "8/2025"} << 9 << 9 << QStringList{"Cislovani/Vidimace-legalizace=9"};
    // Copy verification uses book A from 15 on and leaves the shared counter at 3.
    QTest::newRow("own book, independent sequences")
        << (books + QStringList{"[Cislovani]", "VybranaKniha-Vidimace=1", "Vidimace-legalizace=3"})
        << QStringList{"VIDIMACE", "VIDIMACE", "VIDIMACE"}
        << QStringList{"A/15/2025", "A/16/2025", "A/17/2025"} << 18 << 3
        << QStringList{"Knihy/cisloKniha1=18", "Cislovani/Vidimace-legalizace=3"};
    // Both kinds use book B: one print advances B's counter to 41, and both fields show it.
    QTest::newRow("same book keeps fields equal")
        << (books + QStringList{"[Cislovani]", "VybranaKniha-Vidimace=2", "VybranaKniha-Legalizace=2"})
        << QStringList{"VIDIMACE"} << QStringList{"B/40/2025"} << 41 << 41
        << QStringList{"Knihy/cisloKniha2=41"};
    // Form 1 puts the number before the book name: 15/A/2025.
    QTest::newRow("form 1") << (books + QStringList{"[Cislovani]", "Tvar=1", "VybranaKniha-Legalizace=1"})
                            << QStringList{"LEGALIZACE"} << QStringList{"15/A/2025"} << 1 << 16
                            << QStringList{"Knihy/CISLOKNIHA1=16"};
    // Form 5 gives the bare number, from book A for legalization and from the shared counter for
    // copies; with an empty stored list no key is checked.
    QTest::newRow("form 5 with and without book")
        << (books +
            QStringList{"[Cislovani]", "Tvar=5", "VybranaKniha-Legalizace=1", "Vidimace-legalizace=4"})
        << QStringList{"LEGALIZACE", "VIDIMACE"} << QStringList{"15", "4"} << 5 << 16 << QStringList{};
    // Form 4 without a book gives number/year.
    QTest::newRow("form 4 without book")
        << QStringList{"[Cislovani]", "Tvar=4", "Vidimace-legalizace=4"} << QStringList{"VIDIMACE"}
        << QStringList{"4/2025"} << 5 << 5 << QStringList{};
    // An unknown form yields chyba, yet two prints still advance book A from 15 to 17.
    QTest::newRow("unknown form with a book still consumes")
        << (books + QStringList{"[Cislovani]", "Tvar=9", "VybranaKniha-Vidimace=1"})
        << QStringList{"VIDIMACE", "VIDIMACE"} << QStringList{"chyba", "chyba"} << 17 << 1
        << QStringList{"Knihy/cisloKniha1=17"};
    // At 100000 the counter does not advance, so both prints get the same number.
    QTest::newRow("upper limit repeats")
        << QStringList{"[Cislovani]", "Vidimace-legalizace=100000"} << QStringList{"VIDIMACE", "VIDIMACE"}
        << QStringList{"100000/2025", "100000/2025"} << 100000 << 100000
        << QStringList{"Cislovani/Vidimace-legalizace=100000"};
    // A kind other than the two printing ones is put to oznaceni directly; it yields chyba and
    // leaves the counter at 1.
    QTest::newRow("other kind word") << QStringList{} << QStringList{"ZÁMĚR"} << QStringList{"chyba"} << 1
                                     << 1 << QStringList{"Cislovani/Vidimace-legalizace=1"};
}

void TestMainWindow::designation() {
    QFETCH(QStringList, ini);
    QFETCH(QStringList, kinds);
    QFETCH(QStringList, designations);
    QFETCH(int, copyField);
    QFETCH(int, legalField);
    QFETCH(QStringList, stored);
    AppDataSandbox box;
    writeSettings(ini);
    auto f = createWindows();
    // Printing goes to a PDF in the sandbox instead of a printer.
    printToPdf(*f, box.root() + QStringLiteral("/job.pdf"));
    // Fixes the year so that the expected designations can name 2025.
    child<QSpinBox>(f, "SpinEdit5")->setValue(2025);
    child<QSpinBox>(f, "SpinEdit6")->setValue(2025);
    // Fills in the fields a print uses, so that no message interrupts the run; answerer.texts must
    // stay empty.
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Jan Novák"));
    child<QLineEdit>(f, "Edit3")->setText(QStringLiteral("Brno"));
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123"));
    BookWindowCloser closer(*f);
    MessageBoxAnswerer answerer;
    QStringList got;
    // Groups equal neighbouring kinds into runs; each run is one print job with as many positions
    // marked as the run is long.
    for (qsizetype i = 0; i < kinds.size();) {
        qsizetype run = 1;
        while (i + run < kinds.size() && kinds[i + run] == kinds[i])
            ++run;
        // Kinds that do not print are put to oznaceni once per item.
        if (kinds[i] != u"VIDIMACE" && kinds[i] != u"LEGALIZACE") {
            for (qsizetype k = 0; k < run; ++k)
                got << f->oznaceni(kinds[i]);
        } else {
            auto* tabs = child<QTabBar>(f, "TabControl1");
            // The tab is found by caption because hidden kinds shift the indices.
            for (int t = 0; t < tabs->count(); ++t)
                if (tabs->tabText(t) == kinds[i])
                    tabs->setCurrentIndex(t);
            QCOMPARE(f->selectedKind(), kinds[i]);
            QList<int> positions;
            for (int n = 1; n <= run; ++n)
                positions << n;
            mark(*f, positions);
            // The journal must grow by exactly one entry per marked position.
            const qsizetype before = f->journal().entries().size();
            QTest::mouseClick(child<QToolButton>(f, "Button1"), Qt::LeftButton);
            // The newest entries come first, so the run's entries are the first run of them,
            // reversed into the order they were issued.
            QList<JournalEntry> rows = f->journal().entries().mid(0, run);
            QCOMPARE(f->journal().entries().size(), before + run);
            std::reverse(rows.begin(), rows.end());
            for (const JournalEntry& e : rows)
                got << e.designation;
        }
        i += run;
    }
    QCOMPARE(answerer.texts, QStringList());
    QCOMPARE(got, designations);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), copyField);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), legalField);
    // Reads the counters straight from the settings file; each stored item has the form
    // Section/key=value.
    SettingsStore s(DataDir::settingsFile());
    for (const QString& entry : stored) {
        const QString section = entry.section(u'/', 0, 0);
        const QString key = entry.section(u'/', 1).section(u'=', 0, 0);
        QCOMPARE(s.ReadString(section, key, QStringLiteral("<absent>")), entry.section(u'=', 1));
    }
}

// The window's designation routine forms the designation of the number the
// field shows and issues nothing: only a print does.
void TestMainWindow::designationIssuesNothing() {
    AppDataSandbox box;
    writeSettings({"[Knihy]", "Kniha1=A", "cisloKniha1=15", "[Cislovani]", "VybranaKniha-Vidimace=1",
                   "VybranaKniha-Legalizace=1"});
    auto f = createWindows();
    child<QSpinBox>(f, "SpinEdit5")->setValue(2025);
    child<QSpinBox>(f, "SpinEdit6")->setValue(2025);
    // Settings bytes before the calls, to show that forming designations writes nothing.
    const QByteArray before = readBytes(DataDir::settingsFile());
    QCOMPARE(f->oznaceni(QStringLiteral("VIDIMACE")), QStringLiteral("A/15/2025"));
    QCOMPARE(f->oznaceni(QStringLiteral("VIDIMACE")), QStringLiteral("A/15/2025"));
    // Both kinds use book A, so legalization shows the same number.
    QCOMPARE(f->oznaceni(QStringLiteral("LEGALIZACE")), QStringLiteral("A/15/2025"));
    // Neither field has moved after three calls.
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 15);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 15);
    QCOMPARE(readBytes(DataDir::settingsFile()), before);
}

void TestMainWindow::bookChoiceReloadsNumber() {
    AppDataSandbox box;
    writeSettings({"[Knihy]", "Kniha1=A", "cisloKniha1=15", "[Cislovani]", "Vidimace-legalizace=7"});
    auto f = createWindows();
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 7);
    child<QSpinBox>(f, "SpinEdit2")->setValue(99); // typed by hand, never printed
    // Choosing book A loads its counter into the field and stores the choice.
    child<QComboBox>(f, "ComboBox16")->setCurrentIndex(1);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 15);
    QCOMPARE(readSetting("Cislovani", "VybranaKniha-Vidimace"), QStringLiteral("1"));
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), 7); // the other kind is not touched
    // Back to no book: the shared counter 7 returns, not the 99 typed earlier.
    child<QComboBox>(f, "ComboBox16")->setCurrentIndex(0);
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 7);
    // A counter spoilt by hand: the error is shown and the field keeps its value.
    SettingsStore(DataDir::settingsFile())
        .WriteString(QStringLiteral("Knihy"), QStringLiteral("cisloKniha1"), QStringLiteral("x"));
    MessageBoxAnswerer answerer;
    // Choosing the book again reads the spoilt counter.
    child<QComboBox>(f, "ComboBox16")->setCurrentIndex(1);
    QCOMPARE(answerer.texts, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 7);
}

void TestMainWindow::aboutBoxAndHelpLinks() {
    AppDataSandbox box;
    writeSettings({"[Web]", "Server=pomoc.example.cz"});
    // Keeps anything the program caches inside the sandbox.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(box.root()));
    auto f = createWindows();
    {
        // Collects the URLs opened while it exists, so nothing reaches a browser.
        UrlCatcher catcher;
        // The help site link uses https and the download link uses http.
        child<QAction>(f.get(), "Webovstrnkysnpovdou1")->trigger();
        child<QAction>(f.get(), "Sthnoutnejnovjverziprogramu1")->trigger();
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl("https://pomoc.example.cz/casto-kladene-dotazy/"),
                                            QUrl("http://pomoc.example.cz/download/")}));
        // The manual's site cannot be reached here: the program's own copy opens.
        catcher.urls.clear();
        child<QAction>(f.get(), "Manulkprogramu1")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, 10000);
        QVERIFY2(catcher.urls.first().isLocalFile(), qPrintable(catcher.urls.first().toString()));
        QVERIFY(readBytes(catcher.urls.first().toLocalFile()).contains("manuál k programu"));
    }

    f->show();
    // Moves the main window partly off screen to the left; the about box must open at a negative x
    // too.
    f->move(-300, 50);
    auto* about = f->Form3;
    // Opens the about box twice, with a timer clicking its Button1 to close it each time; the text
    // must still have 18 lines after the second opening.
    for (int i = 0; i < 2; ++i) {
        QTimer::singleShot(50, about, [about] { about->Button1->click(); });
        child<QAction>(f.get(), "Informaceoprogramu1")->trigger();
    }
    const QStringList lines = about->Memo1->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 18);
    QCOMPARE(lines[0], QStringLiteral("Program pro tisk ověřovacích doložek vidimace a legalizace."));
    QCOMPARE(lines[2], QStringLiteral("Verze: 7.41"));
    QCOMPARE(lines[17], QStringLiteral("Více informací na https://pomoc.example.cz"));
    QCOMPARE(about->windowTitle(), QStringLiteral("O programu"));
    QVERIFY(about->x() < 0);
}

// Window, tab index, combo name, and the least width the combo's opened list must reach.
void TestMainWindow::openedListsTakeTheirWidth_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("combo");
    QTest::addColumn<int>("width");
    QTest::newRow("source state") << "Form1" << 0 << "ComboBox3" << 350;
    QTest::newRow("signing") << "Form1" << 1 << "ComboBox5" << 250;
    QTest::newRow("document kind") << "Form1" << 1 << "ComboBox7" << 290;
    QTest::newRow("intention") << "Form1" << 2 << "ComboBox10" << 340;
    // Form5 has its own TabControl1, and its combo names repeat those of Form1.
    QTest::newRow("book copy fee") << "Form5" << 0 << "ComboBox3" << 350;
    QTest::newRow("book legalization fee") << "Form5" << 1 << "ComboBox2" << 350;
}

// The lists open wider than their fields, so that long entries can be read.
void TestMainWindow::openedListsTakeTheirWidth() {
    QFETCH(QString, window);
    QFETCH(int, tab);
    QFETCH(QString, combo);
    QFETCH(int, width);
    AppDataSandbox box;
    auto f = createWindows();
    QWidget* w = window == u"Form1" ? static_cast<QWidget*>(f.get()) : f->Form5;
    w->show();
    // Waits for the window to be on screen before a popup is opened from it.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    child<QTabBar>(w, "TabControl1")->setCurrentIndex(tab);
    auto* c = child<QComboBox>(w, combo.toLatin1().constData());
    QVERIFY(c->isVisible());
    // The closed field is narrower than the width its list must open to.
    QVERIFY(c->width() < width);
    c->showPopup();
    // The popup appears asynchronously, so the check retries until the view is visible.
    QTRY_VERIFY(c->view()->isVisible());
    QVERIFY2(c->view()->width() >= width, qPrintable(QString::number(c->view()->width())));
    c->hidePopup();
    w->hide();
}

// A full application is created, since the tests build and show widgets.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
