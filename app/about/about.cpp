/*
 * Builds and shows the about box: the constructor sets the window style, font and fixed size and
 * attaches a CentredPlacement tied to the main window. The logo, text box and OK button are made
 * lazily by ensureControls, which both setVisible and fillText call first. fillText replaces the
 * text with the program description, the version and the given site address. Each showing runs
 * FormShow through showEvent, and FormShow asks the attached placement to position the box.
 */
#include "app/about/about.h"

#include "LorvenaVersion.h"
#include "app/widgets/Artwork.h"
#include "app/widgets/CentredPlacement.h"
#include "app/widgets/Fonts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

TForm3::TForm3(QWidget* main)
    : QDialog(main, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_main(main) {
    setObjectName(QStringLiteral("Form3"));
    // The helper is attached here and looked up again through CentredPlacement::of at every
    // showing.
    new CentredPlacement(this, main, false);
    setWindowTitle(QStringLiteral("O programu"));
    QFont f = fontOf(Typeface::Tahoma);
    f.setPixelSize(11);
    setFont(f);
    // The control coordinates in ensureControls are laid out against this fixed 472 by 410 size.
    setFixedSize(472, 410);
}

void TForm3::setVisible(bool visible) {
    // Building before the base call means the box is never shown without its controls.
    if (visible)
        ensureControls();
    QDialog::setVisible(visible);
}

// The controls and the drawn logo are made when the box is first needed.
void TForm3::ensureControls() {
    if (Memo1)
        return;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(88, -40, 281, 177);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The logo is scaled to fit 281 by 177 keeping its proportions; the label starts 40 pixels
    // above the client area, so its top part is cut off.
    Image1->setPixmap(Artwork::productLogo().scaled(281, 177, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 96, 456, 275);
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Button1 = new QPushButton(QStringLiteral("&OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(200, 377, 75, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TForm3::fillText(const QString& siteAddress) {
    ensureControls();
    // Clearing first makes a repeated call replace the text instead of appending another copy.
    Memo1->clear();
    const QStringList lines = {
        QStringLiteral("Program pro tisk ověřovacích doložek vidimace a legalizace."),
        QString(),
        QStringLiteral("Verze: %1").arg(QLatin1String(kLorvenaVersion)),
        QString(),
        QStringLiteral("Software je vhodný pro obce a prakticky kohokoliv kdo vidimuje nebo"),
        QStringLiteral(
            "legalizuje podle zákona o ověřování. Nahrazuje ruční vyplňování razítek tiskem doložek"),
        QStringLiteral(
            "na etikety, které jsou tak čitelnější a menší. Aplikace je malá, rychlá nenáročná. Není"),
        QStringLiteral("potřeba spouštět složité aplikace s potřebou se připojit k serveru."),
        QString(),
        QStringLiteral(
            "Software také umožňuje tisk doložek právního jednání obcí podle zákona č. 128/2000 Sb."),
        QStringLiteral("Zákon o obcích (obecní zřízení)."),
        QString(),
        QStringLiteral("Autor:"),
        QStringLiteral("Tým vývojářů programu Lorvena"),
        QStringLiteral("E-mail: kontakt uvádějí webové stránky programu"),
        QStringLiteral("Telefon: kontakt uvádějí webové stránky programu"),
        QString(),
        QStringLiteral("Více informací na ") + siteAddress,
    };
    for (const QString& line : lines)
        Memo1->appendPlainText(line);
    // Moving the cursor to the start makes the box open on the first line after all the appends.
    Memo1->moveCursor(QTextCursor::Start);
}

void TForm3::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm3::FormShow() {
    // A negative place is kept: the box may stand partly off the screen.
    CentredPlacement::of(this)->place();
}
