/*
 * Checks the program's modal dialogs: message boxes, the logo file dialog and the printer choice.
 * It verifies that they show Czech texts and give the expected results, and that nested guarded
 * commands report their first error once. A dialog opened by the code under test blocks in its own
 * modal loop, so a test that needs one arms a ModalAnswerer before the call that opens it. The
 * answerer's timer then fires inside that loop, reads the dialog through buttonTexts and
 * shownTexts, and answers it. englishTexts picks out any caption that still reads as English. init
 * builds a fresh AppDataSandbox and main window for each test, and cleanup drops them.
 */
#include "TestSupport.h"
#include "UiSupport.h"

#include "app/settings/LogoFileDialog.h"
#include "app/widgets/Messages.h"
#include "base/AppError.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <functional>
#include <memory>

namespace {

// Runs `answer` on the first modal dialog of type D that comes up; a dialog
// still open afterwards is rejected, so that a wrong answer fails the test
// instead of hanging it.
template <typename D> class ModalAnswerer : public QObject {
public:
    // The timer starts at once, so the answerer must exist before the call that opens the dialog.
    // It polls every 20 ms because that call blocks, and only the dialog's own event loop keeps
    // timers running meanwhile.
    explicit ModalAnswerer(std::function<void(D*)> answer) : m_answer(std::move(answer)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            // The active modal widget may be missing or of another type; qobject_cast then gives
            // null and the poll waits for the next tick.
            auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopping before the answer runs means one answerer answers at most one dialog, even
            // if the answer itself opens another.
            m_timer.stop();
            seen = true;
            m_answer(dialog);
            // Rejecting a dialog the answer left open ends its modal loop, so the blocked call
            // returns and the test's checks report the failure.
            if (dialog->isVisible())
                dialog->reject();
        });
        m_timer.start();
    }
    // Set when a dialog was answered; tests check it so that a call which never opened the dialog
    // cannot pass.
    bool seen = false;

private:
    std::function<void(D*)> m_answer;
    // A member timer stops polling when the answerer goes out of scope at the end of the test.
    QTimer m_timer;
};

// Collects the captions of the buttons of every QDialogButtonBox under w. For a QMessageBox, the
// box's own buttons() replace whatever that search found.
QStringList buttonTexts(QWidget* w) {
    QStringList out;
    for (auto* box : w->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            out << b->text();
    if (auto* mb = qobject_cast<QMessageBox*>(w)) {
        out.clear();
        for (QAbstractButton* b : mb->buttons())
            out << b->text();
    }
    // Sorting makes the result independent of layout order, so tests compare with sorted lists
    // such as {"OK", "Zrušit"}.
    out.sort();
    return out;
}

// Every text a dialog shows of its own: captions of buttons, labels and group
// boxes, and hints. The print dialog's "type" and "location" labels show what
// the print system says of the printer, not Qt's texts.
QStringList shownTexts(QWidget* dialog) {
    // The window title counts as shown text, so an English title would be caught too.
    QStringList out{dialog->windowTitle()};
    for (auto* b : dialog->findChildren<QAbstractButton*>())
        out << b->text();
    for (auto* l : dialog->findChildren<QLabel*>())
        if (l->objectName() != u"type" && l->objectName() != u"location")
            out << l->text();
    for (auto* g : dialog->findChildren<QGroupBox*>())
        out << g->title();
    // Tooltips of every descendant are included, because hints are also text the user reads.
    for (auto* w : dialog->findChildren<QWidget*>())
        out << w->toolTip();
    // Widgets without a caption or tooltip add empty strings; dropping them keeps failure messages
    // to real texts.
    out.removeAll(QString());
    return out;
}

// English words that a dialog left untranslated would show.
QStringList englishTexts(const QStringList& texts) {
    // Static, so the expression is built once for all calls. The \b boundaries match whole words
    // only, and the option makes "print" inside a sentence count as well as "Print". "Pages?" and
    // "Colou?r" cover both forms of each word.
    static const QRegularExpression english(
        QStringLiteral("\\b(Print|Cancel|Properties|Options|Pages?|Off|Open|Save|Look in|File|Files|Type|"
                       "side|binding|Double|Copies|Colou?r|Printer|Name|Location|Output|Preview)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& t : texts)
        if (english.match(t).hasMatch())
            out << t;
    return out;
}

} // namespace

class TestPlatformDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window is made after the sandbox, and cleanup destroys it first, so the window's whole
    // life falls within the sandbox's.
    void init() {
        m_box = std::make_unique<AppDataSandbox>();
        m_main = createWindows();
    }
    void cleanup() {
        m_main.reset();
        m_box.reset();
    }

    void standardButtonsAreCzech_data();
    void standardButtonsAreCzech();
    void confirmationSaysOkOrZrusit_data();
    void confirmationSaysOkOrZrusit();
    void fileDialogIsCzech();
    void nestedCommandsReportTheirFirstErrorOnce();
    void printerChoiceIsASetupDialog();

private:
    std::unique_ptr<AppDataSandbox> m_box;
    std::unique_ptr<TForm1> m_main;
};

void TestPlatformDialogs::standardButtonsAreCzech_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    // Buttons are stored as int so the column needs no registered enum type. The Yes and No texts
    // keep their '&' mnemonic markers, because the test compares the raw text.
    QTest::newRow("OK") << int(QMessageBox::Ok) << "OK";
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << "Zrušit";
    QTest::newRow("Yes") << int(QMessageBox::Yes) << "&Ano";
    QTest::newRow("No") << int(QMessageBox::No) << "&Ne";
    QTest::newRow("Close") << int(QMessageBox::Close) << "Zavřít";
    QTest::newRow("Open") << int(QMessageBox::Open) << "Otevřít";
}

// Qt's own texts come from its Czech catalogue whatever the system's language.
void TestPlatformDialogs::standardButtonsAreCzech() {
    QFETCH(int, button);
    QFETCH(QString, text);
    // The box is never shown; its button texts exist from construction, so no event loop is
    // needed.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lorvena"), QStringLiteral("?"),
                    QMessageBox::StandardButton(button), m_main.get());
    QCOMPARE(box.button(QMessageBox::StandardButton(button))->text(), text);
}

void TestPlatformDialogs::confirmationSaysOkOrZrusit_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Zrušit") << "Zrušit" << false;
}

void TestPlatformDialogs::confirmationSaysOkOrZrusit() {
    QFETCH(QString, press);
    QFETCH(bool, confirmed);
    QStringList buttons;
    // Clicks the button whose caption equals press. If none matches, the answerer rejects the box
    // and confirmOkCancel's result shows it.
    ModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
        buttons = buttonTexts(box);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                b->click();
    });
    QCOMPARE(confirmOkCancel(m_main.get(), QStringLiteral("Vytisknout?")), confirmed);
    QVERIFY(answer.seen);
    QCOMPARE(buttons, (QStringList{"OK", "Zrušit"}));
}

// A 10 ms timer accepts only visible boxes named "ErrorBox". It records each message and whether
// the outer command had finished at that moment, which shows when the report came.
void TestPlatformDialogs::nestedCommandsReportTheirFirstErrorOnce() {
    QStringList reports;
    bool outerDone = false;
    QList<bool> outerDoneAtReport;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != u"ErrorBox" || !box->isVisible())
            return;
        reports << box->text();
        outerDoneAtReport << outerDone;
        box->accept();
    });
    closer.start();

    // A command whose value changes run other commands: their first error is
    // shown once, after the outer command has finished its work.
    const bool ok = guarded(m_main.get(), [&] {
        // Both inner commands throw, but only the first error may be reported.
        guarded(m_main.get(), [] { throw AppError(QStringLiteral("první")); });
        guarded(m_main.get(), [] { throw AppError(QStringLiteral("druhá")); });
        outerDone = true;
    });
    // The outer command threw nothing itself, yet guarded reports failure because a nested command
    // failed.
    QVERIFY(!ok);
    QCOMPARE(reports, QStringList{QStringLiteral("první")});
    // The single report came after the outer lambda set outerDone, so it was held until the outer
    // command finished.
    QCOMPARE(outerDoneAtReport, QList<bool>{true});

    // A command of a modal dialog runs in the dialog's own loop and reports
    // while the dialog is still up.
    reports.clear();
    outerDoneAtReport.clear();
    outerDone = false;
    QVERIFY(guarded(m_main.get(), [&] {
        QEventLoop dialogLoop;
        // The inner command runs from a zero-delay timer inside a nested QEventLoop, as a command
        // of a modal dialog runs in that dialog's loop.
        QTimer::singleShot(0, &dialogLoop, [&] {
            guarded(m_main.get(), [] { throw AppError(QStringLiteral("v dialogu")); });
            dialogLoop.quit();
        });
        dialogLoop.exec();
        outerDone = true;
    }));
    QCOMPARE(reports, QStringList{QStringLiteral("v dialogu")});
    // Here the report came before outerDone was set: the error showed while the nested loop was
    // still running, and the outer guarded still returned true.
    QCOMPARE(outerDoneAtReport, QList<bool>{false});
}

void TestPlatformDialogs::fileDialogIsCzech() {
    QStringList texts, buttons;
    // The answer only reads the dialog. The answerer then rejects it, which is why chooseLogoFile
    // must return an empty string.
    ModalAnswerer<QFileDialog> answer([&](QFileDialog* dialog) {
        texts = shownTexts(dialog);
        buttons = buttonTexts(dialog);
    });
    QCOMPARE(chooseLogoFile(m_main.get()), QString());
    QVERIFY(answer.seen);
    QCOMPARE(buttons, (QStringList{"&Otevřít", "Zrušit"}));
    QVERIFY2(texts.contains(QStringLiteral("Hledat v:")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("Soubory typu:")), qPrintable(texts.join(u'|')));
    QVERIFY2(englishTexts(texts).isEmpty(), qPrintable(englishTexts(texts).join(u'|')));
}

// "Vybrat tiskárnu" chooses the printer for the later jobs: its dialog is a
// printer setup, confirmed with "OK", and prints nothing.
void TestPlatformDialogs::printerChoiceIsASetupDialog() {
    // A file inside the sandbox, so nothing outside it is touched and the file's absence can be
    // checked afterwards.
    const QString pdf = m_box->root() + QStringLiteral("/chosen.pdf");
    QString title;
    QStringList texts, buttons;
    ModalAnswerer<QPrintDialog> choose([&](QPrintDialog* dialog) {
        title = dialog->windowTitle();
        texts = shownTexts(dialog);
        buttons = buttonTexts(dialog);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        QVERIFY(printers);
        // Takes the last printer in the list.
        printers->setCurrentIndex(printers->count() - 1); // "Tisk do souboru (PDF)"
        // The file name field is looked up and filled only when the dialog has one.
        if (auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(pdf);
        for (auto* box : dialog->findChildren<QDialogButtonBox*>())
            box->button(QDialogButtonBox::Ok)->click();
    });
    // Button7 opens the printer choice; the answerer above handles the dialog from inside its
    // loop.
    child<QPushButton>(m_main.get(), "Button7")->click();
    QVERIFY(choose.seen);
    QCOMPARE(title, QStringLiteral("Nastavení tisku"));
    QCOMPARE(buttons, (QStringList{"&Nastavení >>", "OK", "Zrušit"}));
    QVERIFY2(englishTexts(texts).isEmpty(), qPrintable(englishTexts(texts).join(u'|')));
    // The printer now prints to that PDF file, yet no file exists, so choosing printed nothing.
    QCOMPARE(m_main->printer().outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(m_main->printer().outputFileName(), pdf);
    QVERIFY(!QFile::exists(pdf));

    // "Zrušit" leaves the choice as it was, whatever was picked meanwhile.
    ModalAnswerer<QPrintDialog> cancel([](QPrintDialog* dialog) {
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
            printers->setCurrentIndex(0);
        if (auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies")))
            copies->setValue(3);
        dialog->reject();
    });
    child<QPushButton>(m_main.get(), "Button7")->click();
    QVERIFY(cancel.seen);
    QCOMPARE(m_main->printer().outputFormat(), QPrinter::PdfFormat);
    QCOMPARE(m_main->printer().outputFileName(), pdf);
    QCOMPARE(m_main->printer().copyCount(), 1);
    QVERIFY(!QFile::exists(pdf));
}

QTEST_MAIN(TestPlatformDialogs)
#include "tst_platform_dialogs.moc"
