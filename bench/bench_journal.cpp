// What the journal of issued numbers costs.
//   bench_journal
// A twelve-label print batch of copy verifications, printed to a PDF file,
// with and without its journal rows; then a journal of 1 000 000 rows with
// particulars as the program writes them: opening it as the program does on
// its first print after start, the window's first page, a filter that finds
// nothing and one that finds one row.
#include "JournalSupport.h"

#include "app/printer/PrintJob.h"
#include "clauses/ParticularsJson.h"
#include "journal/JournalRecorder.h"
#include "settings/SettingsCatalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QPrinter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

void row(const QString& what, const QString& now, const QString& reference, double ratio) {
    std::printf("| %s | %s | %s | %s |\n", qPrintable(what), qPrintable(now), qPrintable(reference),
                ratio > 0 ? qPrintable(QStringLiteral("%1 ×").arg(ratio, 0, 'f', 2)) : "–");
    std::fflush(stdout);
}

QString ms(double v) {
    return QStringLiteral("%1 ms").arg(v, 0, 'f', v < 10 ? 2 : 1);
}

// The particulars of a copy verification as the program gathers them, with
// the office's names a first start writes.
CopyVerificationParticulars particulars() {
    CopyVerificationParticulars p = copyParticulars();
    p.officeGenitive = QStringLiteral("Obecního úřadu Zididuzado Dazuz");
    p.place = QStringLiteral("V Dudeverodu Zered");
    p.completeness = 0;
    p.form = 0;
    p.sourceState = 0;
    p.securityFeature = 0;
    return p;
}

double printBatch(SettingsStore& s, QPrinter& printer, Journal* journal) {
    const int next = Key::bookCounter(1).integer(s);
    PrinterSheetJob job(printer, 600);
    std::optional<JournalRecorder> recorder;
    if (journal)
        recorder.emplace(*journal);
    QElapsedTimer t;
    t.start();
    ClauseBatch(s, ClauseKind::CopyVerification, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                journalFields(next, 40))
        .run(job, particulars(), ClauseBatch::Mode::Print, recorder ? &*recorder : nullptr);
    return msSince(t);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("APPDATA", QFile::encodeName(dir.path()));
    writeJournalOffice();
    SettingsStore s(DataDir::settingsFile());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("batch.pdf")));

    constexpr int kRuns = 15;
    std::vector<double> bare, journaled;
    {
        Journal journal(DataDir::journalFile(), 10, s);
        for (int i = 0; i < kRuns; ++i) {
            bare.push_back(printBatch(s, printer, nullptr));
            journaled.push_back(printBatch(s, printer, &journal));
        }
    }
    std::printf("| What | Lorvena | Reference | Ratio |\n|---|---|---|---|\n");
    row(QStringLiteral("12-label batch to a PDF file with its journal rows (median of %1)").arg(kRuns),
        ms(median(journaled)), QStringLiteral("without the journal, ") + ms(median(bare)),
        median(journaled) / median(bare));

    // A million rows, more than ten years of the busiest office.
    constexpr int kRows = 1000000;
    const QJsonObject shape = particularsToJson(particulars());
    const qsizetype shapeSize = QJsonDocument(shape).toJson(QJsonDocument::Compact).size();
    for (int from = 0; from < kRows; from += 50000) {
        Journal journal(DataDir::journalFile(), 10, s);
        QList<JournalEntry> rows;
        const QDateTime start = QDateTime::currentDateTime().addYears(-9);
        for (int n = from; n < from + 50000; ++n) {
            JournalEntry e;
            e.time = start.addSecs(qint64(n) * 280);
            e.designation = QStringLiteral("A/%1/2026").arg(n + 1000);
            e.book = QStringLiteral("1");
            e.number = n + 1000;
            e.year = 2026;
            e.position = 1 + n % 12;
            e.officer = QStringLiteral("Zoz Azira");
            e.counter = QStringLiteral("knihy/ciscokniha1");
            e.state = JournalEntry::State::Printed;
            e.particulars = shape;
            rows << e;
        }
        journal.add(rows);
    }
    std::vector<double> opening, page, filtered, nothing;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        Journal journal(DataDir::journalFile(), 10, s);
        opening.push_back(msSince(t));
        t.restart();
        const qsizetype first = journal.entries(QString(), 0, 500).size();
        page.push_back(msSince(t));
        t.restart();
        const qsizetype found = journal.entries(QStringLiteral("a/999999/"), 0, 500).size();
        filtered.push_back(msSince(t));
        t.restart();
        const qsizetype none = journal.entries(QStringLiteral("nikde-nic"), 0, 500).size();
        nothing.push_back(msSince(t));
        if (first != 500 || found != 1 || none != 0)
            return 1;
    }
    const QString rows = QStringLiteral("1 000 000 rows (particulars of %1 characters)").arg(shapeSize);
    row(QStringLiteral("journal of %1 opened").arg(rows), ms(median(opening)), QStringLiteral("–"), 0);
    row(QStringLiteral("journal window's first page of 500 rows of %1").arg(rows), ms(median(page)),
        QStringLiteral("–"), 0);
    row(QStringLiteral("journal filter with no match, %1").arg(rows), ms(median(nothing)),
        QStringLiteral("–"), 0);
    row(QStringLiteral("journal filter finding one row, %1").arg(rows), ms(median(filtered)),
        QStringLiteral("–"), 0);
    QElapsedTimer t;
    t.start();
    {
        Journal journal(DataDir::journalFile(), 10, s);
        printBatch(s, printer, &journal);
    }
    row(QStringLiteral("first 12-label batch to PDF after start, opening the journal of %1").arg(rows),
        ms(msSince(t)), QStringLiteral("–"), 0);
    return 0;
}
