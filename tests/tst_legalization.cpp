#include "StandInService.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "support/UrlCatcher.h"

#include "app/book/book.h"
#include "applicant/SavedClauses.h"
#include "settings/SettingsStore.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>

namespace {

// Default Base colour of the palette, expected on Edit4 whenever no check result is shown.
QColor windowColour() {
    return QPalette().color(QPalette::Base);
}

// Joins the records with CRLF, adds a final CRLF and encodes them with AnsiText, so each record is
// one line of fields separated by "|". QVERIFY here only leaves this helper on failure, but the
// calling test is still marked failed.
void writeClauses(const QStringList& lines) {
    // The sandbox data directory may not exist yet, and the write would fail without it.
    QDir().mkpath(DataDir::directory());
    QVERIFY(writeBytes(DataDir::savedClausesFile(),
                       AnsiText::encode(lines.join(QStringLiteral("\r\n")) + "\r\n")));
}

// Selects the tab whose text is LEGALIZACE before showing the window. If several tabs match, the
// last one wins; if none matches, the current tab stays.
std::unique_ptr<TForm1> legalizationWindow() {
    auto f = createWindows();
    for (int i = 0; i < child<QTabBar>(f, "TabControl1")->count(); ++i)
        if (child<QTabBar>(f, "TabControl1")->tabText(i) == u"LEGALIZACE")
            child<QTabBar>(f, "TabControl1")->setCurrentIndex(i);
    f->show();
    return f;
}

// Sends one key click per character to the line edit of ComboBox14. A character with no Latin-1
// form (toLatin1 gives 0) is sent as 'x'.
void type(TForm1& f, const QString& text) {
    for (QChar c : text)
        QTest::keyClick(child<QComboBox>(f, "ComboBox14")->lineEdit(), c.toLatin1() ? c.toLatin1() : 'x');
}

// Edit4 signals the check result through its Base colour, so the tests compare this value.
QColor edit4Colour(TForm1& f) {
    return child<QLineEdit>(f, "Edit4")->palette().color(QPalette::Base);
}

} // namespace

// Each private slot is one test; QtTest calls init before and cleanup after every one of them.
class TestLegalization : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new sandbox per test keeps clause files and settings from leaking between tests.
    void init() { m_box = std::make_unique<AppDataSandbox>(); }
    void cleanup() { m_box.reset(); }

    void searchWhileTyping();
    void firstStartKeepsTheHint();
    void pickingRestoresEveryMatchInOrder();
    void formerDrivingLicenceIsReported();
    void savedOnceWhilePrinting();
    void unstorableTextIsRefusedBeforePrinting();

    void documentCheckFollowsTheAnswer_data();
    void documentCheckFollowsTheAnswer();
    void typingWithPausesSendsOneRequest();
    void kindsWithoutCodeSendNothing();
    void networkDownOffersRetryAndInfo();
    void dangerMakesThePrintCommandAsk();

    void eidImportFillsTheFields();
    void eidImportMessages_data();
    void eidImportMessages();

private:
    // Owns the sandbox; its root() is where the tests write their PDF output.
    std::unique_ptr<AppDataSandbox> m_box;
};

// Four records, two with the same name. Only three typed letters start a search, which is
// case-insensitive and keeps duplicates in file order.
void TestLegalization::searchWhileTyping() {
    writeClauses({"Jan Novák, 1.1.1980, Brno|0|0|1|Brno 1|0|111",
                  "Eva NOVÁKOVÁ, 2.2.1990, Praha|1|0|2|Praha 2|2|222", "Petr Dvořák|0|0|1|Ostrava|0|333",
                  "Jan Novák, 1.1.1980, Brno|0|1|1|Brno 3|0|444"});
    auto f = legalizationWindow();
    // Two letters give no list at all.
    type(*f, QStringLiteral("no"));
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox14")), QStringList{});
    type(*f, QStringLiteral("v"));
    // The edit keeps what was typed and is not replaced by the first match.
    QCOMPARE(child<QComboBox>(f, "ComboBox14")->currentText(), QStringLiteral("nov"));
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox14")),
             (QStringList{"Jan Novák, 1.1.1980, Brno", "Eva NOVÁKOVÁ, 2.2.1990, Praha",
                          "Jan Novák, 1.1.1980, Brno"}));
    QVERIFY(child<QComboBox>(f, "ComboBox14")->completer()->popup()->isVisible());
    // Moving through the list changes nothing.
    QTest::keyClick(child<QComboBox>(f, "ComboBox14")->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox14")), QStringList{});
    // The handler is called directly with Key_Down to show that arrow keys do not start a new
    // search.
    f->ComboBox14KeyUp(Qt::Key_Down);
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox14")), QStringList{});
    type(*f, QStringLiteral("v"));
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox14")).size(), 3);
}

// Without a clause file, three letters list a single hint item, and the typed text stays.
void TestLegalization::firstStartKeepsTheHint() {
    auto f = legalizationWindow();
    QCOMPARE(readBytes(DataDir::savedClausesFile()), QByteArray());
    type(*f, QStringLiteral("nov"));
    QCOMPARE(comboItems(child<QComboBox>(f, "ComboBox14")),
             QStringList{"Zadejte alespoň tři písmena uložené doložky"});
    QCOMPARE(child<QComboBox>(f, "ComboBox14")->currentText(), QStringLiteral("nov"));
}

// Record layout traced from the asserts: name|ComboBox5|ComboBox6|radio (1 or
// 2)|Edit3|ComboBox7|Edit4. Index 1 picks the second record, giving 2, 1, RadioButton2, the
// street, 3 and 444.
void TestLegalization::pickingRestoresEveryMatchInOrder() {
    writeClauses(
        {"Jan Novák|0|0|1|Brno 1|0|111", "Jan Novák|2|1|2|Brno 3|3|444", "jan novák|1|2|1|Jinde|2|999"});
    auto f = legalizationWindow();
    type(*f, QStringLiteral("nov"));
    child<QComboBox>(f, "ComboBox14")->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the signal is raised by hand, as a user pick
    // would raise it.
    Q_EMIT child<QComboBox>(f, "ComboBox14")->activated(1);
    QCOMPARE(child<QComboBox>(f, "ComboBox14")->currentText(), QStringLiteral("Jan Novák"));
    QCOMPARE(child<QComboBox>(f, "ComboBox5")->currentIndex(), 2);
    QCOMPARE(child<QComboBox>(f, "ComboBox6")->currentIndex(), 1);
    QVERIFY(child<QRadioButton>(f, "RadioButton2")->isChecked());
    QCOMPARE(child<QLineEdit>(f, "Edit3")->text(), QStringLiteral("Brno 3"));
    QCOMPARE(child<QComboBox>(f, "ComboBox7")->currentIndex(), 3);
    QCOMPARE(child<QLineEdit>(f, "Edit4")->text(), QStringLiteral("444"));
    // Setting the number counts as a change of the document.
    QCOMPARE(f->documentCheckState, QStringLiteral("?"));
    // The change schedules a document check on Timer1 instead of sending at once.
    QVERIFY(child<QTimer>(f, "Timer1")->isActive());
}

void TestLegalization::formerDrivingLicenceIsReported() {
    writeClauses({"Karel Starý|0|0|1|Tábor|1|AB123"});
    auto f = legalizationWindow();
    MessageBoxAnswerer answerer;
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Karel Starý"));
    // The handler is called with the exact stored name as edit text, so the single record is
    // restored.
    f->ComboBox14Select();
    QCOMPARE(answerer.texts, QStringList{SavedClauses::kFormerDrivingLicenceMessage});
    // Kind 1 is still restored even though the message warns about it.
    QCOMPARE(child<QComboBox>(f, "ComboBox7")->currentIndex(), 1);
    // The print command refuses that kind until another is chosen.
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(m_box->root() + QStringLiteral("/x.pdf"));
    f->Button1Click();
    QCOMPARE(answerer.texts.last(), QStringLiteral("Vyberte prosím druh dokladu."));
}

// All fields are filled with CheckBox1 on, so the print stores the clause exactly once and then
// clears the box.
void TestLegalization::savedOnceWhilePrinting() {
    auto f = legalizationWindow();
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(m_box->root() + QStringLiteral("/three.pdf"));
    // The name contains Cyrillic letters, which forces the UTF-8 form of the file checked below.
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Olena Шевченко, 3.4.1991, Kyjev"));
    child<QComboBox>(f, "ComboBox5")->setCurrentIndex(1);
    child<QRadioButton>(f, "RadioButton2")->setChecked(true);
    child<QLineEdit>(f, "Edit3")->setText(QStringLiteral("Dlouhá 5, Praha"));
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(6);
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("FP1234567"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(true);
    f->Button4Click();
    for (int n : {3, 4, 5})
        f->PanelClick(n);
    // SpinEdit4 is read after the panel clicks, and printing must raise it by exactly 3 from this
    // value.
    const int first = child<QSpinBox>(f, "SpinEdit4")->value();
    MessageBoxAnswerer answerer;
    BookWindowCloser closer(*f);
    f->Button1Click();
    QCOMPARE(answerer.texts, QStringList{"Tato legalizační doložka byla uložena."});
    QVERIFY(!child<QCheckBox>(f, "CheckBox1")->isChecked());
    QCOMPARE(child<QSpinBox>(f, "SpinEdit4")->value(), first + 3);
    const QByteArray file = readBytes(DataDir::savedClausesFile());
    QVERIFY(file.startsWith("\xEF\xBB\xBF")); // the name needs more than Windows-1250
    // One record with its CRLF, fields in the layout restored by the pick test: 1, 0, radio 2,
    // street, kind 6, number.
    QCOMPARE(AnsiText::decode(file),
             QStringLiteral("Olena Шевченко, 3.4.1991, Kyjev|1|0|2|Dlouhá 5, Praha|6|FP1234567\r\n"));
    // The in-memory list already holds the new name without reloading the file.
    QCOMPARE(f->savedClauses().names(), QStringList{"Olena Шевченко, 3.4.1991, Kyjev"});
}

void TestLegalization::unstorableTextIsRefusedBeforePrinting() {
    auto f = legalizationWindow();
    const QString pdf = m_box->root() + QStringLiteral("/none.pdf");
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(pdf);
    // "|" is the field separator of the clause file, so a name containing it cannot be stored.
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Jan | Novák"));
    child<QLineEdit>(f, "Edit3")->setText(QStringLiteral("Brno"));
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123"));
    child<QCheckBox>(f, "CheckBox1")->setChecked(true);
    MessageBoxAnswerer answerer;
    f->Button1Click();
    // The refusal is the only message, and it happens before any printing or saving: focus returns
    // to the name, no PDF appears, CheckBox1 stays on and the file stays empty.
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY2(answerer.texts[0].contains(QStringLiteral("„|“")), qPrintable(answerer.texts[0]));
    QCOMPARE(f->focusWidget(), child<QComboBox>(f, "ComboBox14"));
    QVERIFY(!QFile::exists(pdf));
    QVERIFY(child<QCheckBox>(f, "CheckBox1")->isChecked());
    QCOMPARE(readBytes(DataDir::savedClausesFile()), QByteArray());
}

// Status 200 with the bare digit 0, 1 or 2 gives error, danger or ok, each with its colour. A
// trailing CRLF or a non-200 status counts as no usable answer, which leaves the neutral state.
void TestLegalization::documentCheckFollowsTheAnswer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("hint");
    QTest::newRow("database error")
        << 200 << QByteArray("0") << QColor(255, 243, 205) << "error"
        << "Server MVČR ohlásil chybu ověření - více informací po kliknutí na tlačítko Info";
    QTest::newRow("found") << 200 << QByteArray("1") << QColor(248, 215, 218) << "danger"
                           << "Pozor - doklad byl nalezen v databázi neplatných dokladů MVČR";
    QTest::newRow("not found") << 200 << QByteArray("2") << QColor(212, 237, 218) << "ok"
                               << "Doklad nebyl nalezen v databázi neplatných dokladů MVČR";
    QTest::newRow("digit and line end") << 200 << QByteArray("2\r\n") << windowColour() << "?"
                                        << "Zadejte číslo dokladu";
    QTest::newRow("error page") << 500 << QByteArray("1") << windowColour() << "?"
                                << "Zadejte číslo dokladu";
}

// The number sent is Edit4 followed by Edit1, 123456 then AB, and kind index 0 is sent as type=0.
void TestLegalization::documentCheckFollowsTheAnswer() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QColor, colour);
    QFETCH(QString, state);
    QFETCH(QString, hint);
    StandInService service;
    // Captures the row's status and body by value, so the service answers every request the same
    // way.
    service.respond = [=](const QByteArray&) { return StandInService::Answer{status, body, 0, false}; };
    writeSettings({"[Web]", "Server=" + service.base()});
    auto f = legalizationWindow();
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123456"));
    child<QLineEdit>(f, "Edit1")->setText(QStringLiteral("AB"));
    QCOMPARE(f->documentCheckState, QStringLiteral("?"));
    // Button8 stays disabled until an answer has been handled.
    QVERIFY(!child<QPushButton>(f, "Button8")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(f, "Button8")->isEnabled(), 5000);
    // Both edits land before any request goes out, so only one request with the combined number is
    // sent.
    QCOMPARE(service.targets, QList<QByteArray>{"/overeni-dokladu/simple/?number=123456AB&type=0"});
    QCOMPARE(edit4Colour(*f), colour);
    QCOMPARE(f->documentCheckState, state);
    QCOMPARE(child<QLineEdit>(f, "Edit4")->toolTip(), hint);
    QCOMPARE(child<QPushButton>(f, "Button8")->text(), QStringLiteral("info"));
    // Any change puts the field back until the next answer.
    child<QLineEdit>(f, "Edit1")->setText(QStringLiteral("ABC"));
    QCOMPARE(edit4Colour(*f), windowColour());
    QCOMPARE(f->documentCheckState, QStringLiteral("?"));
    QVERIFY(!child<QPushButton>(f, "Button8")->isEnabled());
}

void TestLegalization::typingWithPausesSendsOneRequest() {
    StandInService service;
    writeSettings({"[Web]", "Server=" + service.base()});
    auto f = legalizationWindow();
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(2);
    // The test asserts that no request has gone out yet after these five keys with 300 ms pauses.
    for (QChar c : QStringLiteral("A1&#x")) {
        QTest::keyClick(child<QLineEdit>(f, "Edit4"), c.toLatin1());
        QTest::qWait(300);
    }
    QVERIFY(service.targets.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(service.targets.size(), 1, 3000);
    // Kind index 2 is sent as type=4, and & and # are percent-encoded as %26 and %23.
    QCOMPARE(service.targets[0], QByteArray("/overeni-dokladu/simple/?number=A1%26%23x&type=4"));
    QTRY_COMPARE(f->documentCheckState, QStringLiteral("ok"));
    // Waiting past the delay shows that a received answer does not trigger another request.
    QTest::qWait(1200);
    QCOMPARE(service.targets.size(), 1);
    // Clearing the number disables "info" and sends nothing.
    child<QLineEdit>(f, "Edit4")->clear();
    QTest::qWait(1200);
    QCOMPARE(service.targets.size(), 1);
    QVERIFY(!child<QPushButton>(f, "Button8")->isEnabled());
    QCOMPARE(f->documentCheckState, QStringLiteral("?"));
}

void TestLegalization::kindsWithoutCodeSendNothing() {
    StandInService service;
    writeSettings({"[Web]", "Server=" + service.base()});
    auto f = legalizationWindow();
    // Kind index 4 has no type code, so no request goes out and Button8 stays off.
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(4);
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123456"));
    QTest::qWait(1300);
    QVERIFY(service.targets.isEmpty());
    QVERIFY(!child<QPushButton>(f, "Button8")->isEnabled());
    QCOMPARE(f->documentCheckState, QStringLiteral("?"));
    // The empty kind is not accepted: the first kind takes its place and is checked.
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(1);
    QCOMPARE(child<QComboBox>(f, "ComboBox7")->currentIndex(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(service.targets.size(), 1, 3000);
    QVERIFY(service.targets[0].endsWith("&type=0"));
}

void TestLegalization::networkDownOffersRetryAndInfo() {
    // The probe listens only long enough to get a free port and closes at the brace, so connecting
    // to that port fails.
    quint16 port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    writeSettings({"[Web]", QStringLiteral("Server=http://127.0.0.1:%1").arg(port)});
    auto f = legalizationWindow();
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("99"));
    // After a failed request Button8 is enabled anyway, labelled Ověřit, while the state and
    // colour stay neutral.
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(f, "Button8")->isEnabled(), 5000);
    QCOMPARE(child<QPushButton>(f, "Button8")->text(), QStringLiteral("Ověřit"));
    QCOMPARE(f->documentCheckState, QStringLiteral("?"));
    QCOMPARE(edit4Colour(*f), windowColour());
    // Catches URLs opened through QDesktopServices so no browser starts.
    UrlCatcher catcher;
    QTest::mouseClick(child<QPushButton>(f, "Button8"), Qt::LeftButton);
    // The button opens the result page path, not the simple one used for requests, with the same
    // number and type.
    QCOMPARE(catcher.urls,
             QList<QUrl>{
                 QUrl(QStringLiteral("http://127.0.0.1:%1/overeni-dokladu/vysledek-overeni/?number=99&type=0")
                          .arg(port))});
}

void TestLegalization::dangerMakesThePrintCommandAsk() {
    StandInService service;
    // The body "1" makes every check return danger.
    service.respond = [](const QByteArray&) { return StandInService::Answer{200, "1", 0, false}; };
    writeSettings({"[Web]", "Server=" + service.base()});
    auto f = legalizationWindow();
    const QString pdf = m_box->root() + QStringLiteral("/asked.pdf");
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(pdf);
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("Jan Novák"));
    child<QLineEdit>(f, "Edit3")->setText(QStringLiteral("Brno"));
    child<QLineEdit>(f, "Edit4")->setText(QStringLiteral("123"));
    QTRY_COMPARE_WITH_TIMEOUT(f->documentCheckState, QStringLiteral("danger"), 5000);
    // Choosing Zrušit in the question cancels the print, so no PDF is written.
    MessageBoxAnswerer answerer(QStringLiteral("Zrušit"));
    f->Button1Click();
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY(answerer.texts[0].startsWith(QStringLiteral("Tento doklad byl nalezen")));
    QVERIFY(!QFile::exists(pdf));
    // After a change of the series the command no longer asks.
    child<QLineEdit>(f, "Edit1")->setText(QStringLiteral("X"));
    answerer.setButton(QStringLiteral("OK"));
    BookWindowCloser closer(*f);
    f->Button1Click();
    // The count stays at 1, which proves the second print asked nothing.
    QCOMPARE(answerer.texts.size(), 1);
    QVERIFY(QFile::exists(pdf));
}

void TestLegalization::eidImportFillsTheFields() {
    StandInService service;
    writeSettings({"[Web]", "Server=" + service.base()});
    auto f = legalizationWindow();
    // Kind and ComboBox6 are set away from 0 to show that the import resets them.
    child<QComboBox>(f, "ComboBox7")->setCurrentIndex(3);
    child<QComboBox>(f, "ComboBox6")->setCurrentIndex(2);
    // The clipboard gets the JSON text of a complete sample record.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(readBytes(testDataPath("eid/complete.json"))));
    MessageBoxAnswerer answerer;
    QTest::mouseClick(child<QPushButton>(f, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(answerer.texts, QStringList{});
    QCOMPARE(child<QComboBox>(f, "ComboBox14")->currentText(),
             QStringLiteral("Tomáš Dvořák, 07.03.1985, Brno"));
    QCOMPARE(child<QLineEdit>(f, "Edit3")->text(), QStringLiteral("Husova 1234/5, Brno-střed, 602 00 Brno"));
    // The import puts ComboBox6 and ComboBox7 back to 0 and checks RadioButton1.
    QCOMPARE(child<QComboBox>(f, "ComboBox6")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(f, "ComboBox7")->currentIndex(), 0);
    QCOMPARE(child<QLineEdit>(f, "Edit4")->text(), QStringLiteral("205123456"));
    QVERIFY(child<QRadioButton>(f, "RadioButton1")->isChecked());
    // The new number shows the neutral colour first, and the check then runs with type=0.
    QCOMPARE(edit4Colour(*f), windowColour());
    QTRY_COMPARE_WITH_TIMEOUT(f->documentCheckState, QStringLiteral("ok"), 5000);
    QCOMPARE(service.targets, QList<QByteArray>{"/overeni-dokladu/simple/?number=205123456&type=0"});
}

// An empty clipboard gets the no-data message. A top-level JSON array or non-JSON text gets the
// wrong-data message.
void TestLegalization::eidImportMessages_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("hasText");
    QTest::addColumn<QString>("message");
    const QString noData =
        QStringLiteral("Ve schránce nesjou žádná data. Ve čtečce je potřeba kliknout na \"Exportovat "
                       "údaje\" a dále na \"Kopírovat do schránky\". Více informací najdete na webu "
                       "https://pomoc.example.cz/edoklady");
    const QString wrong = QStringLiteral("Ve schránce nesjou správná data. Více informací najdete na webu "
                                         "https://pomoc.example.cz/edoklady");
    QTest::newRow("empty clipboard") << QString() << false << noData;
    QTest::newRow("top-level array") << QString::fromUtf8(readBytes(testDataPath("eid/top-array.json")))
                                     << true << wrong;
    QTest::newRow("not JSON") << QStringLiteral("Jan Novák") << true << wrong;
}

void TestLegalization::eidImportMessages() {
    QFETCH(QString, clipboard);
    QFETCH(bool, hasText);
    QFETCH(QString, message);
    writeSettings({"[Web]", "Server=pomoc.example.cz"});
    auto f = legalizationWindow();
    // A known name, used to prove that a refused import leaves the fields untouched.
    child<QComboBox>(f, "ComboBox14")->setEditText(QStringLiteral("beze změny"));
    // A null QString would not stand for an empty clipboard, so that row clears the clipboard
    // instead.
    if (hasText)
        QGuiApplication::clipboard()->setText(clipboard);
    else
        QGuiApplication::clipboard()->clear();
    MessageBoxAnswerer answerer;
    f->BitBtn1Click();
    QCOMPARE(answerer.texts, QStringList{message});
    QCOMPARE(child<QComboBox>(f, "ComboBox14")->currentText(), QStringLiteral("beze změny"));
    // Neither the name edit nor the refused import touches the check state, which keeps its empty
    // initial value rather than "?".
    QCOMPARE(f->documentCheckState, QString());
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLegalization)
#include "tst_legalization.moc"
