/*
 * Tests the settings layer: the strict text-to-number and text-to-date conversions, and
 * SettingsStore, which reads and rewrites an INI file that stays in Windows-1250 with CR LF and
 * gains a UTF-8 byte order mark only while some value needs it. Each test makes an AppDataSandbox
 * so that DataDir points into a private tree. It then writes raw bytes with writeBytes or
 * writeWindowsIni, works through one or two SettingsStore handles on the same path, and compares
 * the bytes left on disk. The locking tests rely on the store's lock file being the settings path
 * plus ".lock". The two-process test starts this same binary again and tells the child runs apart
 * by an environment variable.
 */
#include "TestSupport.h"

#include "base/AnsiText.h"
#include "base/AppError.h"
#include "base/Conversion.h"
#include "settings/FirstStart.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>

namespace {

// makeDataDir is called first so that the folder exists. The settings file itself is not created
// here, so a store opened on the returned path starts with no file.
QString iniPath(const AppDataSandbox& box) {
    box.makeDataDir();
    return DataDir::settingsFile();
}

// Every key of a settings file in file order, as "[Section] key=value".
QStringList keysOf(const QString& path) {
    // Lines before any header are listed under an empty section, as "[] key=value". For example,
    // "[App]\r\nVerze=7.41\r\n" yields the single entry "[App] Verze=7.41".
    QStringList out;
    QString section;
    // The file is split on CR LF and empty lines are dropped. A file with lone LF or CR endings
    // would come back as one long line.
    const QStringList lines =
        AnsiText::decode(readBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // The section name is taken from just after '[' up to the first ']'. Anything after the
        // ']' is ignored.
        if (line.startsWith(u'['))
            section = line.mid(1, line.indexOf(u']') - 1);
        else
            out << QStringLiteral("[%1] %2").arg(section, line);
    }
    return out;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs each slot that has a matching _data slot once per row, with the row's columns
    // fetched through QFETCH.
    void strictIntegers_data();
    void strictIntegers();
    void dates_data();
    void dates();

    void readsWindowsFile_data();
    void readsWindowsFile();
    void writeKeepsOtherLinesAndCrLf();
    void roundTripsAnyText_data();
    void roundTripsAnyText();
    void longValueIsCutOnRead();
    void lineBreakInValueStaysOneKey();
    void missingFileReadsDefaultsAndWriteCreatesIt();
    void everyReadSeesTheFileAsItIsNow_data();
    void everyReadSeesTheFileAsItIsNow();
    void refusedWritesReportThePath_data();
    void refusedWritesReportThePath();
    void garbageFilesNeverCrash_data();
    void garbageFilesNeverCrash();
    void ownerlessLockIsTakenOver_data();
    void ownerlessLockIsTakenOver();
    void twoProcessesNeverLoseAnUpdate();
    void writingWhatTheFileHoldsTakesNoLock();
    void batchWritesOnceOrNotAtAll();

    void dataFolderFoundWhateverItsCase_data();
    void dataFolderFoundWhateverItsCase();
    void firstStartWritesExactlyTheListedKeys();
    void laterStartsReseedOnlyEmptyKeys();
};

// The rows check that parsing is strict at every edge. An explicit sign is allowed, but blanks, a
// decimal comma, trailing letters and a lone sign are rejected, and the limits are exactly those
// of a 32-bit int.
void TestSettings::strictIntegers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "12" << true << 12;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("plus") << "+3" << true << 3;
    QTest::newRow("decimal comma") << "1,5" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("trailing letters") << "12a" << false << 0;
    QTest::newRow("blank inside") << " 12" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // 2147483648 does not fit in an int, so the literal is written as long long and then cast,
    // which gives INT_MIN.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483648LL);
    // This is one past INT_MAX, so it must raise an error rather than wrap around to a negative
    // number.
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("huge") << "99999999999999999999999" << false << 0;
}

void TestSettings::strictIntegers() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    if (ok) {
        QCOMPARE(strToInt(text), value);
        return;
    }
    // QFAIL is reached only if strToInt returns normally. The message must quote the text exactly
    // as it was given.
    try {
        strToInt(text);
        QFAIL("no error raised");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

// Dates are day.month.year, with or without leading zeros. An invalid QDate in the column marks a
// row that must raise an error.
void TestSettings::dates_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::newRow("stored form") << "14.8.2019" << QDate(2019, 8, 14);
    QTest::newRow("leading zeros") << "01.03.2020" << QDate(2020, 3, 1);
    // The two-digit year "20" is read as 2020.
    QTest::newRow("two-digit year") << "1.3.20" << QDate(2020, 3, 1);
    // A well-formed date that does not exist in the calendar is rejected too.
    QTest::newRow("no such day") << "31.2.2020" << QDate();
    QTest::newRow("words") << "včera" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestSettings::dates() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    if (date.isValid()) {
        QCOMPARE(strToDate(text), date);
        return;
    }
    // Only AppError is caught, so any other exception type fails the test.
    try {
        strToDate(text);
        QFAIL("no error raised");
    } catch (const AppError& e) {
        QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid date").arg(text));
    }
}

// A file as the Windows program left it: Windows-1250, CR LF, names in any case.
void TestSettings::readsWindowsFile_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");
    // Each row names a key that is looked up in the fixed file written below, together with the
    // default passed to ReadString and the value expected back.
    QTest::newRow("diacritics") << "Organizace"
                                << "Organizace2pad"
                                << ""
                                << "Obecního úřadu Žďár";
    // The file has "[STITKY]", so section names match regardless of case.
    QTest::newRow("section in capitals") << "Stitky"
                                         << "c"
                                         << "47"
                                         << "50";
    QTest::newRow("key in capitals") << "Knihy"
                                     << "cisloKniha3"
                                     << "1"
                                     << "57";
    // The file line is "last printed =  7  ", so the key and the value are both trimmed. This
    // gives "7" and not the default "12".
    QTest::newRow("blanks trimmed") << "App"
                                    << "last printed"
                                    << "12"
                                    << "7";
    // The file line "dpi=" counts as a present key with an empty value, so the default "600" is
    // not used.
    QTest::newRow("present but empty") << "Printer"
                                       << "dpi"
                                       << "600"
                                       << "";
    QTest::newRow("absent key") << "App"
                                << "prepare next"
                                << "1"
                                << "1";
    QTest::newRow("absent section") << "Zalozky"
                                    << "Vidimace"
                                    << "0"
                                    << "0";
    // The line "Nazev=a=b" is split at its first '=' only, so the value is "a=b".
    QTest::newRow("value with equals sign") << "Organizace"
                                            << "Nazev"
                                            << ""
                                            << "a=b";
    // [Font] appears twice in the file. The first section wins, so the result is "Arial" and not
    // "Times".
    QTest::newRow("first of two sections") << "Font"
                                           << "UdajeFont"
                                           << ""
                                           << "Arial";
    // A line that opens with '[' is treated as a header even when it contains '='.
    QTest::newRow("header with equals sign") << "Sekce=1"
                                             << "k"
                                             << ""
                                             << "v";
    // Blanks around a header and around a key are ignored.
    QTest::newRow("indented header and key") << "Odsazena"
                                             << "k"
                                             << ""
                                             << "w";
}

void TestSettings::readsWindowsFile() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    AppDataSandbox box;
    const QString path = iniPath(box);
    // The first line is a comment before any section. It must not stop the rest of the file from
    // being parsed.
    QVERIFY(writeWindowsIni(path, {"; kept as it is",
                                   "[App]",
                                   "last printed =  7  ",
                                   "[STITKY]",
                                   "c=50",
                                   "[Knihy]",
                                   "CISLOKNIHA3=57",
                                   "[Printer]",
                                   "dpi=",
                                   "[Organizace]",
                                   "Organizace2pad=Obecního úřadu Žďár",
                                   "Nazev=a=b",
                                   "[Font]",
                                   "UdajeFont=Arial",
                                   "[Font]",
                                   "UdajeFont=Times",
                                   "[Sekce=1]",
                                   "k=v",
                                   "  [Odsazena]  ",
                                   "  k = w"}));
    // A fresh store is made for each row, so no parse left over from an earlier row can affect the
    // result.
    SettingsStore store(path);
    QCOMPARE(store.ReadString(section, key, defaultValue), expected);
}

void TestSettings::writeKeepsOtherLinesAndCrLf() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    // The file holds a blank line, a section the program does not use and a line without '='. All
    // of them must survive the writes byte for byte.
    QVERIFY(writeWindowsIni(
        path, {"; comment", "[Knihy]", "Kniha1=A", "", "[Neznama]", "klic=hodnota", "bez rovnitka"}));
    SettingsStore store(path);
    // A new key in an existing section goes after that section's last key. The expected bytes show
    // it before the blank line that ends [Knihy].
    store.WriteString(QStringLiteral("Knihy"), QStringLiteral("CisloKniha1"), QStringLiteral("18"));
    // The section and key are matched regardless of case. The value is replaced in place, and the
    // file keeps its original spelling "Kniha1".
    store.WriteString(QStringLiteral("knihy"), QStringLiteral("kniha1"), QStringLiteral("Á"));
    // A section the file lacks is appended at the end of the file.
    store.WriteString(QStringLiteral("Nova"), QStringLiteral("x"), QStringLiteral("1"));
    // The expected bytes come from AnsiText::encode, so Á must be stored in the single-byte
    // encoding and not as UTF-8.
    const QByteArray expected = AnsiText::encode(QStringLiteral(
        "; comment\r\n[Knihy]\r\nKniha1=Á\r\nCisloKniha1=18\r\n\r\n[Neznama]\r\nklic=hodnota\r\nbez "
        "rovnitka\r\n"
        "[Nova]\r\nx=1\r\n"));
    QCOMPARE(readBytes(path), expected);
    // There is no byte order mark, because every character fits the single-byte encoding.
    QVERIFY(!expected.startsWith("\xEF\xBB\xBF"));
}

// utf8 tells whether the whole file must start with the UTF-8 byte order mark after the write.
// Czech and Polish text fits Windows-1250; Cyrillic, Vietnamese and emoji do not.
void TestSettings::roundTripsAnyText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("czech") << QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy") << false;
    QTest::newRow("polish name") << QStringLiteral("Łukasz Wałęsa") << false;
    QTest::newRow("cyrillic") << QStringLiteral("Олена Шевченко") << true;
    QTest::newRow("vietnamese") << QStringLiteral("Nguyễn Thị Hương") << true;
    QTest::newRow("emoji") << QStringLiteral("razítko 🖋") << true;
}

void TestSettings::roundTripsAnyText() {
    QFETCH(QString, value);
    QFETCH(bool, utf8);
    AppDataSandbox box;
    const QString path = iniPath(box);
    SettingsStore store(path);
    // This value is written before the one that may need UTF-8. When the file is re-encoded,
    // entries it already held must be re-encoded too, and "V Brně" must still read back correctly.
    store.WriteString(QStringLiteral("Organizace"), QStringLiteral("Kde"), QStringLiteral("V Brně"));
    store.WriteString(QStringLiteral("Overovatele"), QStringLiteral("Overovatel1"), value);
    QCOMPARE(readBytes(path).startsWith("\xEF\xBB\xBF"), utf8);
    // The second handle has read nothing yet, so it parses the file as it is on disk.
    SettingsStore other(path);
    QCOMPARE(other.ReadString(QStringLiteral("Overovatele"), QStringLiteral("Overovatel1"), QString()),
             value);
    QCOMPARE(other.ReadString(QStringLiteral("Organizace"), QStringLiteral("Kde"), QString()),
             QStringLiteral("V Brně"));
    // Back to Windows-1250 once nothing needs UTF-8.
    store.WriteString(QStringLiteral("Overovatele"), QStringLiteral("Overovatel1"),
                      QStringLiteral("Zoz Azira"));
    QVERIFY(!readBytes(path).startsWith("\xEF\xBB\xBF"));
    // A value written while the file was UTF-8 must read the same after the file drops back to the
    // single-byte encoding.
    QCOMPARE(other.ReadString(QStringLiteral("Organizace"), QStringLiteral("Kde"), QString()),
             QStringLiteral("V Brně"));
}

void TestSettings::longValueIsCutOnRead() {
    AppDataSandbox box;
    SettingsStore store(iniPath(box));
    // 3000 characters are written without complaint, but a read returns only the first 2047 of
    // them.
    const QString value(3000, u'x');
    store.WriteString(QStringLiteral("Organizace"), QStringLiteral("Nazev"), value);
    QCOMPARE(store.ReadString(QStringLiteral("Organizace"), QStringLiteral("Nazev"), QString()),
             value.left(2047));
}

void TestSettings::lineBreakInValueStaysOneKey() {
    AppDataSandbox box;
    SettingsStore store(iniPath(box));
    // A CR LF inside the value comes back as a single blank. The text after it must not turn into
    // a second key "Zalozky", which the next check confirms.
    store.WriteString(QStringLiteral("Organizace"), QStringLiteral("Nazev"),
                      QStringLiteral("Obec\r\nZalozky=0"));
    QCOMPARE(store.ReadString(QStringLiteral("Organizace"), QStringLiteral("Nazev"), QString()),
             QStringLiteral("Obec Zalozky=0"));
    QCOMPARE(
        store.ReadString(QStringLiteral("Organizace"), QStringLiteral("Zalozky"), QStringLiteral("absent")),
        QStringLiteral("absent"));
}

void TestSettings::missingFileReadsDefaultsAndWriteCreatesIt() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    SettingsStore store(path);
    // Reading a missing file returns the default and does not create the file.
    QCOMPARE(store.ReadString(QStringLiteral("App"), QStringLiteral("last printed"), QStringLiteral("12")),
             QStringLiteral("12"));
    QVERIFY(!QFile::exists(path));
    store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("7.41"));
    // The first write creates the file with just its section and key, using CR LF and no byte
    // order mark.
    QCOMPARE(readBytes(path), QByteArray("[App]\r\nVerze=7.41\r\n"));
    // A hand edit between two operations is seen by the next read.
    QVERIFY(writeWindowsIni(path, {"[App]", "Verze=1.0"}));
    QCOMPARE(store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QString()),
             QStringLiteral("1.0"));
}

// Reads may reuse what they parsed before, but never past a change of the
// file, however small or quick.
void TestSettings::everyReadSeesTheFileAsItIsNow_data() {
    // An empty edited value makes the test delete the file instead of rewriting it.
    QTest::addColumn<QByteArray>("edited"); // empty: the file is removed
    QTest::addColumn<bool>("keepTime");     // the edit keeps size and time stamp
    QTest::addColumn<QString>("expected");
    // "1.0" becomes "1.1", so the size does not change, and the test then restores the old time
    // stamp. A reuse check based only on size and time stamp would return the stale "1.0".
    QTest::newRow("one letter, same size and time stamp")
        << AnsiText::encode(QStringLiteral("[App]\r\nVerze=1.1\r\n[Knihy]\r\nKniha1=A\r\n")) << true << "1.1";
    // The [App] section is renamed to [Apx], so the read falls back to the default "-".
    QTest::newRow("section renamed, same size and time stamp")
        << AnsiText::encode(QStringLiteral("[Apx]\r\nVerze=1.0\r\n[Knihy]\r\nKniha1=A\r\n")) << true << "-";
    // The added "verze=3" comes before "Verze=1.0". Keys match regardless of case and the first
    // match wins, so the read gives "3".
    QTest::newRow("key added in front")
        << AnsiText::encode(QStringLiteral("[App]\r\nverze=3\r\nVerze=1.0\r\n")) << false << "3";
    // The new content has a byte order mark, so its bytes must be decoded as UTF-8 and not as
    // Windows-1250.
    QTest::newRow("now UTF-8") << QByteArray("\xEF\xBB\xBF[App]\r\nVerze=\xC5\x81\xC3\xB8\r\n") << false
                               << QStringLiteral("Łø");
    QTest::newRow("removed") << QByteArray() << false << "-";
}

void TestSettings::everyReadSeesTheFileAsItIsNow() {
    QFETCH(QByteArray, edited);
    QFETCH(bool, keepTime);
    QFETCH(QString, expected);
    AppDataSandbox box;
    const QString path = iniPath(box);
    // The original and the same-size rows are exactly the same length, which the QCOMPARE on size
    // checks later.
    const QByteArray original =
        AnsiText::encode(QStringLiteral("[App]\r\nVerze=1.0\r\n[Knihy]\r\nKniha1=A\r\n"));
    QVERIFY(writeBytes(path, original));
    SettingsStore store(path);
    auto verze = [&] {
        return store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("-"));
    };
    // The value is read twice so that the second read may come from what the store kept. The later
    // read then has to notice the change by itself.
    QCOMPARE(verze(), QStringLiteral("1.0"));
    QCOMPARE(verze(), QStringLiteral("1.0"));

    // The time stamp is taken before the edit so that the keepTime rows can put it back.
    const QDateTime stamp = QFileInfo(path).lastModified();
    if (edited.isEmpty()) {
        QVERIFY(QFile::remove(path));
    } else {
        QVERIFY(writeBytes(path, edited));
    }
    // Setting the modification time needs a file that is open for writing. The final QCOMPARE
    // makes sure that the file system really kept the old stamp.
    if (keepTime) {
        QCOMPARE(edited.size(), original.size());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    }
    QCOMPARE(verze(), expected);
    // Only the rows that keep "Kniha1=A" still have that key. The section and key are spelled in
    // other cases here to check that matching ignores case after a reload.
    QCOMPARE(store.ReadString(QStringLiteral("KNIHY"), QStringLiteral("kniha1"), QStringLiteral("-")),
             QString(edited.contains("Kniha1=A") ? "A" : "-"));

    // A write through another handle is seen just the same.
    SettingsStore other(path);
    // In the "removed" row this write creates the file again. In every row the first handle must
    // then read "9".
    other.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("9"));
    QCOMPARE(verze(), QStringLiteral("9"));
}

void TestSettings::refusedWritesReportThePath_data() {
    QTest::addColumn<bool>("readOnlyFile");
    QTest::newRow("read-only file") << true;
    QTest::newRow("missing directory") << false;
}

void TestSettings::refusedWritesReportThePath() {
    QFETCH(bool, readOnlyFile);
    AppDataSandbox box;
    QString path;
    // In one row every write permission is removed from an existing file. In the other row the
    // file's parent directory does not exist.
    if (readOnlyFile) {
        path = iniPath(box);
        QVERIFY(writeWindowsIni(path, {"[App]", "Verze=7.41"}));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    } else {
        path = box.root() + QStringLiteral("/missing/lorvena.ini");
    }
    // Whatever was there before, the refused write must leave the file exactly as it was.
    const QByteArray before = readBytes(path);
    SettingsStore store(path);
    try {
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("8"));
        QFAIL("no error raised");
    } catch (const AppError& e) {
        // The message uses the platform's native separators.
        QCOMPARE(e.message(), QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
    }
    QCOMPARE(readBytes(path), before);
    // Write permission is restored so that the sandbox can be removed. In the missing-directory
    // row there is no file to change.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

void TestSettings::garbageFilesNeverCrash_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("refused");
    // 64 KiB of random bytes, different on each run. This is why the row may contain NUL bytes,
    // lone CRs and stray '[' characters.
    QByteArray binary(64 * 1024, '\0');
    auto* rng = QRandomGenerator::global();
    for (char& c : binary)
        c = char(rng->bounded(256));
    QTest::newRow("binary") << binary << false;
    QTest::newRow("no equals signs") << QByteArray("just some text\nwithout keys\n[App\nVerze\n") << false;
    // With only bare CRs there are no CR LF line ends at all. The store must still be able to add
    // its key and read it back.
    QTest::newRow("bare carriage returns") << QByteArray("[App]\rVerze=1\r\r") << false;
    // This file is too large and must be refused with an error rather than parsed.
    QTest::newRow("50 MB") << QByteArray(50 * 1024 * 1024, 'a') << true;
}

void TestSettings::garbageFilesNeverCrash() {
    QFETCH(QByteArray, content);
    QFETCH(bool, refused);
    AppDataSandbox box;
    const QString path = iniPath(box);
    QVERIFY(writeBytes(path, content));
    SettingsStore store(path);
    QElapsedTimer clock;
    clock.start();
    // The same sequence runs for every row: a read, a write, then a read. For a file that is not
    // refused, the written value must read back, whatever garbage surrounds it.
    try {
        store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QString());
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("7.41"));
        QVERIFY(!refused);
        QCOMPARE(store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QString()),
                 QStringLiteral("7.41"));
    } catch (const AppError& e) {
        QVERIFY2(refused, qPrintable(e.message()));
        // The refusal message must contain one of these two phrases.
        QVERIFY(e.message().contains(QStringLiteral("není o soubor")) ||
                e.message().contains(QStringLiteral("nejde o soubor")));
        // A refused file keeps its size, so the store neither cut it short nor rewrote it.
        QCOMPARE(QFileInfo(path).size(), qint64(content.size()));
    }
    // The limit holds for both outcomes, so even the refusal of the 50 MB file has to come within
    // two seconds.
    QVERIFY(clock.elapsed() < 2000);
}

void TestSettings::ownerlessLockIsTakenOver_data() {
    QTest::addColumn<QByteArray>("lockText");
    // A program killed between making its lock file and writing into it.
    QTest::newRow("empty") << QByteArray();
    // Only part of the owner's identity was written before the program died.
    QTest::newRow("torn") << QByteArray("12");
}

// Such a lock would otherwise stop every write for the lock's stale age.
void TestSettings::ownerlessLockIsTakenOver() {
    QFETCH(QByteArray, lockText);
    AppDataSandbox box;
    const QString path = iniPath(box);
    QVERIFY(writeBytes(path, "[App]\r\nVerze=7.40\r\n"));
    // This is the same path that QLockFile uses in the next locking tests, which makes this file
    // the store's lock.
    QFile lock(path + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(lockText);
    // The lock is dated three seconds back. The write below must take it over in under two seconds
    // instead of waiting for it.
    lock.setFileTime(QDateTime::currentDateTime().addSecs(-3), QFileDevice::FileModificationTime);
    lock.close();
    QElapsedTimer clock;
    clock.start();
    // A temporary store is enough, because the write leaves nothing to keep.
    SettingsStore(path).WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("7.41"));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(readBytes(path), QByteArray("[App]\r\nVerze=7.41\r\n"));
    // A successful write deletes its lock file again.
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

// Two processes hammer the same file; every increment must survive.
void TestSettings::twoProcessesNeverLoseAnUpdate() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    const int perProcess = 40;
    // In the child runs this branch writes 1 up to 40 to the child's own key, one WriteString per
    // value, and then returns. The child's own sandbox is unused, because the path comes from the
    // parent.
    if (qEnvironmentVariableIsSet("LORVENA_HAMMER")) {
        SettingsStore store(qEnvironmentVariable("LORVENA_HAMMER"));
        const QString key = qEnvironmentVariable("LORVENA_HAMMER_KEY");
        for (int i = 1; i <= perProcess; ++i)
            store.WriteString(QStringLiteral("Hammer"), key, QString::number(i));
        return;
    }
    QList<QProcess*> procs;
    // Two children are started, each with its own key. Passing the slot name as an argument makes
    // QtTest run only this test in the child.
    for (const char* key : {"first", "second"}) {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LORVENA_HAMMER"), path);
        env.insert(QStringLiteral("LORVENA_HAMMER_KEY"), QString::fromLatin1(key));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("twoProcessesNeverLoseAnUpdate")});
        procs << p;
    }
    for (QProcess* p : procs) {
        // Each child gets up to 60 seconds to finish.
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
    }
    SettingsStore store(path);
    // Each key's last write is its own process's 40. If one process had written from content read
    // before the other's latest write, a key would end below 40 or be missing.
    QCOMPARE(store.ReadString(QStringLiteral("Hammer"), QStringLiteral("first"), QString()),
             QString::number(perProcess));
    QCOMPARE(store.ReadString(QStringLiteral("Hammer"), QStringLiteral("second"), QString()),
             QString::number(perProcess));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

// Another program holds the lock: a write of what the file says already
// is done without waiting for it; one that changes the file waits, also
// after a hand edit that kept the file's size and time stamp.
void TestSettings::writingWhatTheFileHoldsTakesNoLock() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    const QByteArray original("[App]\r\nVerze=7.41\r\n");
    QVERIFY(writeBytes(path, original));
    // The stamp is set an hour-scale minute back and before the store reads the file. Any rewrite
    // would then show up as a changed time stamp.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-60);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    SettingsStore store(path);
    QCOMPARE(store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QString()),
             QStringLiteral("7.41"));
    {
        QLockFile held(path + QStringLiteral(".lock"));
        // The lock is held by this test in place of another program. tryLock(0) fails at once if
        // it cannot take the lock.
        QVERIFY(held.tryLock(0));
        QElapsedTimer clock;
        clock.start();
        // The section and key differ only in case and the value is equal to what the file holds.
        // Nothing changes, so the call returns quickly and leaves the bytes and the time stamp
        // alone.
        store.WriteString(QStringLiteral("app"), QStringLiteral("VERZE"), QStringLiteral("7.41"));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readBytes(path), original);
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    }
    // Edited by hand since the store read it, keeping its size and time stamp.
    QVERIFY(writeBytes(path, "[App]\r\nVerze=7.40\r\n"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // The lock is free again. The file now says 7.40 while the store last read 7.41, so this write
    // must see the difference and really write to the file.
    store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("7.41"));
    QCOMPARE(readBytes(path), original);
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void TestSettings::batchWritesOnceOrNotAtAll() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    QVERIFY(writeWindowsIni(path, {"[App]", "Verze=1"}));
    SettingsStore store(path);
    SettingsStore other(path);
    {
        // While the batch lives, writes through store are collected in memory and store's own
        // reads see them. Other handles still read the file.
        SettingsStore::Batch batch(store);
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("2"));
        store.WriteString(QStringLiteral("Knihy"), QStringLiteral("Kniha1"), QStringLiteral("A"));
        // The batch's own handle sees its writes; the file does not have them yet.
        QCOMPARE(store.ReadString(QStringLiteral("knihy"), QStringLiteral("kniha1"), QString()),
                 QStringLiteral("A"));
        QCOMPARE(other.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QString()),
                 QStringLiteral("1"));
        // commit() writes all the collected values at once.
        batch.commit();
    }
    // Both values arrive in a single file that was written by commit().
    QCOMPARE(readBytes(path), QByteArray("[App]\r\nVerze=2\r\n[Knihy]\r\nKniha1=A\r\n"));
    // The exception leaves the scope before commit(), so the batch is destroyed during unwinding
    // and its write is dropped. Store itself reads "2" again afterwards.
    try {
        SettingsStore::Batch batch(store);
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("3"));
        throw AppError(QStringLiteral("stop"));
    } catch (const AppError&) {
    }
    QCOMPARE(store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QString()),
             QStringLiteral("2"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
    {
        // Only commit() writes: a failure of the write cannot be lost in a destructor.
        SettingsStore::Batch batch(store);
        // Leaving the scope without commit() drops the write in the same way as an exception does.
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("4"));
    }
    QCOMPARE(readBytes(path), QByteArray("[App]\r\nVerze=2\r\n[Knihy]\r\nKniha1=A\r\n"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".lock")));
}

void TestSettings::dataFolderFoundWhateverItsCase_data() {
    // These folders are created under the sandbox root before DataDir chooses one.
    QTest::addColumn<QStringList>("folders"); // under APPDATA before the start
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("settingsName"); // the settings file inside, if any
    QTest::newRow("none: created") << QStringList{} << "Lorvena"
                                   << "";
    QTest::newRow("Lorvena") << QStringList{"Lorvena"} << "Lorvena"
                             << "lorvena.ini";
    QTest::newRow("lorvena") << QStringList{"lorvena"} << "lorvena"
                             << "lorvena.ini";
    QTest::newRow("LORVENA") << QStringList{"LORVENA"} << "LORVENA"
                             << "lorvena.ini";
    QTest::newRow("lOrVeNa, file LORVENA.INI") << QStringList{"lOrVeNa"} << "lOrVeNa"
                                               << "LORVENA.INI";
    // When several spellings exist, the one spelled exactly "Lorvena" is chosen.
    QTest::newRow("exact spelling first") << QStringList{"lorvena", "Lorvena", "LORVENA"} << "Lorvena"
                                          << "lorvena.ini";
    // Without an exact match, the first name in code-point order is used. Capitals sort before
    // small letters, so "LORVENA" comes before "lorVena" and "lorvena". The settings file inside
    // is also found whatever the case of its name.
    QTest::newRow("else code-point order") << QStringList{"lorvena", "LORVENA", "lorVena"} << "LORVENA"
                                           << "Lorvena.ini";
    // Names that only contain the folder name do not count. "Lorvena" is created beside them.
    QTest::newRow("similar names are others") << QStringList{"Lorvena2", "lorvena.old"} << "Lorvena"
                                              << "";
}

// A data folder copied from Windows or made by hand keeps its counters: an
// existing folder is used whatever the case of its name, and none is made
// beside it.
void TestSettings::dataFolderFoundWhateverItsCase() {
#ifdef Q_OS_WIN
    // On Windows every row would name the same folder, so the expected listings could not hold.
    QSKIP("Windows ignores the case of names: every spelling is the one folder");
#endif
    QFETCH(QStringList, folders);
    QFETCH(QString, used);
    QFETCH(QString, settingsName);
    AppDataSandbox box;
    for (const QString& folder : folders)
        QVERIFY(QDir(box.root()).mkdir(folder));
    // A counter value is put into the folder that should be chosen. Reading it back later proves
    // that this file was the one found.
    if (!settingsName.isEmpty())
        QVERIFY(writeWindowsIni(box.root() + u'/' + used + u'/' + settingsName,
                                {"[Cislovani]", "Vidimace-legalizace=318"}));

    // This must pick an existing folder, or create "Lorvena" when none matches.
    DataDir::ensureExists();
    // The expected listing is the existing folders plus the chosen one if it had to be made. It is
    // sorted so that it can be compared with the listing ordered by name.
    QStringList expected = folders.isEmpty() ? QStringList{used} : folders;
    if (!expected.contains(used))
        expected << used;
    expected.sort();
    QCOMPARE(QDir(box.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
    QCOMPARE(DataDir::directory(), box.root() + u'/' + used);
    if (settingsName.isEmpty())
        return;
    // The settings path keeps the spelling of the file that was found, "LORVENA.INI" for example.
    QCOMPARE(DataDir::settingsFile(), box.root() + u'/' + used + u'/' + settingsName);
    QCOMPARE(SettingsStore(DataDir::settingsFile())
                 .ReadString(QStringLiteral("Cislovani"), QStringLiteral("Vidimace-legalizace"), QString()),
             QStringLiteral("318"));
    // The other files follow the folder.
    QCOMPARE(QFileInfo(DataDir::savedClausesFile()).absolutePath(), box.root() + u'/' + used);
}

void TestSettings::firstStartWritesExactlyTheListedKeys() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    SettingsStore store(path);
    // This runs on a file that does not exist yet. keysOf must then give exactly these keys, in
    // this order, and nothing else.
    writeFirstStartValues(store);
    const QStringList expected = {"[App] Verze=7.41",
                                  "[App] last printed=12",
                                  "[App] prepare next=1",
                                  "[App] last printed kniha=6",
                                  "[Poplatky] vidimace=30",
                                  "[Poplatky] legalizace=50",
                                  "[Printer] dpi=600",
                                  "[Overovatele] Overovatel1=Zoz Azira",
                                  "[DPJ] 2Organ1=Zastupitelstva obce Zididuzado Dazuz",
                                  "[DPJ] 7Organ1=Zastupitelstvem obce Zididuzado Dazuz",
                                  "[Stitky] a=5",
                                  "[Stitky] b=2",
                                  "[Stitky] c=47",
                                  "[Stitky] d=0",
                                  "[Stitky] z=16",
                                  "[Stitky] y=2",
                                  "[Stitky] x=78",
                                  "[Stitky] w=15",
                                  "[Stitky] ka=13",
                                  "[Stitky] kb=2",
                                  "[Stitky] kc=44",
                                  "[Stitky] kd=0",
                                  "[Stitky] kz=38",
                                  "[Stitky] ky=2",
                                  "[Font] ZakladniFont=Arial",
                                  "[Font] NadpisFont=Arial",
                                  "[Font] UdajeFont=Arial",
                                  "[Font] ZakladniVelikost=6",
                                  "[Font] NadpisVelikost=8",
                                  "[Font] UdajeVelikost=6",
                                  "[Zalozky] Vidimace=1",
                                  "[Zalozky] Legalizace=1",
                                  "[Zalozky] Zamer=1",
                                  "[Zalozky] Schvaleni=1",
                                  "[Organizace] Kde=V Dudeverodu Zered",
                                  "[Organizace] Organizace2pad=Obecního úřadu Zididuzado Dazuz",
                                  "[Cislovani] Vidimace-legalizace=1",
                                  "[Cislovani] Tvar=0",
                                  "[Cislovani] VybranaKniha-Vidimace=0",
                                  "[Cislovani] VybranaKniha-Legalizace=0"};
    QCOMPARE(keysOf(path), expected);
    // Every seeded value fits Windows-1250, so no byte order mark is written.
    QVERIFY(!readBytes(path).startsWith("\xEF\xBB\xBF"));
}

void TestSettings::laterStartsReseedOnlyEmptyKeys() {
    AppDataSandbox box;
    const QString path = iniPath(box);
    QVERIFY(writeWindowsIni(path, {"[App]", "Verze=6.0", "prepare next=0", "[Poplatky]", "vidimace=40",
                                   "legalizace=40", "[Stitky]", "c=", "[Printer]", "dpi=300"}));
    SettingsStore store(path);
    // As traced below, Verze, prepare next and legalizace are replaced even though they were set.
    // vidimace and dpi keep their values, the empty c is filled, and the missing last printed is
    // added.
    writeFirstStartValues(store);
    auto read = [&](const char* s, const char* k) {
        return store.ReadString(QString::fromLatin1(s), QString::fromLatin1(k), QStringLiteral("absent"));
    };
    QCOMPARE(read("App", "Verze"), QStringLiteral("7.41"));
    QCOMPARE(read("App", "last printed"), QStringLiteral("12"));
    QCOMPARE(read("App", "prepare next"), QStringLiteral("1"));
    QCOMPARE(read("Poplatky", "vidimace"), QStringLiteral("40"));
    QCOMPARE(read("Poplatky", "legalizace"), QStringLiteral("50"));
    QCOMPARE(read("Stitky", "c"), QStringLiteral("47"));
    QCOMPARE(read("Printer", "dpi"), QStringLiteral("300"));
}

// The tests run with a QCoreApplication and no GUI. The child processes of the two-process test
// come through this same entry point.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
