/*
 * Runs the dialog that prints one label into a verification book, with a copy verification tab and
 * a legalization tab, each a group box of fields. The constructor only sizes the window and moves
 * it to the stored place; the controls are built at the first showing, and every showing refills
 * them from the BookWindowSource the owner supplies, marks the suggested position among six panels
 * and recomputes the derived lines and fees. The first, last and count boxes of each tab keep one
 * another consistent through their change handlers. TISK checks the record and the marked
 * position, asks about overflowing text, records the position and prints; Náhled shows the same
 * drawing first.
 */
#include "app/book/book.h"

#include "app/preview/PreviewWindow.h"
#include "app/printer/PrintJob.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/FormBuilder.h"
#include "app/widgets/Keyboard.h"
#include "app/widgets/Messages.h"
#include "app/widgets/PositionPanel.h"
#include "base/AppError.h"
#include "base/Conversion.h"
#include "book/BookDesignation.h"
#include "book/BookFees.h"
#include "book/BookLabel.h"
#include "book/BookRecordChecks.h"
#include "book/BookRecordFill.h"
#include "book/BookWindowSource.h"
#include "clauses/SheetPreview.h"
#include "printing/Pen.h"
#include "printing/SheetGeometry.h"
#include "printing/SheetRecorder.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabBar>
#include <utility>

namespace {

// Fixed client size; the tab page, tab bar and position panels are placed against these values.
constexpr int kClientWidth = 358;
constexpr int kClientHeight = 641;
// Width of the full-row fields; Edit8's right edge is computed to end at 8 plus this width so the
// three document fields line up with the rows above and below.
constexpr int kFieldWidth = 330;

// Arial at a point size, optionally bold: 8 points for the group boxes, 12 bold for the print
// button.
QFont arial(int points, bool bold = false) {
    QFont f = fontOf(Typeface::Arial, points);
    f.setBold(bold);
    return f;
}

// The range row of item 1: Od [first] do [last] tj. [count] ks. doložek.
void rangeRow(QGroupBox* g, int y, const char* labels[4], QSpinBox* first, QSpinBox* last, QSpinBox* count) {
    using namespace Form;
    // labels holds four object names, in order for the Od, do, tj. and trailing labels; the three
    // spin boxes get widths 70, 70 and 45.
    row(8, y,
        {{label(g, QString::fromLatin1(labels[0]), QStringLiteral("Od"))},
         {first, 70},
         {label(g, QString::fromLatin1(labels[1]), QStringLiteral("do"))},
         {last, 70},
         {label(g, QString::fromLatin1(labels[2]), QStringLiteral("tj."))},
         {count, 45},
         {label(g, QString::fromLatin1(labels[3]), QStringLiteral("ks. doložek."))}});
}

} // namespace

// printer and source are stored as callables and called each time they are needed, so printing and
// filling see the owner's state at that moment rather than at construction.
TForm5::TForm5(QWidget* parent, SettingsStore& settings, std::function<QPrinter&()> printer,
               std::function<BookWindowSource()> source)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settings(settings), m_printer(std::move(printer)), m_source(std::move(source)) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Lorvena - tisk štítku do ověřovací knihy"));
    setFont(fontOf(Typeface::Tahoma, 8));
    setFixedSize(kClientWidth, kClientHeight);
    // Only the stored position is applied here; no controls exist yet, so nothing at this stage
    // may touch them.
    guarded(parent, [this] { FormCreate(); });
}

void TForm5::setVisible(bool visible) {
    // The controls are made at the first showing: many runs never open the window.
    if (visible)
        ensureControls();
    QDialog::setVisible(visible);
}

void TForm5::ensureControls() {
    // TabControl1 is made near the start of buildControls, so its pointer serves as the built
    // flag; every entry point that reads controls calls this first.
    if (!TabControl1)
        buildControls();
}

void TForm5::buildControls() {
    // The tab strip fills the window; its page is a frame under the tabs.
    auto* page = new QFrame(this);
    page->setObjectName(QStringLiteral("TabPage"));
    page->setFrameShape(QFrame::StyledPanel);
    // The frame starts at y 21 and the 22-pixel tab bar at y 0, so the tabs overlap the frame's
    // top edge by one pixel.
    page->setGeometry(0, 21, kClientWidth, kClientHeight - 21);
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setDrawBase(false);
    TabControl1->setExpanding(false);
    // The tab texts come from caption(), and the handlers turn them back into a kind with
    // clauseKindOf, so it is the text, not the tab's index, that decides the kind.
    TabControl1->addTab(caption(ClauseKind::CopyVerification));
    TabControl1->addTab(caption(ClauseKind::Legalization));
    TabControl1->setGeometry(2, 0, kClientWidth - 4, 22);

    GroupBox1 = new QGroupBox(QStringLiteral("Nastavení štítku vidmace do ověřovací knihy"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox2 = new QGroupBox(QStringLiteral("Nastavení štítku legalizace do ověřovací knihy"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    for (QGroupBox* box : {GroupBox1, GroupBox2}) {
        box->setFont(arial(8));
        // Both boxes occupy the same rectangle; only the one for the current tab is shown.
        box->setGeometry(6, 24, 344, 400);
    }
    buildCopyVerificationBox();
    buildLegalizationBox();
    // Tab 0 is copy verification, so its box starts visible and the legalization box hidden.
    GroupBox2->hide();
    // A typed number counts once the clerk has finished it (Enter, leaving the
    // box, the arrows); otherwise its first digit alone would already move
    // the other boxes of the range.
    for (QSpinBox* s : findChildren<QSpinBox*>())
        s->setKeyboardTracking(false);

    // Six position panels 33 pixels apart: panel 1 at y 429, panel 6 at y 594, ending at 625
    // inside the 641-pixel client area.
    for (int n = 1; n <= 6; ++n) {
        auto* p = new PositionPanel(QString::number(n), 10, this);
        p->setObjectName(QStringLiteral("Panel%1").arg(n));
        p->setCaptionPixelSize(13);
        p->setGeometry(8, 429 + (n - 1) * 33, 239, 31);
        connect(p, &PositionPanel::clicked, this, [this, n] { PanelClick(n); });
        // panels is indexed from 0 while positions run from 1 to 6.
        panels[n - 1] = p;
    }

    Button1 = Form::button(this, QStringLiteral("Button1"), QStringLiteral("&TISK"));
    Button1->setFont(arial(12, true));
    Button1->setGeometry(253, 521, 97, 49);
    Button2 = Form::button(this, QStringLiteral("Button2"), QStringLiteral("&Zavřít"),
                           QStringLiteral("Zavře okno pro tisk štítku do ověřovací knihy"));
    Button2->setGeometry(253, 576, 97, 49);
    Button3 = Form::button(this, QStringLiteral("Button3"), QStringLiteral("&Náhled"),
                           QStringLiteral("Ukáže štítek tak, jak se vytiskne"));
    Button3->setGeometry(253, 466, 97, 49);
    // Enter in a field must not print a label by accident.
    for (QPushButton* b : {Button1, Button2, Button3}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    linkPositionGrid(panels, 1);
    // The same keys as in the main window: Ctrl+P prints, Ctrl+Tab changes the tab.
    const QKeySequence print(Qt::CTRL | Qt::Key_P);
    // Ctrl+P clicks TISK, so the shortcut goes through the same checks as the button.
    connect(new QShortcut(print, this), &QShortcut::activated, Button1, &QPushButton::click);
    Form::showKeysInHint(Button1, print);
    Form::showKeysInHint(Button2);
    stepTabsWithCtrlTab(this, TabControl1);

    connect(TabControl1, &QTabBar::currentChanged, this, &TForm5::TabControl1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
}

void TForm5::buildCopyVerificationBox() {
    QGroupBox* g = GroupBox1;
    using namespace Form;
    row(8, 18, {{label(g, QStringLiteral("Label1"), QStringLiteral("1. Pořadové číslo"))}});
    // First and last numbers range from 1 to 99999; the count is held to 1 to 12, which bounds how
    // many numbers one label carries.
    SpinEdit1 =
        spin(g, QStringLiteral("SpinEdit1"), 1, 99999, 1, QStringLiteral("První pořadové číslo vidimace"));
    SpinEdit2 = spin(g, QStringLiteral("SpinEdit2"), 1, 99999, 1,
                     QStringLiteral("Poslední pořadové číslo jednoho žadatele"));
    SpinEdit3 =
        spin(g, QStringLiteral("SpinEdit3"), 1, 12, 1, QStringLiteral("Počet vidimací jednoho žadatele"));
    const char* labels[4] = {"Label2", "Label3", "Label4", "Label6"};
    rangeRow(g, 37, labels, SpinEdit1, SpinEdit2, SpinEdit3);

    row(8, 64, {{label(g, QStringLiteral("Label5"), QStringLiteral("2. Datum provedení vidimace"))}});
    DateTimePicker1 = date(g, QStringLiteral("DateTimePicker1"), QStringLiteral("Datum provedení vidimace"));
    row(8, 82, {{DateTimePicker1, 100}});

    row(8, 110,
        {{label(g, QStringLiteral("Label7"),
                QStringLiteral("8. Vidimovaná list. se doslova shoduje s list., z níž byla pořízena"))}});
    row(8, 128, {{label(g, QStringLiteral("Label22"), QStringLiteral("Vstupní listina vidimace je"))}});
    // FormShow restores this list by index from the source state, and DoplnitPrvkyVidimace puts
    // its current text into the source line, so the order of these entries matters to both.
    ComboBox4 = dropDown(g, QStringLiteral("ComboBox4"),
                         {QStringLiteral("Prvopis"), QStringLiteral("Ověřená vidimovaná listina"),
                          QStringLiteral("Listina, která je výstupem z autorizované konverze"),
                          QStringLiteral("Opis nebo kopie pořízená ze spisu"),
                          QStringLiteral("Stejnopis písemného vyhotovení rozhodnutí nebo výroku rozhodnutí")},
                         0);
    row(8, 146, {{ComboBox4, kFieldWidth}});
    SpinEdit7 = spin(g, QStringLiteral("SpinEdit7"), 1, 99999, 1);
    CheckBox1 = check(g, QStringLiteral("CheckBox1"), QStringLiteral("Obsahuje zajišťovací prvek?"));
    row(8, 170,
        {{label(g, QStringLiteral("Label23"), QStringLiteral("počet stran"))}, {SpinEdit7, 70}, {CheckBox1}},
        8);

    row(8, 196, {{label(g, QStringLiteral("Label25"), QStringLiteral("Výstupní listina vidimace je"))}});
    // Index 1 of ComboBox5 (partial) and of ComboBox6 (kopie) are the two flags
    // DoplnitPrvkyVidimace passes to outputLine.
    ComboBox5 = dropDown(g, QStringLiteral("ComboBox5"),
                         {QStringLiteral("úplný/á"), QStringLiteral("částečný/á")}, 0);
    ComboBox6 =
        dropDown(g, QStringLiteral("ComboBox6"), {QStringLiteral("opis"), QStringLiteral("kopie")}, 0);
    SpinEdit8 = spin(g, QStringLiteral("SpinEdit8"), 1, 99999, 1);
    row(8, 214,
        {{ComboBox5, 95},
         {ComboBox6, 70},
         {label(g, QStringLiteral("Label26"), QStringLiteral("počet stran"))},
         {SpinEdit8, 70}});
    // Edit1 and Edit6 are rewritten by DoplnitPrvkyVidimace whenever a choice above changes;
    // typing in them lasts only until the next such change.
    Edit1 = edit(g, QStringLiteral("Edit1"));
    row(8, 240, {{Edit1, kFieldWidth}});
    Edit6 = edit(g, QStringLiteral("Edit6"));
    row(8, 264, {{Edit6, kFieldWidth}});

    row(8, 292,
        {{label(g, QStringLiteral("Label8"),
                QStringLiteral("9. Označení druhu dokumentu, který je vidimován"))}});
    Edit2 = edit(g, QStringLiteral("Edit2"));
    row(8, 310, {{Edit2, kFieldWidth}});

    row(8, 338,
        {{label(g, QStringLiteral("Label20"),
                QStringLiteral("10. Údaj o uhrazení poplatku nebo údaj o osvobození od poplatku"))}});
    // The fee box is editable: computeCopyVerificationFee fills it, the clerk may replace it with
    // an exemption from the list or free text, and its current text is what gets printed.
    ComboBox3 = editableCombo(g, QStringLiteral("ComboBox3"), copyVerificationExemptions());
    setDropDownWidth(ComboBox3, 350);
    row(8, 356, {{ComboBox3, kFieldWidth}});

    // Connected only after every control of the box exists, because the handlers read several of
    // them; the initial values set while building therefore run no handler.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm5::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TForm5::SpinEdit2Change);
    connect(SpinEdit3, &QSpinBox::valueChanged, this, &TForm5::SpinEdit3Change);
    connect(SpinEdit7, &QSpinBox::valueChanged, this, &TForm5::SpinEdit7Change);
    connect(SpinEdit8, &QSpinBox::valueChanged, this, &TForm5::SpinEdit8Change);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TForm5::ComboBox4Change);
    connect(ComboBox5, &QComboBox::currentIndexChanged, this, &TForm5::ComboBox5Change);
    connect(ComboBox6, &QComboBox::currentIndexChanged, this, &TForm5::ComboBox6Change);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm5::CheckBox1Click);
}

void TForm5::buildLegalizationBox() {
    QGroupBox* g = GroupBox2;
    using namespace Form;
    row(8, 18, {{label(g, QStringLiteral("Label9"), QStringLiteral("1. Pořadové číslo"))}});
    SpinEdit4 =
        spin(g, QStringLiteral("SpinEdit4"), 1, 99999, 1, QStringLiteral("První pořadové číslo legalizace"));
    SpinEdit5 = spin(g, QStringLiteral("SpinEdit5"), 1, 99999, 1,
                     QStringLiteral("Poslední pořadové číslo jednoho žadatele"));
    SpinEdit6 =
        spin(g, QStringLiteral("SpinEdit6"), 1, 12, 1, QStringLiteral("Počet legalizací jednoho žadatele"));
    const char* labels[4] = {"Label10", "Label11", "Label13", "Label14"};
    rangeRow(g, 37, labels, SpinEdit4, SpinEdit5, SpinEdit6);

    row(8, 64, {{label(g, QStringLiteral("Label12"), QStringLiteral("2. Datum provedení legalizace"))}});
    DateTimePicker2 =
        date(g, QStringLiteral("DateTimePicker2"), QStringLiteral("Datum provedení legalizace"));
    row(8, 82, {{DateTimePicker2, 100}});

    row(8, 110,
        {{label(g, QStringLiteral("Label15"),
                QStringLiteral("3. Jméno a příjmení, datum a místo narození žadatele"))}});
    Edit3 = edit(g, QStringLiteral("Edit3"));
    row(8, 128, {{Edit3, kFieldWidth}});

    row(8, 154,
        {{label(g, QStringLiteral("Label16"),
                QStringLiteral("4. Adresa trvalého pobytu nebo adresa místa pobytu žadatele"))}});
    RadioButton1 = radio(g, QStringLiteral("RadioButton1"), QStringLiteral("Uveden na dokladu"),
                         QStringLiteral("Zvolte v případě, že je údaj o pobytu žadatele uveden na dokladu"));
    RadioButton2 =
        radio(g, QStringLiteral("RadioButton2"), QStringLiteral("Na základě prohlášení"),
              QStringLiteral("Zvolte v případě, že údaj o místě pobytu žadatele není uveden na dokladu "
                             "a není možné ověřit skutečnou adresu pobytu žadatele"));
    RadioButton3 =
        radio(g, QStringLiteral("RadioButton3"), QStringLiteral("Dle AISEO"),
              QStringLiteral("Zvolte v případě, že na dokladu není uvedena adresa pobytu , ale adresu "
                             "jste ověřili v systému AISEO"));
    // Document is the default address source; FormShow changes it only when addressSourceFor gives
    // a source for the document kind, and legalizationRecord falls back to Document when neither
    // other button is checked.
    RadioButton1->setChecked(true);
    row(8, 172, {{RadioButton1}, {RadioButton2}, {RadioButton3}}, 0);
    Edit4 = edit(g, QStringLiteral("Edit4"));
    row(8, 195, {{Edit4, kFieldWidth}});

    const QString heading5 =
        QStringLiteral("5. Druh dokladu                          ozn. státu        číslo dokladu");
    QLabel* label21 = label(g, QStringLiteral("Label21"), heading5);
    row(8, 221, {{label21}});
    Edit9 = edit(g, QStringLiteral("Edit9"), QStringLiteral("Zadejte druh dokladu (například OP, CD apod.)"));
    Edit10 = edit(g, QStringLiteral("Edit10"),
                  QStringLiteral("V případě dokladu cizince zapište prosím označení státu"));
    Edit8 = edit(g, QStringLiteral("Edit8"), QStringLiteral("Zadejte prosím číslo dokladu"));
    // The three fields stand under their words in the heading.
    const QFontMetrics metrics(label21->font());
    // stateX is 8 plus the pixel width of the heading before "ozn.", so each field starts under
    // its word; if that prefix measures 150 pixels, Edit9 spans x 8 to 154 and Edit10 starts at
    // 158, with 4 pixels between fields.
    const int stateX = 8 + metrics.horizontalAdvance(heading5.left(heading5.indexOf(QStringLiteral("ozn."))));
    const int numberX =
        8 + metrics.horizontalAdvance(heading5.left(heading5.indexOf(QStringLiteral("číslo"))));
    Edit9->setGeometry(8, 239, stateX - 8 - 4, 21);
    Edit10->setGeometry(stateX, 239, numberX - stateX - 4, 21);
    // Edit8 always ends at x 338, whatever the font measures.
    Edit8->setGeometry(numberX, 239, 8 + kFieldWidth - numberX, 21);

    row(8, 265,
        {{label(g, QStringLiteral("Label17"),
                QStringLiteral("7. Listina byla vlastnoručně podepsána / podpis byl uznán za vlastní"))}});
    ComboBox1 = dropDown(g, QStringLiteral("ComboBox1"),
                         {QStringLiteral("Listina byla u úřadu vlastnoručně podepsána"),
                          QStringLiteral("Podpis na dokumentu byl uznán za vlastní")},
                         0, QStringLiteral("Vyberte"));
    row(8, 283, {{ComboBox1, kFieldWidth}});

    row(8, 309,
        {{label(g, QStringLiteral("Label18"),
                QStringLiteral("9. Označení druhu listiny, na které je legalizován podpis, ze dne"))}});
    Edit5 = edit(g, QStringLiteral("Edit5"));
    row(8, 327, {{Edit5, kFieldWidth}});

    row(8, 353,
        {{label(g, QStringLiteral("Label19"),
                QStringLiteral("10. Údaj o uhrazení poplatku nebo údaj o osvobození od poplatku"))}});
    ComboBox2 = editableCombo(g, QStringLiteral("ComboBox2"), legalizationExemptions());
    setDropDownWidth(ComboBox2, 350);
    row(8, 371, {{ComboBox2, kFieldWidth}});

    // Only the count handler here recomputes the legalization fee; the legalization fee depends on
    // nothing else in this box.
    connect(SpinEdit4, &QSpinBox::valueChanged, this, &TForm5::SpinEdit4Change);
    connect(SpinEdit5, &QSpinBox::valueChanged, this, &TForm5::SpinEdit5Change);
    connect(SpinEdit6, &QSpinBox::valueChanged, this, &TForm5::SpinEdit6Change);
}

void TForm5::FormCreate() {
    // Restores the place FormClose stored when the window last closed.
    move(Key::positionBookLeft().integer(m_settings), Key::positionBookTop().integer(m_settings));
}

void TForm5::showEvent(QShowEvent* event) {
    guarded(this, [this] { FormShow(); });
    QDialog::showEvent(event);
}

void TForm5::FormShow() {
    // The source is read once per showing; recordDrawing reads it again for the year, so the
    // owner's later changes reach the print only through that call.
    const BookWindowSource m = m_source();
    SettingsStore& s = m_settings;

    Form::setDropDownWidth(ComboBox2, 350);
    Form::setDropDownWidth(ComboBox3, 350);

    // All marks are cleared first so at most the suggested position is marked; when
    // nextBookPosition gives nothing, no panel starts marked.
    for (PositionPanel* p : panels)
        p->setMarked(false);
    GroupBox1->move(6, 24);
    GroupBox2->move(6, 24);

    // This window reads both keys with an empty default.
    if (const std::optional<int> next =
            nextBookPosition(Key::prepareNext().text(s, QString()), Key::lastPrintedBook().text(s)))
        panels[*next - 1]->setMarked(true);

    // Only a numbered kind switches the tab and focuses that tab's document-kind field; otherwise
    // the tab left at the previous showing stays current.
    if (m.kind && isNumbered(*m.kind)) {
        const bool copy = *m.kind == ClauseKind::CopyVerification;
        TabControl1->setCurrentIndex(copy ? 0 : 1);
        GroupBox1->setVisible(copy);
        GroupBox2->setVisible(!copy);
        (copy ? Edit2 : Edit5)->setFocus();
    }

    // Every assignment below runs the change handler of its box, as the
    // clerk's change would; the explicit steps settle the final values.
    const int count = qMax(1, m.markedCount);
    SpinEdit1->setValue(m.firstPrintedNumber != 0 ? m.firstPrintedNumber : m.numbers.copyVerification);
    SpinEdit2->setValue(SpinEdit1->value() + count - 1);
    SpinEdit3->setValue(SpinEdit2->value() - SpinEdit1->value() + 1);
    SpinEdit4->setValue(m.firstPrintedNumber != 0 ? m.firstPrintedNumber : m.numbers.legalization);
    SpinEdit5->setValue(SpinEdit4->value() + count - 1);
    SpinEdit6->setValue(SpinEdit5->value() - SpinEdit4->value() + 1);

    const CopyVerificationParticulars& copy = m.copyVerification;
    const LegalizationParticulars& legal = m.legalization;
    DateTimePicker1->setDate(copy.date);
    DateTimePicker2->setDate(legal.date);

    Edit3->setText(legal.applicant);
    const int documentKind = legal.documentKind;
    if (const std::optional<AddressSource> source = addressSourceFor(documentKind)) {
        switch (*source) {
        case AddressSource::Document:
            RadioButton1->setChecked(true);
            break;
        case AddressSource::Declaration:
            RadioButton2->setChecked(true);
            break;
        case AddressSource::Aiseo:
            RadioButton3->setChecked(true);
            break;
        }
    }
    Edit4->setText(legal.address);
    // The document kind decides the kind text and whether a state may be entered; the state field
    // is always emptied, and its enabled state is later passed to the legalization check.
    const IdentityDocumentText document = identityDocumentFor(documentKind);
    Edit9->setText(document.kind);
    Edit10->clear();
    Edit10->setEnabled(document.stateWanted);
    Edit8->setText(documentNumberText(legal.documentNumber, m.documentSeries));
    ComboBox1->setCurrentIndex(signatureIndexFor(legal.signingManner));

    // The copy verification choices are restored by index, so the source's values follow the list
    // order set in buildCopyVerificationBox.
    ComboBox4->setCurrentIndex(copy.sourceState);
    SpinEdit7->setValue(copy.sourcePages);
    ComboBox5->setCurrentIndex(copy.completeness);
    ComboBox6->setCurrentIndex(copy.form);
    SpinEdit8->setValue(copy.outputPages);
    CheckBox1->setChecked(copy.securityFeature != 0);

    // These run last, once every field they read holds the source's value; the change handlers
    // already ran them along the way with partly filled values.
    DoplnitPrvkyVidimace();
    computeLegalizationFee();
    computeCopyVerificationFee();
}

// Switching tabs only swaps the visible box; the hidden tab keeps its values, and TISK and Náhled
// act on whichever tab is current.
void TForm5::TabControl1Change() {
    ensureControls();
    const bool copy =
        clauseKindOf(TabControl1->tabText(TabControl1->currentIndex())) == ClauseKind::CopyVerification;
    GroupBox1->setVisible(copy);
    GroupBox2->setVisible(!copy);
}

void TForm5::PanelClick(int position) {
    ensureControls();
    // Exactly the clicked panel ends up marked; a position outside 1 to 6 would clear them all.
    for (int n = 1; n <= 6; ++n)
        panels[n - 1]->setMarked(n == position);
}

bool TForm5::isMarked(int position) const {
    // The panels may not exist yet, hence building them here through const_cast; a position
    // outside 1 to 6 counts as unmarked.
    const_cast<TForm5*>(this)->ensureControls();
    return position >= 1 && position <= 6 && panels[position - 1]->isMarked();
}

int TForm5::markedPosition() const {
    for (int n = 1; n <= 6; ++n)
        if (isMarked(n))
            return n;
    // The lowest marked position is returned; 0 means no panel is marked, and callers pass that on
    // as it is.
    return 0;
}

void TForm5::firstChanged(QSpinBox* first, QSpinBox* last, QSpinBox* count) {
    // The count is kept and last follows: first 100 with count 3 gives last 102.
    last->setValue(first->value() + count->value() - 1);
}

// Example with first 100 and count 3: setting last to 120 makes the count box 12, clamped from 21,
// whose handler moves last to 111. If the count was already 12, the clamped value sends no signal
// and the final step moves last to 111 instead. Setting last to 95 first raises it to 100 and the
// count to 1.
void TForm5::lastChanged(QSpinBox* first, QSpinBox* last, QSpinBox* count) {
    if (last->value() < first->value())
        last->setValue(first->value());
    // The count box holds the difference within 1 to 12, and its own handler
    // then moves last to match.
    if (count->value() <= 12)
        count->setValue(last->value() - first->value() + 1);
    // This step covers the case where the count box did not change and so its handler never ran;
    // the nested call it causes finds the range consistent and stops.
    if (last->value() - first->value() > 10)
        last->setValue(first->value() + 11);
}

void TForm5::countChanged(QSpinBox* first, QSpinBox* last, QSpinBox* count) {
    // Count 5 with first 100 gives last 104; the last box's own handler then finds the range
    // already consistent.
    last->setValue(first->value() + count->value() - 1);
}

void TForm5::SpinEdit1Change() {
    guarded(this, [this] { firstChanged(SpinEdit1, SpinEdit2, SpinEdit3); });
}

void TForm5::SpinEdit2Change() {
    guarded(this, [this] { lastChanged(SpinEdit1, SpinEdit2, SpinEdit3); });
}

void TForm5::SpinEdit3Change() {
    guarded(this, [this] {
        countChanged(SpinEdit1, SpinEdit2, SpinEdit3);
        // Only the count handler recomputes the fee: a change of first or last reaches the fee
        // through the count box, and moving the whole range leaves count and fee unchanged.
        computeCopyVerificationFee();
    });
}

void TForm5::SpinEdit4Change() {
    guarded(this, [this] { firstChanged(SpinEdit4, SpinEdit5, SpinEdit6); });
}

void TForm5::SpinEdit5Change() {
    guarded(this, [this] { lastChanged(SpinEdit4, SpinEdit5, SpinEdit6); });
}

void TForm5::SpinEdit6Change() {
    guarded(this, [this] {
        countChanged(SpinEdit4, SpinEdit5, SpinEdit6);
        computeLegalizationFee();
    });
}

void TForm5::SpinEdit7Change() {
    // Source pages feed only the source line, not the fee.
    DoplnitPrvkyVidimace();
}

void TForm5::SpinEdit8Change() {
    guarded(this, [this] {
        // Output pages feed both the output line and the fee.
        DoplnitPrvkyVidimace();
        computeCopyVerificationFee();
    });
}

void TForm5::ComboBox4Change() {
    DoplnitPrvkyVidimace();
}

void TForm5::ComboBox5Change() {
    DoplnitPrvkyVidimace();
}

void TForm5::ComboBox6Change() {
    DoplnitPrvkyVidimace();
}

void TForm5::CheckBox1Click() {
    DoplnitPrvkyVidimace();
}

void TForm5::DoplnitPrvkyVidimace() {
    ensureControls();
    // Both lines are rebuilt from the current choices, overwriting any manual edit of Edit1 or
    // Edit6.
    Edit1->setText(sourceLine(ComboBox4->currentText(), SpinEdit7->value()));
    Edit6->setText(outputLine(CheckBox1->isChecked(), ComboBox5->currentIndex() == 1,
                              ComboBox6->currentIndex() == 1, SpinEdit8->value()));
}

// A fee that cannot be read leaves the field empty rather than showing the
// amount of an earlier batch; the error tells the clerk why.
void TForm5::computeCopyVerificationFee() {
    ComboBox3->setEditText(QString());
    // The copy verification fee is built from the rate in settings, the count of clauses and the
    // output pages.
    ComboBox3->setEditText(feeText(copyVerificationFee(m_settings), SpinEdit3->value(), SpinEdit8->value()));
}

void TForm5::computeLegalizationFee() {
    ComboBox2->setEditText(QString());
    // The legalization fee uses only the rate in settings and the count of clauses.
    ComboBox2->setEditText(feeText(legalizationFee(m_settings), SpinEdit6->value()));
}

QString TForm5::oznaceni(const QString& cinnost, int poradi, int rok) const {
    // The leading :: selects the free function of the same name, which receives this window's
    // settings.
    return ::oznaceni(m_settings, cinnost, poradi, rok);
}

CopyVerificationRecord TForm5::copyVerificationRecord() const {
    const_cast<TForm5*>(this)->ensureControls();
    // Read straight from the controls, building them first if needed; recordDrawing adds the
    // designations and the face.
    CopyVerificationRecord r;
    r.date = DateTimePicker1->date();
    r.sourceLine = Edit1->text();
    r.outputLine = Edit6->text();
    r.documentKind = Edit2->text();
    r.fee = ComboBox3->currentText();
    return r;
}

LegalizationRecord TForm5::legalizationRecord() const {
    const_cast<TForm5*>(this)->ensureControls();
    LegalizationRecord r;
    r.date = DateTimePicker2->date();
    r.applicant = Edit3->text();
    // Document is the fallback when neither of the other two buttons is checked.
    r.addressSource = RadioButton2->isChecked()   ? AddressSource::Declaration
                      : RadioButton3->isChecked() ? AddressSource::Aiseo
                                                  : AddressSource::Document;
    r.address = Edit4->text();
    r.documentKind = Edit9->text();
    r.state = Edit10->text();
    r.documentNumber = Edit8->text();
    r.signature = ComboBox1->currentText();
    r.signedDocument = Edit5->text();
    r.fee = ComboBox2->currentText();
    return r;
}

void TForm5::Button1Click() {
    ensureControls();
    guarded(this, [this] {
        const bool copy =
            clauseKindOf(TabControl1->tabText(TabControl1->currentIndex())) == ClauseKind::CopyVerification;
        // The record checks run first and the position check only when they pass, so the first
        // refusal found is the one shown.
        std::optional<Refusal> refusal =
            copy ? copyVerificationRecordRefusal(copyVerificationRecord(), SpinEdit7->value(),
                                                 SpinEdit8->value())
                 : legalizationRecordRefusal(legalizationRecord(), Edit10->isEnabled());
        if (!refusal)
            refusal = bookPositionRefusal(markedPosition());
        if (refusal) {
            showInfo(this, refusal->message);
            // A refusal may name a control by its object name, which then gets the focus; an empty
            // name or one no child carries leaves the focus where it is.
            if (QWidget* field = refusal->field.isEmpty() ? nullptr : findChild<QWidget*>(refusal->field))
                field->setFocus();
            return;
        }
        // The overflow question comes only after every check passes; cancelling it prints nothing
        // and leaves the window open.
        if (!overflowAccepted(markedPosition()))
            return;
        printRecord(markedPosition());
        // accept ends the dialog through done, which stores the window's place.
        accept();
    });
}

void TForm5::printRecord(int position) {
    // A print system that does not answer ends the command before anything is written.
    QPrinter& printer = m_printer();
    SettingsStore& s = m_settings;
    // Written first, so that the next showing offers the following label even
    // when this print fails.
    Key::lastPrintedBook().write(s, position);
    // Geometry and resolution are read from settings at print time; textOrigin gives the point for
    // the position where the pen starts drawing.
    const BookSheetGeometry geometry = BookSheetGeometry::read(s);
    const int dpi = Key::dpi().integer(s);
    const QPoint origin = geometry.textOrigin(position);
    // No named texts are asked for here; they serve only the overflow check and the preview.
    const std::function<void(Pen&)> draw = recordDrawing(nullptr);
    PrintJob job(printer, dpi);
    Pen pen(job.surface(), origin.x(), origin.y());
    draw(pen);
    job.finish();
}

std::function<void(Pen&)> TForm5::recordDrawing(QList<NamedText>* named) const {
    const QString face = Key::dataFace().text(m_settings);
    // The kind comes from the current tab's text, so the range boxes, year and record all follow
    // the visible tab.
    const QString kind = TabControl1->tabText(TabControl1->currentIndex());
    const bool copy = clauseKindOf(kind) == ClauseKind::CopyVerification;
    QSpinBox* first = copy ? SpinEdit1 : SpinEdit4;
    QSpinBox* last = copy ? SpinEdit2 : SpinEdit5;
    // The order numbers are read from the source again, here only for the year; the range itself
    // comes from the boxes.
    const OrderNumbers numbers = m_source().numbers;
    const int year = copy ? numbers.copyVerificationYear : numbers.legalizationYear;
    QStringList designations;
    // One designation per number from first to last inclusive: 100 to 102 gives three, each listed
    // in texts under the same name.
    for (int n = first->value(); n <= last->value(); ++n)
        designations << oznaceni(kind, n, year);
    QList<NamedText> texts;
    for (const QString& d : designations)
        texts << NamedText{QStringLiteral("pořadová čísla"), d};

    if (copy) {
        CopyVerificationRecord record = copyVerificationRecord();
        record.designations = designations;
        record.face = face;
        texts << NamedText{QStringLiteral("vstupní listina"), record.sourceLine}
              << NamedText{QStringLiteral("výstupní listina"), record.outputLine}
              << NamedText{QStringLiteral("druh listiny"), record.documentKind}
              << NamedText{QStringLiteral("poplatek"), record.fee};
        if (named)
            *named = texts;
        // The record is captured by value, so later edits of the fields do not change a drawing
        // already made.
        return [record](Pen& pen) { drawBookLabel(pen, record); };
    }
    LegalizationRecord record = legalizationRecord();
    record.designations = designations;
    record.face = face;
    texts << NamedText{QStringLiteral("jméno žadatele"), record.applicant}
          << NamedText{QStringLiteral("adresa žadatele"), record.address}
          << NamedText{QStringLiteral("číslo dokladu"), record.documentNumber}
          << NamedText{QStringLiteral("způsob podpisu"), record.signature}
          << NamedText{QStringLiteral("legalizovaná listina"), record.signedDocument}
          << NamedText{QStringLiteral("poplatek"), record.fee};
    if (named)
        *named = texts;
    return [record](Pen& pen) { drawBookLabel(pen, record); };
}

namespace {

// Renders the preview of the label at a position with the resolution from settings; the overflow
// check and Náhled both use it.
SheetPreview bookPreview(const SettingsStore& settings, int position, const std::function<void(Pen&)>& draw,
                         const QList<NamedText>& named) {
    // The printer's metrics exist only while the sheet is drawn.
    PrinterMetrics metrics(Key::dpi().integer(settings));
    return previewBookLabel(settings, position, draw, named, metrics.surface());
}

} // namespace

// Returns true when nothing overflows or the clerk confirms, false when the clerk cancels.
bool TForm5::overflowAccepted(int position) const {
    QList<NamedText> named;
    const std::function<void(Pen&)> draw = recordDrawing(&named);
    QString question;
    try {
        question = overflowQuestion(bookPreview(m_settings, position, draw, named).overflows);
    } catch (const AppError&) {
        // An unusable geometry or resolution is for the print to report, at
        // the moment it always has (the position is recorded first).
        return true;
    }
    return question.isEmpty() || confirmOkCancel(const_cast<TForm5*>(this), question);
}

// The record as "TISK" would print it now; nothing is checked or written.
void TForm5::Button3Click() {
    ensureControls();
    guarded(this, [this] {
        QList<NamedText> named;
        const std::function<void(Pen&)> draw = recordDrawing(&named);
        // Accepting the preview runs the whole TISK path, checks included, so an incomplete record
        // is still refused there.
        TForm7 preview(this, bookPreview(m_settings, markedPosition(), draw, named));
        if (preview.exec() == QDialog::Accepted)
            Button1Click();
    });
}

void TForm5::Button2Click() {
    // Closing a visible dialog rejects it, which reaches done, so this path stores the place as
    // well.
    close();
}

void TForm5::done(int result) {
    // Accept, reject and Zavřít all end here, so the place is stored before the base class ends
    // the dialog.
    FormClose();
    QDialog::done(result);
}

// Stores the window's place for FormCreate to restore at the next construction.
void TForm5::FormClose() {
    guarded(this, [this] {
        Key::positionBookLeft().write(m_settings, x());
        Key::positionBookTop().write(m_settings, y());
    });
}
