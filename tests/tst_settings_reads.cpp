#include "TestSupport.h"

#include "base/AnsiText.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace {

const QByteArray kOriginal =
    AnsiText::encode(QStringLiteral("[App]\r\nVerze=1.0\r\n[Knihy]\r\nKniha1=A\r\n"));

void setTime(const QString& path, const QDateTime& when) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

QString verze(const SettingsStore& store) {
    return store.ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("-"));
}

} // namespace

class TestSettingsReads : public QObject {
    Q_OBJECT
    QTemporaryDir m_old;
    int m_oldUsed = 0;
    static constexpr int kOldFiles = 8;

    // A settings file nobody has touched for a while (made at the start, for
    // its change time cannot be set back).
    QString oldFile() {
        [&] { QVERIFY(m_oldUsed < kOldFiles); }();
        return m_old.filePath(QStringLiteral("old%1.ini").arg(m_oldUsed++));
    }

private Q_SLOTS:
    void initTestCase();
    void unchangedFileIsReadAndParsedOnce();
    void editIsSeenByTheNextRead_data();
    void editIsSeenByTheNextRead();
    void ownWriteIsSeenByEveryHandle();
    void writeOfTheValueItHolds_data();
    void writeOfTheValueItHolds();
};

void TestSettingsReads::initTestCase() {
    QVERIFY(m_old.isValid());
    for (int i = 0; i < kOldFiles; ++i) {
        const QString path = m_old.filePath(QStringLiteral("old%1.ini").arg(i));
        QVERIFY(writeBytes(path, kOriginal));
        setTime(path, QDateTime::currentDateTime().addSecs(-3600));
    }
    QThread::msleep(2500);
}

// Every handle of the process shares one parse of a file that has not
// changed, and none of them reads it again.
void TestSettingsReads::unchangedFileIsReadAndParsedOnce() {
    const QString path = oldFile();
    const qint64 reads = SettingsStore::fileReads();
    const qint64 parses = SettingsStore::parses();
    SettingsStore first(path);
    QCOMPARE(verze(first), QStringLiteral("1.0"));
    for (int i = 0; i < 50; ++i) {
        SettingsStore other(path);
        QCOMPARE(verze(other), QStringLiteral("1.0"));
        QCOMPARE(other.ReadString(QStringLiteral("knihy"), QStringLiteral("KNIHA1"), {}),
                 QStringLiteral("A"));
        QCOMPARE(verze(first), QStringLiteral("1.0"));
    }
    QCOMPARE(SettingsStore::fileReads() - reads, 1);
    QCOMPARE(SettingsStore::parses() - parses, 1);
}

// A hand edit, however small, is seen by the next read: by its size, its
// times or its identity, and right after a change (when a second change
// within the file system's time stamp granularity could keep all of them) by
// its bytes.
void TestSettingsReads::editIsSeenByTheNextRead_data() {
    QTest::addColumn<bool>("settled");  // the file was an hour old when first read
    QTest::addColumn<QString>("how");   // in place, replaced, removed
    QTest::addColumn<bool>("keepTime"); // the edit keeps the modification time
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<QString>("expected");
    const QByteArray sameSize =
        AnsiText::encode(QStringLiteral("[App]\r\nVerze=1.1\r\n[Knihy]\r\nKniha1=A\r\n"));
    const QByteArray longer = AnsiText::encode(QStringLiteral("[App]\r\nVerze=1.10\r\n"));
    QCOMPARE(sameSize.size(), kOriginal.size());
    for (const bool settled : {true, false}) {
        const char* age = settled ? "old file" : "new file";
        QTest::addRow("%s, in place, same size and time", age)
            << settled << "in place" << true << sameSize << "1.1";
        QTest::addRow("%s, in place, same size", age) << settled << "in place" << false << sameSize << "1.1";
        QTest::addRow("%s, in place, longer, same time", age)
            << settled << "in place" << true << longer << "1.10";
        QTest::addRow("%s, replaced, same size and time", age)
            << settled << "replaced" << true << sameSize << "1.1";
        QTest::addRow("%s, removed", age) << settled << "removed" << false << QByteArray() << "-";
    }
}

void TestSettingsReads::editIsSeenByTheNextRead() {
    QFETCH(bool, settled);
    QFETCH(QString, how);
    QFETCH(bool, keepTime);
    QFETCH(QByteArray, edited);
    QFETCH(QString, expected);
    AppDataSandbox box;
    box.makeDataDir();
    QString path = DataDir::settingsFile();
    if (settled)
        path = oldFile();
    else
        QVERIFY(writeBytes(path, kOriginal));
    SettingsStore store(path);
    QCOMPARE(verze(store), QStringLiteral("1.0"));
    QCOMPARE(verze(store), QStringLiteral("1.0"));

    const QDateTime stamp = QFileInfo(path).lastModified();
    if (how == u"in place") {
        QVERIFY(writeBytes(path, edited));
    } else if (how == u"replaced") {
        const QString beside = path + QStringLiteral(".new");
        QVERIFY(writeBytes(beside, edited));
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(beside, path));
    } else {
        QVERIFY(QFile::remove(path));
    }
    if (keepTime) {
        setTime(path, stamp);
        QCOMPARE(QFileInfo(path).lastModified(), stamp);
    }
    QCOMPARE(verze(store), expected);
    QCOMPARE(
        SettingsStore(path).ReadString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("-")),
        expected);
}

// A write replaces the file; every handle, the writer's included, reads the
// new value at once, and a read of the unchanged file after that reuses it.
void TestSettingsReads::ownWriteIsSeenByEveryHandle() {
    const QString path = oldFile();
    SettingsStore writer(path);
    SettingsStore reader(path);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(verze(reader), i == 0 ? QStringLiteral("1.0") : QString::number(i - 1));
        writer.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QString::number(i));
        QCOMPARE(verze(writer), QString::number(i));
        QCOMPARE(verze(reader), QString::number(i));
    }
    {
        SettingsStore::Batch batch(writer);
        writer.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), QStringLiteral("b"));
        QCOMPARE(verze(writer), QStringLiteral("b"));
        QCOMPARE(verze(reader), QStringLiteral("4"));
        batch.commit();
    }
    QCOMPARE(verze(reader), QStringLiteral("b"));
    QCOMPARE(verze(writer), QStringLiteral("b"));
}

// Writing the value a key holds leaves the file alone only where a write
// would not change a byte; otherwise the line and the line ends come out as
// every write leaves them.
void TestSettingsReads::writeOfTheValueItHolds_data() {
    QTest::addColumn<bool>("batch");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected"); // empty: the file is left as it was
    const QByteArray crlf("[App]\r\nVerze=1.0\r\n[Knihy]\r\nKniha1=A\r\n");
    for (const bool batch : {false, true}) {
        const char* how = batch ? "batch" : "single write";
        QTest::addRow("%s, as it stands", how) << batch << crlf << "1.0" << QByteArray();
        QTest::addRow("%s, other letter case of the key", how)
            << batch << QByteArray("[APP]\r\nverze=1.0\r\n") << "1.0" << QByteArray();
        QTest::addRow("%s, LF line ends", how)
            << batch << QByteArray("[App]\nVerze=1.0\n") << "1.0" << QByteArray("[App]\r\nVerze=1.0\r\n");
        QTest::addRow("%s, no line end at the end", how)
            << batch << QByteArray("[App]\r\nVerze=1.0") << "1.0" << QByteArray("[App]\r\nVerze=1.0\r\n");
        QTest::addRow("%s, blanks around the equals sign", how)
            << batch << QByteArray("[App]\r\nVerze = 1.0\r\n") << "1.0"
            << QByteArray("[App]\r\nVerze=1.0\r\n");
        QTest::addRow("%s, a line break in the value", how)
            << batch << crlf << "1.0\n"
            << QByteArray("[App]\r\nVerze=1.0 \r\n[Knihy]\r\nKniha1=A\r\n");
        QTest::addRow("%s, same value in a later section of the name", how)
            << batch << QByteArray("[App]\r\nJine=1\r\n[App]\r\nVerze=1.0\r\n") << "1.0"
            << QByteArray("[App]\r\nJine=1\r\nVerze=1.0\r\n[App]\r\nVerze=1.0\r\n");
    }
}

void TestSettingsReads::writeOfTheValueItHolds() {
    QFETCH(bool, batch);
    QFETCH(QByteArray, file);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    AppDataSandbox box;
    box.makeDataDir();
    const QString path = DataDir::settingsFile();
    QVERIFY(writeBytes(path, file));
    // A file left alone keeps its time; a replaced one is a new file.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    setTime(path, stamp);
    SettingsStore store(path);
    verze(store);
    if (batch) {
        SettingsStore::Batch b(store);
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), value);
        QCOMPARE(verze(store), value.trimmed());
        b.commit();
    } else {
        store.WriteString(QStringLiteral("App"), QStringLiteral("Verze"), value);
    }
    QCOMPARE(readBytes(path), expected.isEmpty() ? file : expected);
    QCOMPARE(QFileInfo(path).lastModified() == stamp, expected.isEmpty());
    QCOMPARE(verze(store), value.trimmed());
}

QTEST_GUILESS_MAIN(TestSettingsReads)
#include "tst_settings_reads.moc"
