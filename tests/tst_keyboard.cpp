// The windows driven with the keyboard alone, as a clerk without a mouse would.
#include "StandInService.h"
#include "TestSupport.h"
#include "UiSupport.h"
#include "support/UrlCatcher.h"

#include "app/about/about.h"
#include "app/settings/settings.h"
#include "app/widgets/Keyboard.h"
#include "settings/SettingsCatalogue.h"

#include <QDateEdit>
#include <QDesktopServices>
#include <QListWidget>
#include <QMenuBar>
#include <QPrinter>
#include <QTemporaryDir>
#include <functional>
#include <map>

namespace {

QWidget* focused() {
    return QApplication::focusWidget();
}

QString focusedName() {
    return focused() ? focused()->objectName() : QStringLiteral("<none>");
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = focused() ? focused() : QApplication::activeWindow();
    QTest::keyClick(target, key, modifiers);
}

// Presses Tab until the focus is on a widget that `wanted` accepts; the
// number of presses, or -1 when `limit` presses do not get there.
int tabUntil(const std::function<bool(QWidget*)>& wanted, int limit = 60) {
    for (int n = 1; n <= limit; ++n) {
        press(Qt::Key_Tab);
        if (focused() && wanted(focused()))
            return n;
    }
    return -1;
}

int tabTo(const QString& name, int limit = 60) {
    return tabUntil([&](QWidget* w) { return w->objectName() == name; }, limit);
}

bool isPanel(QWidget* w) {
    return qobject_cast<PositionPanel*>(w) != nullptr;
}

QList<int> markedPositions(TForm1& f) {
    QList<int> out;
    for (int n = 1; n <= 12; ++n)
        if (f.isMarked(n))
            out << n;
    return out;
}

// Closes a modal window that a failed step left open, so that the test ends
// with a failure instead of hanging in the window's loop.
struct RejectOnExit {
    QDialog* dialog;
    ~RejectOnExit() {
        if (dialog->isVisible())
            dialog->reject();
    }
};

// Runs `driver` once `ready` holds, from inside whatever loop is running then
// (a modal window's or a menu's).
void whenReady(QObject* owner, std::function<bool()> ready, std::function<void()> driver) {
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, ready, driver] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        driver();
    });
    poll->start();
}

// Runs `driver` inside the modal loop of `dialog` once it is up (whether it
// opens at once or after a button's short pressed look).
void whenModal(QDialog* dialog, std::function<void()> driver) {
    whenReady(
        dialog, [dialog] { return QApplication::activeModalWidget() == dialog; }, std::move(driver));
}

// The Alt letters of the captions among `buttons` and `extra`, each with the
// captions that use it.
std::map<QString, QStringList> mnemonicUse(const QList<QAbstractButton*>& buttons, const QStringList& extra) {
    std::map<QString, QStringList> use;
    QStringList captions = extra;
    for (QAbstractButton* b : buttons)
        captions << b->text();
    for (const QString& c : captions) {
        const QKeySequence key = QKeySequence::mnemonic(c);
        if (!key.isEmpty())
            use[key.toString()] << c;
    }
    return use;
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        // The manual page that F1 may write goes to a folder of the test's own.
        m_cache.reset(new QTemporaryDir);
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache->path()));
    }
    void positionPanels();
    void focusFrameLeavesTheMarkAlone();
    void mainWindowCommands();
    void printBookLabelAndSettingsByKeyboard();
    void captionsHintsAndMnemonics_data();
    void captionsHintsAndMnemonics();
    void noMnemonicClashes();
    void altLettersReachEveryField_data();
    void altLettersReachEveryField();
    void dateFieldIsOneTabStop_data();
    void dateFieldIsOneTabStop();
    void boxesMadeLateKeepTabOrderAndLetters();

private:
    std::unique_ptr<QTemporaryDir> m_cache;
};

void TestKeyboard::positionPanels() {
    AppDataSandbox box;
    auto f = createWindows();
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));

    // The sheet is one Tab stop, entered at its first position.
    const int presses = tabUntil(isPanel);
    QVERIFY2(presses > 0, "Tab never reaches the position panels");
    QCOMPARE(focusedName(), QStringLiteral("Panel1"));

    // The arrows move on the sheet as it lies: odd positions left, even right.
    struct Step {
        Qt::Key key;
        const char* focus;
    };
    const Step walk[] = {
        {Qt::Key_Right, "Panel2"}, {Qt::Key_Right, "Panel2"}, {Qt::Key_Down, "Panel4"},
        {Qt::Key_Left, "Panel3"},  {Qt::Key_Left, "Panel3"},  {Qt::Key_Up, "Panel1"},
        {Qt::Key_Up, "Panel1"},    {Qt::Key_End, "Panel12"},  {Qt::Key_Down, "Panel12"},
        {Qt::Key_Up, "Panel10"},   {Qt::Key_Left, "Panel9"},  {Qt::Key_Home, "Panel1"},
    };
    for (const Step& s : walk) {
        press(s.key);
        QCOMPARE(focusedName(), QString::fromLatin1(s.focus));
    }

    // Space toggles the focused mark, as a click does; the others stay.
    QCOMPARE(markedPositions(*f), QList<int>{1});
    press(Qt::Key_Space);
    QCOMPARE(markedPositions(*f), QList<int>{});
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    press(Qt::Key_Space);
    QCOMPARE(markedPositions(*f), QList<int>{4});
    press(Qt::Key_Space);
    press(Qt::Key_Space);
    QCOMPARE(markedPositions(*f), QList<int>{4});

    // Tab leaves the sheet at once; Shift+Tab comes back to where the clerk was.
    press(Qt::Key_Tab);
    QCOMPARE(focusedName(), QStringLiteral("Button2"));
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(), QStringLiteral("Panel4"));
    // A click also makes the panel the sheet's Tab stop.
    QTest::mouseClick(panel(*f, 7), Qt::LeftButton);
    QCOMPARE(markedPositions(*f), (QList<int>{4, 7}));
    QCOMPARE(focusedName(), QStringLiteral("Panel7"));
    press(Qt::Key_Tab);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(focusedName(), QStringLiteral("Panel7"));
}

void TestKeyboard::focusFrameLeavesTheMarkAlone() {
    AppDataSandbox box;
    auto f = createWindows();
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    for (int n : {1, 2}) { // position 1 is marked at the first start, 2 is not
        PositionPanel* p = panel(*f, n);
        child<QPushButton>(f, "Button2")->setFocus();
        const QImage before = p->grab().toImage();
        p->setFocus(Qt::TabFocusReason);
        const QImage focusedLook = p->grab().toImage();
        QVERIFY2(focusedLook != before, "the focused panel looks as before");
        // Only a thin frame inside the bevel changes: the colour of the mark stays.
        QCOMPARE(focusedLook.pixelColor(p->width() / 2, 8), before.pixelColor(p->width() / 2, 8));
        QCOMPARE(focusedLook.pixelColor(1, 1), before.pixelColor(1, 1));
        child<QPushButton>(f, "Button2")->setFocus();
        QCOMPARE(p->grab().toImage(), before);
    }
}

void TestKeyboard::mainWindowCommands() {
    AppDataSandbox box;
    StandInService site;
    QVERIFY(site.listening());
    writeSettings({"[Web]", "Server=" + site.base()});
    auto f = createWindows();
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    auto* tabs = child<QTabBar>(f, "TabControl1");

    // Ctrl+Tab and Ctrl+Shift+Tab go round the clause tabs.
    const QList<std::pair<Qt::KeyboardModifiers, int>> switches = {
        {Qt::ControlModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::ControlModifier, 3},
        {Qt::ControlModifier, 0},
        {Qt::ControlModifier | Qt::ShiftModifier, 3},
        {Qt::ControlModifier | Qt::ShiftModifier, 2},
    };
    for (const auto& [modifiers, index] : switches) {
        press(modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        QCOMPARE(tabs->currentIndex(), index);
    }
    QVERIFY(!child<QGroupBox>(f, "GroupBox3")->isHidden());
    press(Qt::Key_Tab, Qt::ControlModifier);
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!child<QGroupBox>(f, "GroupBox1")->isHidden());

    // Alt with the underlined letter presses the button (shown pressed for a moment first).
    press(Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(f->markedCount(), 12);
    press(Qt::Key_V, Qt::AltModifier);
    QTRY_COMPARE(f->markedCount(), 0);
    press(Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(f->markedCount(), 12);

    // Alt+P and Alt+N open the two menus.
    auto* bar = f->menuBar();
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.size(), 2);
    for (int i = 0; i < 2; ++i) {
        press(i == 0 ? Qt::Key_P : Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(menus[i]->menu()->isVisible());
        QTest::keyClick(menus[i]->menu(), Qt::Key_Escape);
        QTRY_VERIFY(!menus[i]->menu()->isVisible());
        QTest::keyClick(bar, Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    // The arrow down on "TISK" opens its drop-down, whose item opens the book-label window.
    QVERIFY(tabTo(QStringLiteral("Button1")) > 0);
    auto* popup = child<QMenu>(f, "PopupMenu1");
    TForm5* book = f->Form5;
    bool bookShown = false;
    whenReady(
        popup, [popup] { return QApplication::activePopupWidget() == popup; },
        [popup] { QTest::keyClick(popup, Qt::Key_T); });
    whenModal(book, [&] {
        bookShown = true;
        book->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), book);
        press(Qt::Key_Z, Qt::AltModifier);
    });
    press(Qt::Key_Down);
    QTRY_VERIFY(bookShown);
    QTRY_VERIFY(!book->isVisible());

    // F1 opens the manual at the address of "Manuál k programu" while the site answers.
    UrlCatcher catcher;
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    press(Qt::Key_F1);
    QTRY_COMPARE(catcher.urls, QList<QUrl>{QUrl(site.base() + "/files/lorvena-manual.pdf")});
}

void TestKeyboard::printBookLabelAndSettingsByKeyboard() {
    AppDataSandbox box;
    QTemporaryDir out;
    auto f = createWindows();
    f->printer().setOutputFormat(QPrinter::PdfFormat);
    f->printer().setOutputFileName(out.filePath("tisk.pdf"));
    f->show();
    QVERIFY(QTest::qWaitForWindowActive(f.get()));
    MessageBoxAnswerer answerer;

    // Mark position 5 instead of the preselected 1.
    QVERIFY(tabUntil(isPanel) > 0);
    press(Qt::Key_Space);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    QCOMPARE(markedPositions(*f), QList<int>{5});

    // Enter in a field does not print.
    QVERIFY(tabTo(QStringLiteral("SpinEdit1")) > 0);
    press(Qt::Key_Return);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!QFile::exists(out.filePath("tisk.pdf")));
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 1);

    // Ctrl+P prints; the book-label window that follows is worked by keyboard too.
    TForm5* book = f->Form5;
    bool bookDone = false;
    whenModal(book, [&] {
        RejectOnExit guard{book};
        QTRY_VERIFY(book->isVisible() && QApplication::activeModalWidget() == book);
        book->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), book);
        QVERIFY(QFile::exists(out.filePath("tisk.pdf")));
        QVERIFY(tabUntil([book](QWidget* w) { return isPanel(w) && w->window() == book; }) > 0);
        QCOMPARE(focusedName(), QStringLiteral("Panel1"));
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        press(Qt::Key_Space);
        QCOMPARE(book->markedPosition(), 3);
        auto* bookTabs = child<QTabBar>(book, "TabControl1");
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(bookTabs->currentIndex(), 1);
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(bookTabs->currentIndex(), 0);
        // Without the kind of document the record is refused and the cursor
        // waits in that field; typed in, Ctrl+P prints and closes the window.
        press(Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(answerer.texts.size(), 1);
        QCOMPARE(book->focusWidget()->objectName(), QStringLiteral("Edit2"));
        // The test platform does not give the window back its activation after a message box.
        book->activateWindow();
        QTRY_COMPARE(focusedName(), QStringLiteral("Edit2"));
        QTest::keyClicks(focused(), QStringLiteral("Vypis z katastru"));
        press(Qt::Key_P, Qt::ControlModifier);
        QVERIFY(!book->isVisible());
        bookDone = true;
    });
    press(Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY2(bookDone, qPrintable(answerer.texts.join(u'|')));
    f->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), f.get());
    QCOMPARE(readSetting("App", "last printed"), QStringLiteral("5"));
    QCOMPARE(readSetting("App", "last printed kniha"), QStringLiteral("3"));
    QCOMPARE(child<QSpinBox>(f, "SpinEdit2")->value(), 2);
    QCOMPARE(markedPositions(*f), QList<int>{6});

    // Alt+S opens the settings; a category is chosen with the arrows, a value
    // typed, and Alt+O saves it.
    TForm2* settings = f->Form2;
    bool settingsDone = false;
    whenModal(settings, [&] {
        RejectOnExit guard{settings};
        settings->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), settings);
        if (focusedName() != QStringLiteral("ListBox1"))
            QVERIFY(tabTo(QStringLiteral("ListBox1")) > 0);
        press(Qt::Key_Down);
        QCOMPARE(settings->ListBox1->currentItem()->text(), QStringLiteral("Organizace"));
        QVERIFY(tabTo(QStringLiteral("Edit16")) > 0);
        QTest::keyClicks(focused(), QStringLiteral("00123456"));
        press(Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!settings->isVisible());
        settingsDone = true;
    });
    press(Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(settingsDone);
    QTRY_VERIFY(!settings->isVisible());
    f->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), f.get());
    QCOMPARE(Key::organisationIc().text(SettingsStore(DataDir::settingsFile())), QStringLiteral("00123456"));

    // Alt+Z leaves the settings without saving.
    settingsDone = false;
    whenModal(settings, [&] {
        RejectOnExit guard{settings};
        settings->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), settings);
        QVERIFY(tabTo(QStringLiteral("CheckBox1")) > 0);
        press(Qt::Key_Space);
        press(Qt::Key_Z, Qt::AltModifier);
        QTRY_VERIFY(!settings->isVisible());
        settingsDone = true;
    });
    press(Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(settingsDone);
    QTRY_VERIFY(!settings->isVisible());
    QCOMPARE(readSetting("Zalozky", "Vidimace"), QStringLiteral("1"));
    // The refused record and the saved settings; leaving without saving says nothing.
    QCOMPARE(answerer.texts.size(), 2);
    QVERIFY(answerer.texts[1].startsWith(QStringLiteral("Nastavení bylo uloženo.")));
}

void TestKeyboard::captionsHintsAndMnemonics_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("mark all") << "Form1"
                              << "Button2"
                              << "Označit všechny"
                              << "Označí všechny štítky k tisku (Alt+O)";
    QTest::newRow("clear marks") << "Form1"
                                 << "Button4"
                                 << "Vymazat označení"
                                 << "Odznačí všechny štítky k tisku (Alt+V)";
    QTest::newRow("settings") << "Form1"
                              << "Button5"
                              << "Nastavení"
                              << "Otevře nastavení programu Lorvena (Alt+S)";
    QTest::newRow("printer") << "Form1"
                             << "Button7"
                             << "Vybrat tiskárnu"
                             << "Umožní vybrat tiskárnu pro tisk štítků (Alt+B)";
    QTest::newRow("save clause")
        << "Form1"
        << "CheckBox1"
        << "Uložit doložku"
        << "Pokud zaškrtnete toto pole, legalizační doložka bude po vytištění uložena. (Alt+U)";
    QTest::newRow("print") << "Form1"
                           << "Button1"
                           << "TISK"
                           << "Vytiskne doložky na označené štítky (Ctrl+P)";
    QTest::newRow("quit") << "Form1"
                          << "Button3"
                          << "Ukončit"
                          << "Ukončí program (Alt+K)";
    QTest::newRow("book print") << "Form5"
                                << "Button1"
                                << "TISK"
                                << "Ctrl+P";
    QTest::newRow("book close") << "Form5"
                                << "Button2"
                                << "Zavřít"
                                << "Zavře okno pro tisk štítku do ověřovací knihy (Alt+Z)";
    QTest::newRow("settings OK") << "Form2"
                                 << "Button1"
                                 << "OK"
                                 << "Uloží nastavení a vrátí se do hlavní části programu (Alt+O)";
    QTest::newRow("settings cancel") << "Form2"
                                     << "Button3"
                                     << "Zrušit"
                                     << "Vrátí se zpět do hlavní části programu (Alt+Z)";
    QTest::newRow("delete clause") << "Form2"
                                   << "Button6"
                                   << "Smazat"
                                   << "Alt+S";
    QTest::newRow("choose logo") << "Form2"
                                 << "Button5"
                                 << "Vybrat logo"
                                 << "Alt+L";
}

void TestKeyboard::captionsHintsAndMnemonics() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    AppDataSandbox box;
    auto f = createWindows();
    f->Form2->ensureControls();
    f->Form5->ensureControls();
    QObject* w =
        window == QLatin1String("Form1") ? static_cast<QObject*>(f.get()) : f->findChild<QObject*>(window);
    QVERIFY(w);
    auto* b = child<QAbstractButton>(w, button.toLatin1().constData());
    QVERIFY(b);
    QCOMPARE(shownCaption(b), caption);
    QCOMPARE(b->toolTip(), hint);
}

void TestKeyboard::noMnemonicClashes() {
    AppDataSandbox box;
    auto f = createWindows();
    f->Form2->ensureControls();
    f->Form3->ensureControls();
    f->Form5->ensureControls();
    QStringList menuTitles;
    for (QAction* a : f->menuBar()->actions())
        menuTitles << a->text();
    QCOMPARE(menuTitles, (QStringList{"&Program", "&Nápověda"}));
    // The windows' own letters, in every state they can be seen in: altLettersReachEveryField.
    // Every menu is a scope of its own.
    for (QMenu* m : f->findChildren<QMenu*>()) {
        QStringList items;
        for (QAction* a : m->actions())
            if (!a->isSeparator())
                items << a->text();
        for (const auto& [key, captions] : mnemonicUse({}, items))
            QVERIFY2(captions.size() == 1,
                     qPrintable(QStringLiteral("menu: %1 for %2").arg(key, captions.join(", "))));
    }
}

void TestKeyboard::altLettersReachEveryField_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("fields");   // every field with a label, in all its states
    QTest::addColumn<QStringList>("captions"); // label=caption as the clerk reads it
    QTest::newRow("main window") << "Form1" << QStringList{"ComboBox16", "SpinEdit2",       "ComboBox1",
                                                           "SpinEdit1",  "ComboBox3",       "SpinEdit3",
                                                           "ComboBox9",  "ComboBox15",      "SpinEdit4",
                                                           "ComboBox14", "ComboBox7",       "ComboBox10",
                                                           "Edit2",      "DateTimePicker3", "DateTimePicker4",
                                                           "ComboBox11", "DateTimePicker5", "Edit5",
                                                           "Edit6",      "DateTimePicker6"}
                                 << QStringList{"Label30=Označení ověřovací knihy:", "Label4=tento",
                                                "Label16=Jméno, příjmení, datum a místo narození žadatele",
                                                "Label23=Smlvouva schválena", "Label27=ze dne"};
    QTest::newRow("settings") << "Form2"
                              << QStringList{"ListBox1",  "Edit16",    "Edit17",    "Edit18",    "Edit19",
                                             "Edit20",    "Edit10",    "Edit15",    "Edit1",     "ComboBox1",
                                             "Edit33",    "Edit42",    "Edit21",    "Edit27",    "SpinEdit1",
                                             "SpinEdit5", "SpinEdit8", "SpinEdit9", "SpinEdit14"}
                              << QStringList{"Label17=Kategorie nastavení:",
                                             "Label24=IČ organizace",
                                             "Label35=Třetí řádek adresy ",
                                             "Label44=Označení 1. knihy:",
                                             "Label53=Označení 10. knihy:",
                                             "Label5=Z [mm]",
                                             "Label1=A [mm]"};
    QTest::newRow("book window") << "Form5"
                                 << QStringList{"SpinEdit1", "SpinEdit2", "SpinEdit3", "DateTimePicker1",
                                                "ComboBox4", "SpinEdit7", "ComboBox5", "SpinEdit8",
                                                "Edit2",     "ComboBox3", "SpinEdit4", "DateTimePicker2",
                                                "Edit3",     "Edit4",     "Edit9",     "ComboBox1",
                                                "Edit5",     "ComboBox2"}
                                 << QStringList{"Label2=Od", "Label5=2. Datum provedení vidimace",
                                                "Label21=5. Druh dokladu                          ozn. státu"
                                                "        číslo dokladu"};
}

// In every state of the window (each tab, each category), Alt and the
// letter of a label puts the cursor in the field it names, and no two
// things seen together share a letter; the labels read as before.
void TestKeyboard::altLettersReachEveryField() {
    QFETCH(QString, window);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, captions);
    AppDataSandbox box;
    auto f = createWindows();
    QWidget* w = window == u"Form1" ? f.get() : f->findChild<QWidget*>(window);
    QVERIFY(w);
    if (w != f.get()) {
        // Shown as the program shows them: modal, the main window's keys asleep.
        f->show();
        w->setWindowModality(Qt::ApplicationModal);
    }
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));

    // The states: the tabs of the main and the book window, the categories of the settings.
    std::function<void(int)> select;
    int states = 1;
    if (auto* tabs = w->findChild<QTabBar*>(QStringLiteral("TabControl1"))) {
        states = tabs->count();
        select = [tabs](int i) { tabs->setCurrentIndex(i); };
    } else if (auto* list = w->findChild<QListWidget*>(QStringLiteral("ListBox1"))) {
        states = list->count();
        select = [list](int i) { list->setCurrentRow(i); };
    }
    QVERIFY(states > 1);
    QSet<QString> reached;
    for (int state = 0; state < states; ++state) {
        select(state);
        QMap<QChar, QStringList> seen;
        QList<QLabel*> labels;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->window() != w || !c->isVisible())
                continue;
            if (auto* b = qobject_cast<QAbstractButton*>(c); b && !altLetter(b->text()).isNull())
                seen[altLetter(b->text())] << b->objectName();
            if (auto* l = qobject_cast<QLabel*>(c); l && l->buddy() && l->buddy()->isVisible()) {
                seen[altLetter(l->text())] << l->objectName();
                labels << l;
            }
        }
        if (auto* bar = w->findChild<QMenuBar*>())
            for (QAction* a : bar->actions())
                seen[altLetter(a->text())] << a->text();
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            QVERIFY2(it.value().size() == 1 && !it.key().isNull(),
                     qPrintable(QStringLiteral("state %1: Alt+%2 for %3")
                                    .arg(state)
                                    .arg(it.key())
                                    .arg(it.value().join(u','))));
        for (QLabel* l : labels) {
            QWidget* field = l->buddy();
            if (!field->isEnabled())
                continue;
            w->setFocus();
            QTest::keyClick(w, Qt::Key(altLetter(l->text()).unicode()), Qt::AltModifier);
            QWidget* now = QApplication::focusWidget();
            QVERIFY2(now && (now == field || field->isAncestorOf(now)),
                     qPrintable(QStringLiteral("Alt+%1 (%2) puts the cursor in %3, not %4")
                                    .arg(altLetter(l->text()))
                                    .arg(shownCaption(l->text()),
                                         now ? now->objectName() : QStringLiteral("nothing"),
                                         field->objectName())));
            reached << field->objectName();
        }
    }
    for (const QString& field : fields)
        QVERIFY2(reached.contains(field), qPrintable(field + QStringLiteral(" has no Alt letter")));
    // After every state has been seen: the main window makes a clause box when its tab is shown.
    for (const QString& pair : captions) {
        auto* label = w->findChild<QLabel*>(pair.section(u'=', 0, 0));
        QVERIFY2(label, qPrintable(pair));
        QCOMPARE(shownCaption(label->text()), pair.section(u'=', 1));
        QVERIFY2(label->buddy() && !altLetter(label->text()).isNull(), qPrintable(label->text()));
    }
}

void TestKeyboard::dateFieldIsOneTabStop_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::newRow("main window") << "Form1"
                                 << "DateTimePicker3";
    QTest::newRow("book window") << "Form5"
                                 << "DateTimePicker1";
}

// Tab leaves a date field at once, either way; Left and Right step between
// day, month and year, and Up changes the one chosen.
void TestKeyboard::dateFieldIsOneTabStop() {
    QFETCH(QString, window);
    QFETCH(QString, field);
    AppDataSandbox box;
    auto f = createWindows();
    QWidget* w = window == u"Form1" ? f.get() : f->findChild<QWidget*>(window);
    if (w != f.get())
        f->show();
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    if (auto* tabs = w->findChild<QTabBar*>(QStringLiteral("TabControl1")); tabs && window == u"Form1")
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == u"ZÁMĚR")
                tabs->setCurrentIndex(i);
    auto* date = w->findChild<QDateEdit*>(field);
    QVERIFY(date && date->isVisible());
    date->setDate(QDate(2025, 3, 14));
    date->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), date);
    press(Qt::Key_Tab);
    QVERIFY2(focused() != date, "Tab stays in the date field");
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), date);
    press(Qt::Key_Backtab);
    QVERIFY2(focused() != date, "Shift+Tab stays in the date field");
    press(Qt::Key_Tab);
    QCOMPARE(focused(), date);

    date->setCurrentSectionIndex(0);
    QCOMPARE(date->currentSection(), QDateTimeEdit::DaySection);
    press(Qt::Key_Right);
    QCOMPARE(date->currentSection(), QDateTimeEdit::MonthSection);
    press(Qt::Key_Up);
    QCOMPARE(date->date(), QDate(2025, 4, 14));
    press(Qt::Key_Right);
    QCOMPARE(date->currentSection(), QDateTimeEdit::YearSection);
    press(Qt::Key_Right);
    QCOMPARE(date->currentSection(), QDateTimeEdit::YearSection);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    QCOMPARE(date->currentSection(), QDateTimeEdit::DaySection);
    press(Qt::Key_Up);
    QCOMPARE(date->date(), QDate(2025, 4, 15));
}

// The main window makes a clause box when its tab is first shown, in
// whatever order the clerk shows them. Tab still goes from the tabs through
// the box shown, then to the label positions and the buttons; and every
// label gets the Alt letter it gets when all boxes are made at once.
void TestKeyboard::boxesMadeLateKeepTabOrderAndLetters() {
    AppDataSandbox box;
    auto late = createWindows();
    auto early = createWindows();
    early->ensureClauseBoxes();
    // The control that has the focus, by its name: a spin box's or a date's
    // text field, or a drop-down's, stands for the control it is part of.
    auto control = [](QWidget* w) {
        while (w && w->parentWidget() && (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_")))
            w = w->parentWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    };
    auto stops = [&](TForm1& f, int tab) {
        auto* tabs = child<QTabBar>(f, "TabControl1");
        tabs->setCurrentIndex(tab);
        f.show();
        f.activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(&f)); }();
        tabs->setFocus();
        QStringList names;
        for (int n = 0; n < 80 && focused(); ++n) {
            press(Qt::Key_Tab);
            if (focused() == tabs)
                break;
            names << control(focused());
        }
        f.hide();
        return names;
    };
    const QList<QGroupBox*> boxes = {
        child<QGroupBox>(*late, "GroupBox1"), child<QGroupBox>(*late, "GroupBox2"),
        child<QGroupBox>(*late, "GroupBox3"), child<QGroupBox>(*late, "GroupBox4")};
    for (int tab : {3, 1, 2, 0}) {
        const QStringList got = stops(*late, tab);
        QCOMPARE(got, stops(*early, tab));
        // The box's own fields first, all of them before the label positions.
        const qsizetype panels = got.indexOf(QStringLiteral("Panel1"));
        QVERIFY2(panels > 0, qPrintable(got.join(u' ')));
        for (qsizetype i = 0; i < got.size(); ++i) {
            auto* w = late->findChild<QWidget*>(got[i]);
            QVERIFY2(w, qPrintable(got[i]));
            QCOMPARE(boxes[tab]->isAncestorOf(w), i < panels);
        }
        QCOMPARE(got.last(), QStringLiteral("Button3"));
    }
    for (QLabel* l : early->findChildren<QLabel*>()) {
        if (l->objectName().isEmpty())
            continue;
        auto* other = late->findChild<QLabel*>(l->objectName());
        QVERIFY2(other, qPrintable(l->objectName()));
        QCOMPARE(other->text(), l->text());
    }
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
