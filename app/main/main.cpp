/*
 * Builds and runs the main clause-printing window. It has a menu, a status bar, a tab bar, four
 * clause boxes for copy verification, legalization, intention and approval, twelve label-position
 * panels and the command buttons. A box's fields are built only when its tab is first shown or the
 * box is first needed. Start values read from the settings are queued per box by onBox and
 * replayed in order when that box is built. The settings store and the printer are created on
 * first use. Changing tabs shows the matching box and gives the TISK button a popup menu for
 * numbered kinds; closing the window stores its position.
 */
#include "app/main/main.h"

#include "LorvenaVersion.h"
#include "app/about/about.h"
#include "app/book/book.h"
#include "app/journal/JournalWindow.h"
#include "app/printer/PrintSystem.h"
#include "app/settings/settings.h"
#include "app/widgets/Artwork.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/FormBuilder.h"
#include "app/widgets/Messages.h"
#include "app/widgets/PositionPanel.h"
#include "applicant/DocumentCheck.h"
#include "applicant/SavedClauses.h"
#include "base/Conversion.h"
#include "base/DataDir.h"
#include "clauses/Numbering.h"
#include "journal/Journal.h"
#include "settings/FirstStart.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

namespace {

// This is the size of the client area. The menu bar's height is added on top when the window's
// fixed size is set.
constexpr int kClientWidth = 371;
constexpr int kClientHeight = 641;

// Used for the large TISK caption.
QFont arialBold(int points) {
    QFont f = fontOf(Typeface::Arial, points);
    f.setBold(true);
    return f;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Lorvena - software pro tisk doložek"));
    // Minimize and close buttons are provided but no maximize button, because the window has a
    // fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(fontOf(Typeface::MsSansSerif, 8));
    setWindowIcon(Artwork::windowIcon());
    // The menu is built before the controls because buildCommandButtons adds the Nahledtisku1
    // action, created here, to the TISK popup.
    buildMenu();
    buildControls();
    setUpKeyboard();
    setUpApplicantData();
    // Adding the menu bar's height keeps the client area at exactly 371 by 641.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // FormCreate runs last because it fills controls that all exist by now and calls
    // setUpKeyboard's results through buildClauseBox.
    guarded(this, [this] { FormCreate(); });
}

TForm1::~TForm1() = default;

// The store is created on first use from the data directory's settings file. Every later call
// returns the same object.
SettingsStore& TForm1::settings() {
    if (!m_settings)
        m_settings = std::make_unique<SettingsStore>(DataDir::settingsFile());
    return *m_settings;
}

QPrinter& TForm1::printer() {
    // Made when a command first needs it: the print system may be a server
    // that takes the connection and never answers.
    if (!m_printer)
        m_printer = openSystemPrinter();
    return *m_printer;
}

void TForm1::buildMenu() {
    auto* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    auto* program = bar->addMenu(QStringLiteral("&Program"));
    auto* help = bar->addMenu(QStringLiteral("&Nápověda"));
    // Each action gets an object name, so it can be found by name like the other components.
    auto add = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The printer item, and below it the settings and exit items, share their slots with Button7,
    // Button5 and Button3.
    connect(add(program, "Volbatiskrny1", QStringLiteral("Vybrat &tiskárnu")), &QAction::triggered, this,
            &TForm1::Button7Click);
    // This action is kept in a member because the TISK popup menu adds the same action.
    Nahledtisku1 = add(program, "Nahledtisku1", QStringLiteral("Ná&hled tisku"));
    connect(Nahledtisku1, &QAction::triggered, this, &TForm1::Nahledtisku1Click);
    connect(add(program, "Denik1", QStringLiteral("&Deník vydaných čísel")), &QAction::triggered, this,
            &TForm1::Denik1Click);
    connect(add(program, "Nastaven1", QStringLiteral("&Nastavení")), &QAction::triggered, this,
            &TForm1::Button5Click);
    program->addSeparator();
    connect(add(program, "Ukonit1", QStringLiteral("&Ukončit")), &QAction::triggered, this,
            &TForm1::Button3Click);
    QAction* manual = add(help, "Manulkprogramu1", QStringLiteral("&Manuál k programu"));
    manual->setShortcut(QKeySequence(Qt::Key_F1));
    connect(manual, &QAction::triggered, this, &TForm1::Manulkprogramu1Click);
    help->addSeparator();
    connect(add(help, "Webovstrnkysnpovdou1", QStringLiteral("&Webové stránky s často kladenými dotazy")),
            &QAction::triggered, this, &TForm1::Webovstrnkysnpovdou1Click);
    help->addSeparator();
    connect(add(help, "Sthnoutnejnovjverziprogramu1", QStringLiteral("&Stáhnout nejnovější verzi programu")),
            &QAction::triggered, this, &TForm1::Sthnoutnejnovjverziprogramu1Click);
    connect(add(help, "Informaceoprogramu1", QStringLiteral("&Informace o programu")), &QAction::triggered,
            this, &TForm1::Informaceoprogramu1Click);
}

// Creation order sets the focus chain: tabs, then the four boxes, then the panels and buttons.
// keepTabOrderAfter relies on the panels and buttons standing after GroupBox4.
void TForm1::buildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    buildStatusBarAndTabs(client);
    buildClauseBoxes(client);
    buildPositionPanels(client);
    buildCommandButtons(client);
    buildDocumentCheckTimer();
}

void TForm1::buildStatusBarAndTabs(QWidget* client) {
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    setStatusBar(status);

    // The tab control fills the client area; its page is a frame under the tabs.
    auto* page = new QFrame(client);
    page->setObjectName(QStringLiteral("TabPage"));
    page->setFrameShape(QFrame::StyledPanel);
    page->setGeometry(0, 21, kClientWidth, 600);
    // The tab bar is created after the frame, so as the later sibling it is drawn over the frame.
    TabControl1 = new QTabBar(client);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setFont(fontOf(Typeface::SegoeUi, 8));
    TabControl1->setDrawBase(false);
    TabControl1->setExpanding(false);
    TabControl1->setGeometry(2, 0, kClientWidth - 4, 22);
    connect(TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
}

void TForm1::buildClauseBoxes(QWidget* client) {
    GroupBox1 = new QGroupBox(QStringLiteral("Nastavení doložky"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox2 = new QGroupBox(QStringLiteral("Nastavení doložky"), client);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox3 = new QGroupBox(QStringLiteral("Nastavení doložky"), client);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox4 = new QGroupBox(QStringLiteral("Nastavení doložky"), client);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    // All four boxes share one rectangle and start hidden. TabControl1Change shows at most one of
    // them.
    for (QGroupBox* box : {GroupBox1, GroupBox2, GroupBox3, GroupBox4}) {
        box->setGeometry(8, 24, 353, 252);
        box->hide();
    }
    // Their fields are made when a box is first shown or first needed: one
    // box shows at a time, and most runs use one kind of clause.
}

// Approval breaks out of the switch to the final return, so GroupBox4 is also returned for any
// value not listed.
QGroupBox* TForm1::clauseBox(ClauseKind kind) const {
    switch (kind) {
    case ClauseKind::CopyVerification:
        return GroupBox1;
    case ClauseKind::Legalization:
        return GroupBox2;
    case ClauseKind::Intention:
        return GroupBox3;
    case ClauseKind::Approval:
        break;
    }
    return GroupBox4;
}

void TForm1::ensureClauseBox(ClauseKind kind) const {
    // The method is const but builds through const_cast. m_boxMade makes the build happen only
    // once per kind.
    if (!m_boxMade[static_cast<size_t>(kind)])
        const_cast<TForm1*>(this)->buildClauseBox(kind);
}

void TForm1::ensureClauseBoxes() {
    for (ClauseKind kind : kClauseKinds)
        ensureClauseBox(kind);
}

void TForm1::buildClauseBox(ClauseKind kind) {
    const auto i = static_cast<size_t>(kind);
    // The flag is set before building. Fills and signal handlers that call ensureClauseBox or
    // onBox during the build therefore neither rebuild the box nor queue work that would never
    // run.
    m_boxMade[i] = true;
    switch (kind) {
    case ClauseKind::CopyVerification:
        buildCopyVerificationBox();
        break;
    case ClauseKind::Legalization:
        buildLegalizationBox();
        // Only the legalization box has the saved-clause search.
        setUpSavedClauseSearch();
        break;
    case ClauseKind::Intention:
        buildIntentionBox();
        break;
    case ClauseKind::Approval:
        buildApprovalBox();
        break;
    }
    keepTabOrderAfter(clauseBox(kind));
    // A box built after the keyboard setup gives its new fields their letters here.
    if (m_keyboardSet)
        giveClauseLetters();
    // What the start has put into the box's fields so far, in its order.
    std::vector<std::function<void()>> fills = std::move(m_pendingFill[i]);
    m_pendingFill[i].clear();
    for (const std::function<void()>& fill : fills)
        fill();
}

// Work for a built box runs now. Otherwise it waits in its box's queue and is replayed in the
// order it was queued. For example, the year set by setStartDates is applied before the book
// counter from fillBooks.
void TForm1::onBox(ClauseKind kind, std::function<void()> fill) {
    const auto i = static_cast<size_t>(kind);
    if (m_boxMade[i])
        fill();
    else
        m_pendingFill[i].push_back(std::move(fill));
}

void TForm1::keepTabOrderAfter(QGroupBox* box) {
    // A box made late has its fields at the end of the window's focus chain.
    // Tab goes from the tabs through the box shown and then on to the label
    // positions and the buttons, as when every box was made with the window:
    // what stands after the boxes moves behind the new fields again (also
    // what takes the focus only by a click now: the label positions pass the
    // Tab stop among themselves).
    const std::array<QGroupBox*, 4> boxes = {GroupBox1, GroupBox2, GroupBox3, GroupBox4};
    // Tells whether a widget lies inside any of the four clause boxes.
    auto inBox = [&boxes](const QWidget* w) {
        return std::any_of(boxes.begin(), boxes.end(),
                           [w](const QGroupBox* b) { return b->isAncestorOf(w); });
    };
    QList<QWidget*> after;
    // Walks forward from GroupBox4 back round to the window, collecting the focusable widgets
    // outside the boxes: the panels, buttons and check box.
    for (QWidget* w = GroupBox4->nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && !inBox(w))
            after << w;
    // Behind the box's last control as a whole: Qt moves nothing behind the
    // text field inside a spin box or a date.
    QWidget* last = nullptr;
    // Walks backward from the end of the chain, where the newest widgets are, to the last
    // focusable direct child of the box.
    for (QWidget* w = previousInFocusChain(); w != this && !last; w = w->previousInFocusChain())
        if (w->parentWidget() == box && w->focusPolicy() != Qt::NoFocus)
            last = w;
    if (!last)
        return;
    // Each goes right behind that control, so the last goes first.
    for (auto w = after.crbegin(); w != after.crend(); ++w)
        setTabOrder(last, *w);
}

void TForm1::buildPositionPanels(QWidget* client) {
    // Twelve label positions, two columns of six rows as on the sheet.
    for (int n = 1; n <= 12; ++n) {
        // Panel captions are the position numbers 1 to 12.
        auto* p = new PositionPanel(QString::number(n), 10, client);
        p->setObjectName(QStringLiteral("Panel%1").arg(n));
        // Odd positions go in the left column at x 8 and even ones in the right column at x 133.
        // Position n is on row (n-1)/2. For example, position 7 is on row 3, at (8, 449), and
        // position 12 is on row 5 at y 555.
        const int col = (n % 2 == 1) ? 0 : 1;
        const int rowIndex = (n - 1) / 2;
        p->setGeometry(8 + col * 125, 290 + rowIndex * 53, 121, 49);
        // Each panel passes its 1-based position, the range PanelClick indexes by.
        connect(p, &PositionPanel::clicked, this, [this, n] { PanelClick(n); });
        panels[n - 1] = p;
    }
}

void TForm1::buildCommandButtons(QWidget* client) {
    // The command column starts at x 266, right of the panels' second column, which ends at x 254.
    const int bx = 266;
    Button2 = Form::button(client, QStringLiteral("Button2"), QStringLiteral("&Označit všechny"),
                           QStringLiteral("Označí všechny štítky k tisku"));
    Button2->setGeometry(bx, 290, 97, 27);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    Button4 = Form::button(client, QStringLiteral("Button4"), QStringLiteral("&Vymazat označení"),
                           QStringLiteral("Odznačí všechny štítky k tisku"));
    Button4->setGeometry(bx, 321, 97, 27);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    Button5 = Form::button(client, QStringLiteral("Button5"), QStringLiteral("Na&stavení"),
                           QStringLiteral("Otevře nastavení programu Lorvena"));
    Button5->setGeometry(bx, 370, 97, 27);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    Button7 = Form::button(client, QStringLiteral("Button7"), QStringLiteral("Vy&brat tiskárnu"),
                           QStringLiteral("Umožní vybrat tiskárnu pro tisk štítků"));
    Button7->setGeometry(bx, 401, 97, 27);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    CheckBox1 = Form::check(
        client, QStringLiteral("CheckBox1"), QStringLiteral("&Uložit doložku"),
        QStringLiteral("Pokud zaškrtnete toto pole, legalizační doložka bude po vytištění uložena."));
    CheckBox1->setGeometry(bx, 452, 97, 21);
    // The save check box shows only on the legalization tab; TabControl1Change sets this.
    CheckBox1->hide();

    // A tool button, rather than a push button, can carry the popup menu that TabControl1Change
    // attaches for numbered kinds.
    Button1 = new QToolButton(client);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("&TISK"));
    Button1->setToolTip(QStringLiteral("Vytiskne doložky na označené štítky"));
    Button1->setFont(arialBold(12));
    Button1->setGeometry(bx, 478, 97, 64);
    // The menu is parented to the button, so the button owns it even while it is detached.
    PopupMenu1 = new QMenu(Button1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    iskttkdoovovacknihy1 = PopupMenu1->addAction(QStringLiteral("&Tisk štítku do ověřovací knihy"));
    iskttkdoovovacknihy1->setObjectName(QStringLiteral("iskttkdoovovacknihy1"));
    connect(iskttkdoovovacknihy1, &QAction::triggered, this, &TForm1::iskttkdoovovacknihy1Click);
    PopupMenu1->addAction(Nahledtisku1);
    connect(Button1, &QToolButton::clicked, this, &TForm1::Button1Click);

    Button3 = Form::button(client, QStringLiteral("Button3"), QStringLiteral("U&končit"),
                           QStringLiteral("Ukončí program"));
    Button3->setGeometry(bx, 550, 97, 56);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);

    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
}

void TForm1::buildDocumentCheckTimer() {
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Single-shot, so Timer1Timer fires once, one second after the timer was last started.
    Timer1->setSingleShot(true);
    // One second after the last change, not up to 5 % earlier.
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

void TForm1::buildCopyVerificationBox() {
    QGroupBox* g = GroupBox1;
    using namespace Form;
    auto* l1 = label(g, QStringLiteral("Label1"), QStringLiteral("OVĚŘOVACÍ DOLOŽKA PRO VIDIMACI"), true);
    row(8, 18, {{l1}});

    // The list begins with the "bez označení" entry at index 0. fillBooks appends the books after
    // it with signals blocked, so ComboBox16Change is not triggered at start.
    ComboBox16 = dropDown(g, QStringLiteral("ComboBox16"), {QStringLiteral("bez označení")}, 0);
    connect(ComboBox16, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox16Change);
    row(8, 42,
        {{label(g, QStringLiteral("Label30"), QStringLiteral("Označení ověřovací knihy:"))},
         {ComboBox16, 150}});

    // The order-number range comes from the OrderNumbers limits for copy verification. fillBooks
    // sets the starting value from the chosen book's counter.
    SpinEdit2 =
        spin(g, QStringLiteral("SpinEdit2"), OrderNumbers::kMinNumber, OrderNumbers::kMaxCopyVerification, 1,
             QStringLiteral("Pořadové číslo vidimace v ověřovací knize"));
    // The year runs from 2010 to 2100. setStartDates sets it to the current year.
    SpinEdit5 = spin(g, QStringLiteral("SpinEdit5"), 2010, 2100, 2010, QStringLiteral("Rok vidimace"));
    row(8, 66,
        {{label(g, QStringLiteral("Label3"), QStringLiteral("pořadové číslo vidimace: "))},
         {SpinEdit2, 75},
         {SpinEdit5, 58}});

    ComboBox1 =
        dropDown(g, QStringLiteral("ComboBox1"), {QStringLiteral("úplný/á"), QStringLiteral("částečný/á")}, 0,
                 QStringLiteral("Zvolte, zdali se jedná o úplně nebo částečně vidimovaný dokument."));
    // The second entry, "kopie", is preselected.
    ComboBox2 = dropDown(g, QStringLiteral("ComboBox2"), {QStringLiteral("opis"), QStringLiteral("kopie")}, 1,
                         QStringLiteral("Uveďte, zda je výstup vidimace kopií nebo opisem"));
    row(8, 90,
        {{label(g, QStringLiteral("Label4"), QStringLiteral("tento"))}, {ComboBox1, 95}, {ComboBox2, 70}});

    SpinEdit1 = spin(g, QStringLiteral("SpinEdit1"), 1, 1000000, 1,
                     QStringLiteral("Uveďte počet stran výstupu vidimace"));
    row(8, 114,
        {{label(g, QStringLiteral("Label11"), QStringLiteral("obsahující "))},
         {SpinEdit1, 75},
         {label(g, QStringLiteral("Label12"), QStringLiteral("stran"))}});

    row(8, 138,
        {{label(g, QStringLiteral("Label5"),
                QStringLiteral("souhlasí doslovně s předloženou listinou, z níž byl/a pořízen/a"))}});

    ComboBox3 =
        dropDown(g, QStringLiteral("ComboBox3"),
                 {QStringLiteral("prvopisem"), QStringLiteral("ověřenou vidimovanou listinou"),
                  QStringLiteral("listinou, která je výstupem z autorizované konverze dokumentů"),
                  QStringLiteral("opisem nebo kopií pořízenou ze spisu"),
                  QStringLiteral("stejnopisem písemného vyhotovení rozhodnutí nebo výroku rozhodnutí")},
                 0, QStringLiteral("Uveďte stav vstupního dokumentu vidimace"));
    row(8, 162,
        {{label(g, QStringLiteral("Label6"), QStringLiteral("a tato listina je -"))}, {ComboBox3, 225}});

    SpinEdit3 = spin(g, QStringLiteral("SpinEdit3"), 1, 1000000, 1,
                     QStringLiteral("Uveďte počet stran vstupního dokumentu"));
    ComboBox9 = dropDown(
        g, QStringLiteral("ComboBox9"), {QStringLiteral("neobsahuje"), QStringLiteral("obsahuje")}, 0,
        QStringLiteral("Uveďte, zdali vstupní dokument obsahuje nebo neobsahuje zajišťovací prvek"));
    row(8, 186,
        {{label(g, QStringLiteral("Label7"), QStringLiteral("obsahujícím"))},
         {SpinEdit3, 62},
         {label(g, QStringLiteral("Label8"), QStringLiteral("stran,"))},
         {ComboBox9, 84},
         {label(g, QStringLiteral("Label19"), QStringLiteral("zajišť. prvek."))}},
        3);

    // The label is empty here. FormCreate queues the place name from the settings into it.
    Label9 = label(g, QStringLiteral("Label9"), QString());
    DateTimePicker1 = date(g, QStringLiteral("DateTimePicker1"), QStringLiteral("Zadejte datum vidimace"));
    ComboBox4 = dropDown(g, QStringLiteral("ComboBox4"), {}, -1, QStringLiteral("Vyberte jméno ověřovatele"));
    Label9->setGeometry(8, 213, 110, 17);
    row(121, 210, {{DateTimePicker1, 92}, {ComboBox4, 124}});
    // The popup is wider than the 225-pixel field, so the long document states are readable.
    setDropDownWidth(ComboBox3, 350);
}

void TForm1::buildLegalizationBox() {
    QGroupBox* g = GroupBox2;
    using namespace Form;
    row(8, 18,
        {{label(g, QStringLiteral("Label13"), QStringLiteral("OVĚŘOVACÍ DOLOŽKA PRO LEGALIZACI"), true)}});
    // This is the legalization counterpart of ComboBox16: "bez označení" first, then the books.
    ComboBox15 = dropDown(g, QStringLiteral("ComboBox15"), {QStringLiteral("bez označení")}, 0);
    row(8, 40,
        {{label(g, QStringLiteral("Label29"), QStringLiteral("Označení ověřovací knihy:"))},
         {ComboBox15, 130}});
    BitBtn1 = button(g, QStringLiteral("BitBtn1"), QString(),
                     QStringLiteral("Vložit data ze čtečky ověřovatele - eDoklady"));
    BitBtn1->setGeometry(301, 14, 44, 44);
    BitBtn1->setIcon(Artwork::cardReaderIcon());
    BitBtn1->setIconSize(QSize(34, 34));
    // The helpers lay out the rows from top to bottom at increasing y. They must run before
    // connectLegalizationBox, which connects the fields they create.
    buildOrderNumberRow(g);
    buildApplicantRows(g);
    buildDocumentRow(g);
    Label18 = label(g, QStringLiteral("Label18"), QString());
    DateTimePicker2 =
        date(g, QStringLiteral("DateTimePicker2"), QStringLiteral("Zadejte datum provedení legalizace"));
    ComboBox8 = dropDown(g, QStringLiteral("ComboBox8"), {}, -1, QStringLiteral("Vyberte jméno ověřovatele"));
    Label18->setGeometry(8, 225, 110, 17);
    row(121, 222, {{DateTimePicker2, 92}, {ComboBox8, 124}});
    connectLegalizationBox();
    // Labels alone on their line that name the field under them.
    for (const auto& [label, field] : {std::pair{"Label16", ComboBox14}, std::pair{"Label17", ComboBox7}})
        g->findChild<QLabel*>(QString::fromLatin1(label))->setBuddy(field);
}

void TForm1::buildOrderNumberRow(QGroupBox* g) {
    using namespace Form;
    SpinEdit4 = spin(g, QStringLiteral("SpinEdit4"), OrderNumbers::kMinNumber, OrderNumbers::kMaxLegalization,
                     1, QStringLiteral("Pořadové číslo legalizace v ověřovací knize"));
    // The year range starts at 0, unlike copy verification. setStartDates sets the current year.
    SpinEdit6 = spin(g, QStringLiteral("SpinEdit6"), 0, 2100, 0, QStringLiteral("Rok legalizace"));
    ComboBox5 = dropDown(
        g, QStringLiteral("ComboBox5"),
        {QStringLiteral("vlastnoručně podepsal"), QStringLiteral("uznal podpis na listině za vlastní"),
         QStringLiteral("uznal elektronický podpis na elektronickém dokumentu za vlastní")},
        0,
        QStringLiteral("Vyberte, zdali žadatel listinu podepsal na místě nebo uznal sůvj podpis za vlastní"));
    setDropDownWidth(ComboBox5, 250);
    row(8, 63,
        {{label(g, QStringLiteral("Label15"), QStringLiteral("pořadové číslo: "))},
         {SpinEdit4, 70},
         {SpinEdit6, 52},
         {ComboBox5, 0}});
    // Width 0 in the row is replaced by a width that makes the list end at x 345, 8 pixels inside
    // the box. For example, if the row placed it at x 200, it becomes 145 wide.
    ComboBox5->setGeometry(ComboBox5->x(), 63, 345 - ComboBox5->x(), 21);
}

void TForm1::buildApplicantRows(QGroupBox* g) {
    using namespace Form;
    row(8, 87,
        {{label(g, QStringLiteral("Label16"),
                QStringLiteral("Jméno, příjmení, datum a místo narození žadatele"))}});
    ComboBox14 = editableCombo(
        g, QStringLiteral("ComboBox14"), {QStringLiteral("Zadejte alespoň tři písmena uložené doložky")},
        QStringLiteral(
            "Pro načtení legalizační doložky doplňte alespoň tři počáteční písmena jména nebo "
            "příjmení osoby s uloženou doložkou a klikněte na šipku pro rozbalení uložených doložek."));
    // No index and no text, so the field starts blank instead of showing the hint item.
    ComboBox14->setCurrentIndex(-1);
    ComboBox14->setEditText(QString());
    row(8, 106, {{ComboBox14, 337}});

    ComboBox6 = dropDown(g, QStringLiteral("ComboBox6"),
                         {QStringLiteral("adresa místa trvalého pobytu"),
                          QStringLiteral("adresa místa pobytu na území ČR"),
                          QStringLiteral("adresa místa pobytu mimo ČR")},
                         0, QStringLiteral("Vyberte typ adresy pobytu žadatele"));
    RadioButton1 = radio(g, QStringLiteral("RadioButton1"), QStringLiteral("muž"));
    RadioButton2 = radio(g, QStringLiteral("RadioButton2"), QStringLiteral("žena"));
    // "muž" is the default sex.
    RadioButton1->setChecked(true);
    row(8, 131, {{ComboBox6, 215}, {RadioButton1, 0}, {RadioButton2, 0}}, 8);

    Edit3 = edit(g, QStringLiteral("Edit3"), QStringLiteral("Zapište adresu pobytu žadatele"));
    row(8, 155, {{Edit3, 337}});
}

void TForm1::buildDocumentRow(QGroupBox* g) {
    using namespace Form;
    row(8, 178,
        {{label(g, QStringLiteral("Label17"),
                QStringLiteral("Druh, číslo dokladu, série (pro potřeby ověření)"))}});

    ComboBox7 = dropDown(
        g, QStringLiteral("ComboBox7"),
        {QStringLiteral("občanský průkaz občana ČR"), QString(),
         QStringLiteral("cestovní pas občana ČR - centrálně vydávaný, fialový"),
         QStringLiteral("cestovní pas občana ČR - vydaný okresním úřadem, zelený"),
         QStringLiteral("průkaz o povolení pobytu cizince"), QStringLiteral("občanský průkaz občana EU"),
         QStringLiteral("cestovní pas (cizinec)"), QStringLiteral("identifikační průkaz vydaný MZV ČR")},
        0, QStringLiteral("Vyberte druh dokladu podle kterého se žadatel iddentifikuje"));
    setDropDownWidth(ComboBox7, 290);
    Edit4 = edit(g, QStringLiteral("Edit4"), DocumentCheck::kEnterNumberHint);
    // With autoFillBackground, a background colour set on the field's palette is painted.
    Edit4->setAutoFillBackground(true);
    Edit1 =
        edit(g, QStringLiteral("Edit1"), QStringLiteral("Zadejte sérii dokladu (pouze pro potřeby ověření)"));
    Button8 = button(g, QStringLiteral("Button8"), QStringLiteral("info"),
                     QStringLiteral("Zobrazí více informací o procesu ověření dokladu."));
    // Info starts disabled.
    Button8->setEnabled(false);
    row(8, 197, {{ComboBox7, 142}, {Edit4, 94}, {Edit1, 46}, {Button8, 43}});
}

void TForm1::connectLegalizationBox() {
    connect(ComboBox15, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox15Change);
    // Every edit the clerk makes refilters the list. Key releases are not used:
    // while the list is open its popup receives them, not the field.
    connect(ComboBox14->lineEdit(), &QLineEdit::textEdited, this,
            [this] { guarded(this, [this] { ComboBox14KeyUp(0); }); });
    // Picking an entry from the list runs the saved-clause selection.
    connect(ComboBox14, qOverload<int>(&QComboBox::activated), this, [this] { ComboBox14Select(); });
    connect(ComboBox7, &QComboBox::currentIndexChanged, this, [this] { ComboBox7Change(); });
    connect(Edit4, &QLineEdit::textChanged, this, &TForm1::Edit4Change);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
}

void TForm1::buildIntentionBox() {
    QGroupBox* g = GroupBox3;
    using namespace Form;
    row(8, 18, {{label(g, QStringLiteral("Label2"), QStringLiteral("DOLOŽKA PRÁVNÍHO JEDNÁNÍ OBCE"), true)}});
    ComboBox10 =
        editableCombo(g, QStringLiteral("ComboBox10"),
                      {QStringLiteral("prodat nemovitost specifikovanou v této smlouvě"),
                       QStringLiteral("darovat nemovitost specifikovanou v této smlouvě"),
                       QStringLiteral("směnit nemovitost specifikovanou v této smlouvě"),
                       QStringLiteral("pronajmout nemovitost specifikovanou v této smlouvě"),
                       QStringLiteral("vypůjčit nemovitost specifikovanou v této smlouvě"),
                       QStringLiteral("propachtovat nemovitost specifikovanou v této smlouvě"),
                       QStringLiteral("zřídit právo stavby na nemovitost specifikovanou v této smlouvě")},
                      QStringLiteral("Vyberte záměr obce"));
    // The first intention is preselected but the text stays editable.
    ComboBox10->setCurrentIndex(0);
    setDropDownWidth(ComboBox10, 340);
    row(8, 44, {{label(g, QStringLiteral("Label14"), QStringLiteral("Záměr obce"))}, {ComboBox10, 270}});
    Edit2 = edit(g, QStringLiteral("Edit2"), QStringLiteral("Zadejte číslo (označení) záměru obce"));
    row(8, 72, {{label(g, QStringLiteral("Label20"), QStringLiteral("číslo"))}, {Edit2, 120}});
    DateTimePicker3 = date(g, QStringLiteral("DateTimePicker3"),
                           QStringLiteral("Vyberte datum, od kterého byl záměr zveřejněn na úřední desce"));
    row(8, 100,
        {{label(g, QStringLiteral("Label21"), QStringLiteral("byl zveřejněn na úřední desce od"))},
         {DateTimePicker3, 95}});
    DateTimePicker4 = date(g, QStringLiteral("DateTimePicker4"),
                           QStringLiteral("Vyberte datum, do kterého byl záměr zveřejněn na úřední desce"));
    row(8, 128, {{label(g, QStringLiteral("Label22"), QStringLiteral("do"))}, {DateTimePicker4, 95}});
    ComboBox11 = dropDown(g, QStringLiteral("ComboBox11"), {}, -1,
                          QStringLiteral("Vyberte orgán, který tuto smlouvu schválil"));
    row(8, 156,
        {{label(g, QStringLiteral("Label23"), QStringLiteral("Smlvouva schválena"))}, {ComboBox11, 230}});
    DateTimePicker5 = date(g, QStringLiteral("DateTimePicker5"), QStringLiteral("Zadejte datum usnesení"));
    row(8, 184, {{label(g, QStringLiteral("Label24"), QStringLiteral("dne"))}, {DateTimePicker5, 95}});
    Edit5 = edit(g, QStringLiteral("Edit5"),
                 QStringLiteral("Zadejte číslo (označení) usnesení, kterým byla  smlouva schválena"));
    row(8, 212, {{label(g, QStringLiteral("Label25"), QStringLiteral("usnesením č. "))}, {Edit5, 120}});

    // The date couplings are connected last, once all three dates they touch exist.
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, &TForm1::DateTimePicker3Change);
    connect(DateTimePicker4, &QDateEdit::dateChanged, this, &TForm1::DateTimePicker4Change);
}

void TForm1::buildApprovalBox() {
    QGroupBox* g = GroupBox4;
    using namespace Form;
    row(8, 18,
        {{label(g, QStringLiteral("Label10"), QStringLiteral("DOLOŽKA PRÁVNÍHO JEDNÁNÍ OBCE"), true)}});
    ComboBox12 = dropDown(g, QStringLiteral("ComboBox12"),
                          {QStringLiteral("Tato smlouva byla schválena usnesením"),
                           QStringLiteral("Schváleno usnesením"),
                           QStringLiteral("Pověřen k podpisu na základě usnesení")},
                          0, QStringLiteral("Vyberte výrok dle potřeby"));
    row(8, 46, {{ComboBox12, 337}});
    ComboBox13 = dropDown(g, QStringLiteral("ComboBox13"), {}, -1,
                          QStringLiteral("Vyberte orgán, který se na výroku usnesl"));
    row(8, 76, {{ComboBox13, 337}});
    Edit6 = edit(g, QStringLiteral("Edit6"), QStringLiteral("Zadejte číslo usnesení"));
    row(8, 106, {{label(g, QStringLiteral("Label26"), QStringLiteral("číslo usnesení"))}, {Edit6, 150}});
    DateTimePicker6 = date(g, QStringLiteral("DateTimePicker6"),
                           QStringLiteral("Zadejte datum, kdy bylo usnesení přijato"));
    row(8, 136, {{label(g, QStringLiteral("Label27"), QStringLiteral("ze dne"))}, {DateTimePicker6, 95}});
}

void TForm1::FormCreate() {
    // No number has yet been printed in this run.
    firstPrintedNumber = 0;
    // The data directory must exist before saved clauses and settings are read from it.
    DataDir::ensureExists();
    loadSavedClauses();
    SettingsStore& s = settings();

    move(Key::positionLeft().integer(s), Key::positionTop().integer(s));
    const QDate today = QDate::currentDate();
    setStartDates(s, today);
    writeFirstStartValues(s);
    addVersionNotice(today);
    // Filling the tabs runs TabControl1Change, which builds the first tab's box and replays what
    // setStartDates queued. Later onBox calls for that box take effect at once.
    fillTabs(s);
    // When the settings ask for it, the position after the last printed one is marked.
    if (Key::prepareNext().flag(s))
        setNextPrinted();
    fillOfficersAndBodies(s);
    fillBooks(s);

    const QString place = Key::place().text(s);
    onBox(ClauseKind::CopyVerification, [this, place] { Label9->setText(place); });
    onBox(ClauseKind::Legalization, [this, place] { Label18->setText(place); });
}

void TForm1::setStartDates(SettingsStore& s, const QDate& today) {
    // Each box gets the current year and today's date when it is built.
    onBox(ClauseKind::CopyVerification, [this, today] {
        SpinEdit5->setValue(today.year());
        DateTimePicker1->setDate(today);
    });
    onBox(ClauseKind::Legalization, [this, today] {
        SpinEdit6->setValue(today.year());
        DateTimePicker2->setDate(today);
    });
    onBox(ClauseKind::Intention, [this, today] {
        // End of publication and the resolution date are today. Setting DateTimePicker4 triggers
        // DateTimePicker4Change, which copies the same date into DateTimePicker5.
        DateTimePicker4->setDate(today);
        DateTimePicker5->setDate(today);
        // Publication ends 15 days after it starts; set the start without the coupling.
        const QSignalBlocker block(DateTimePicker3);
        DateTimePicker3->setDate(today.addDays(-15));
    });
    const QString resolution = Key::approvalNumber().text(s);
    // With no stored resolution number the date is today. Otherwise the stored date text is parsed
    // by strToDate.
    const QDate resolved = resolution.isEmpty() ? today : strToDate(Key::approvalDate().text(s));
    onBox(ClauseKind::Approval, [this, resolution, resolved] {
        DateTimePicker6->setDate(resolved);
        Edit6->setText(resolution);
    });
}

void TForm1::addVersionNotice(const QDate& today) {
    auto* notice = new QLabel(
        QStringLiteral("© %1 Lorvena verze %2").arg(today.year()).arg(QLatin1String(kLorvenaVersion)),
        statusBar());
    notice->setObjectName(QStringLiteral("StatusPanel1"));
    // The stretch of 1 lets the notice take the width of the status bar.
    statusBar()->addWidget(notice, 1);
}

void TForm1::fillTabs(SettingsStore& s) {
    {
        // Signals are blocked so adding tabs does not call TabControl1Change for each one. It is
        // called once below, even with no tabs, when it hides every box.
        const QSignalBlocker block(TabControl1);
        // Only the kinds enabled in the settings get a tab, in the order of kClauseKinds.
        for (ClauseKind kind : kClauseKinds)
            if (Key::tab(kind).flag(s))
                TabControl1->addTab(caption(kind));
        if (TabControl1->count() > 0)
            TabControl1->setCurrentIndex(0);
    }
    TabControl1Change();
}

void TForm1::fillOfficersAndBodies(SettingsStore& s) {
    // Blank officer slots are skipped. Each name goes into the officer lists of both numbered
    // boxes.
    for (int i = 1; i <= Key::kOfficers; ++i) {
        const QString name = Key::officer(i).text(s);
        if (!name.isEmpty()) {
            onBox(ClauseKind::CopyVerification, [this, name] { ComboBox4->addItem(name); });
            onBox(ClauseKind::Legalization, [this, name] { ComboBox8->addItem(name); });
        }
    }
    for (int i = 1; i <= Key::kBodies; ++i) {
        // Intention takes the bodies' instrumental forms and approval their genitive forms.
        const QString body = Key::bodyInstrumental(i).text(s);
        if (!body.isEmpty())
            onBox(ClauseKind::Intention, [this, body] { ComboBox11->addItem(body); });
    }
    for (int i = 1; i <= Key::kBodies; ++i) {
        const QString body = Key::bodyGenitive(i).text(s);
        if (!body.isEmpty())
            onBox(ClauseKind::Approval, [this, body] { ComboBox13->addItem(body); });
    }
    // Pointers to members let one lambda select the first entry of each box's list, or none when
    // the list is empty. They are queued after the adds, so they run after them.
    const std::array<std::pair<ClauseKind, QComboBox * TForm1::*>, 4> lists = {
        std::pair{ClauseKind::CopyVerification, &TForm1::ComboBox4},
        std::pair{ClauseKind::Legalization, &TForm1::ComboBox8},
        std::pair{ClauseKind::Intention, &TForm1::ComboBox11},
        std::pair{ClauseKind::Approval, &TForm1::ComboBox13}};
    for (const auto& entry : lists) {
        QComboBox* TForm1::*list = entry.second;
        onBox(entry.first, [this, list] {
            QComboBox* c = this->*list;
            c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        });
    }
}

void TForm1::fillBooks(SettingsStore& s) {
    int books = 0;
    for (int i = 1; i <= Key::kBooks; ++i) {
        const QString book = Key::bookText(i).text(s);
        // Books are read until the first empty slot, so books after a gap are not loaded.
        if (book.isEmpty())
            break;
        ++books;
        onBox(ClauseKind::Legalization, [this, book] {
            const QSignalBlocker block(ComboBox15);
            ComboBox15->addItem(book);
        });
        onBox(ClauseKind::CopyVerification, [this, book] {
            const QSignalBlocker block(ComboBox16);
            ComboBox16->addItem(book);
        });
    }
    // The start reads an absent choice as no book.
    // The lists hold "bez označení" before the books.
    auto chosen = [books](int index) { return index >= 0 && index <= books ? index : -1; };
    const int legalization =
        chosen(Key::chosenBook(ClauseKind::Legalization).integer(s, QStringLiteral("0")));
    onBox(ClauseKind::Legalization, [this, index = legalization] {
        // Blocked so the start's selection does not run ComboBox15Change.
        const QSignalBlocker block(ComboBox15);
        ComboBox15->setCurrentIndex(index);
    });
    const int copyVerification =
        chosen(Key::chosenBook(ClauseKind::CopyVerification).integer(s, QStringLiteral("0")));
    onBox(ClauseKind::CopyVerification, [this, index = copyVerification] {
        const QSignalBlocker block(ComboBox16);
        ComboBox16->setCurrentIndex(index);
    });
    // The number the chosen book has reached.
    if (legalization >= 0) {
        // The counter belonging to the chosen index, index 0 included, gives the spin box its next
        // order number.
        const int next = counterOfChoice(legalization).integer(s);
        onBox(ClauseKind::Legalization, [this, next] { SpinEdit4->setValue(next); });
    }
    if (copyVerification >= 0) {
        const int next = counterOfChoice(copyVerification).integer(s);
        onBox(ClauseKind::CopyVerification, [this, next] { SpinEdit2->setValue(next); });
    }
}

QString TForm1::selectedKind() const {
    // This is the caption of the current tab, or empty when there are no tabs.
    return TabControl1->currentIndex() >= 0 ? TabControl1->tabText(TabControl1->currentIndex()) : QString();
}

void TForm1::TabControl1Change() {
    // The kind is looked up from the caption. With no match the optional is empty, every
    // comparison below is false, and all boxes hide.
    const std::optional<ClauseKind> kind = clauseKindOf(selectedKind());
    if (kind)
        ensureClauseBox(*kind);
    GroupBox1->setVisible(kind == ClauseKind::CopyVerification);
    GroupBox2->setVisible(kind == ClauseKind::Legalization);
    GroupBox3->setVisible(kind == ClauseKind::Intention);
    GroupBox4->setVisible(kind == ClauseKind::Approval);
    CheckBox1->setVisible(kind == ClauseKind::Legalization);
    // Only numbered kinds get the split TISK button. Its menu offers the book label and the print
    // preview.
    const bool split = kind && isNumbered(*kind);
    Button1->setMenu(split ? PopupMenu1 : nullptr);
    Button1->setPopupMode(split ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}

bool TForm1::isMarked(int position) const {
    // Positions outside 1 to 12 count as unmarked.
    return position >= 1 && position <= 12 && panels[position - 1]->isMarked();
}

int TForm1::markedCount() const {
    int n = 0;
    for (const PositionPanel* p : panels)
        n += p->isMarked() ? 1 : 0;
    return n;
}

void TForm1::PanelClick(int position) {
    // This is not range-checked. The panels pass only 1 to 12.
    PositionPanel* p = panels[position - 1];
    p->setMarked(!p->isMarked());
}

void TForm1::Button2Click() {
    for (PositionPanel* p : panels)
        p->setMarked(true);
}

void TForm1::Button4Click() {
    for (PositionPanel* p : panels)
        p->setMarked(false);
}

void TForm1::setNextPrinted() {
    const int last = Key::lastPrinted().integer(settings());
    // The last printed position 12 wraps to 1. For example, last 5 marks 6. A stored 0 marks 1. A
    // stored 20 gives 21, which marks nothing.
    const int next = last == 12 ? 1 : last + 1;
    if (next >= 1 && next <= 12)
        panels[next - 1]->setMarked(true);
}

void TForm1::Button5Click() {
    // The dialog places itself over this window when it is shown.
    if (Form2)
        Form2->exec();
}

void TForm1::Button3Click() {
    close();
}

void TForm1::iskttkdoovovacknihy1Click() {
    // The count is reset before the book-label dialog opens, the same as at start.
    firstPrintedNumber = 0;
    if (Form5)
        Form5->exec();
}

void TForm1::DateTimePicker3Change() {
    // The intention fields must exist before their dates are read or set.
    ensureClauseBox(ClauseKind::Intention);
    // Publication from the 1st of a month makes both the end date and the resolution date the
    // 16th. Setting DateTimePicker4 then triggers DateTimePicker4Change, which sets
    // DateTimePicker5 to the same date again.
    const QDate to = DateTimePicker3->date().addDays(15);
    DateTimePicker4->setDate(to);
    DateTimePicker5->setDate(to);
}

void TForm1::DateTimePicker4Change() {
    ensureClauseBox(ClauseKind::Intention);
    DateTimePicker5->setDate(DateTimePicker4->date());
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    // The close always goes ahead, whatever happened while storing the position.
    event->accept();
}

void TForm1::FormClose() {
    guarded(this, [this] {
        // FormCreate reads these coordinates back to place the window at the next start.
        Key::positionLeft().write(settings(), x());
        Key::positionTop().write(settings(), y());
    });
}
