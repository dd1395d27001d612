// The journal of issued numbers: the question before a number is printed
// again, the journal window and its reprint.
#include "app/journal/JournalWindow.h"
#include "app/main/main.h"
#include "app/printer/PrintJob.h"
#include "app/widgets/Messages.h"
#include "base/AppError.h"
#include "base/DataDir.h"
#include "clauses/ParticularsJson.h"
#include "journal/Journal.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

// Opened once and kept in m_journal. If the constructor throws, m_journal stays empty and the next
// call tries again, which openJournal relies on after setting a damaged file aside.
Journal& TForm1::journal() {
    if (!m_journal) {
        DataDir::ensureExists();
        int years = 10;
        try {
            years = Key::journalYears().integer(settings());
        } catch (const AppError&) {
            // A typing error in the file keeps the rows rather than losing any.
            years = 0;
        }
        // A negative setting is clamped to zero, the same value a typing error gives. The journal
        // calls waitForJournal while it waits for its file.
        m_journal =
            std::make_unique<Journal>(DataDir::journalFile(), std::max(years, 0), settings(),
                                      [this](const QString& waiting) { return waitForJournal(waiting); });
    }
    return *m_journal;
}

// Only a damaged journal is handled here; every other JournalError goes on to the caller. A null
// return means the clerk declined to set the damaged file aside, and callers end their command.
Journal* TForm1::openJournal() {
    try {
        return &journal();
    } catch (const JournalError& e) {
        if (e.problem() != JournalError::Problem::Damaged)
            throw;
        const QString path = DataDir::journalFile();
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("Lorvena"),
            e.message() +
                QStringLiteral("\n\nPoškozený deník lze odložit: soubor se přejmenuje ve stejné "
                               "složce (doplní se k němu datum a čas), nic se nesmaže, a začne "
                               "nový deník. Čítače pořadových čísel zůstanou, jak jsou, a tisk může "
                               "pokračovat."),
            QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("DamagedJournalBox"));
        QPushButton* setAside =
            box.addButton(QStringLiteral("Odložit a začít nový deník"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
        box.setDefaultButton(setAside);
        box.exec();
        if (box.clickedButton() != setAside)
            return nullptr;
        // Journal::setAside renames the damaged file. Because m_journal is still empty after the
        // failed open, journal() now creates a new file, and the note records when and where the
        // old one went.
        const QString aside = Journal::setAside(path);
        Journal& fresh = journal();
        fresh.addNote(
            QStringLiteral("Starší deník byl %1 odložen jako %2, protože byl poškozen. Jeho záznamy "
                           "zde nejsou.")
                .arg(journalTime(QDateTime::currentDateTime()), QDir::toNativeSeparators(aside)));
        return &fresh;
    }
}

bool TForm1::waitForJournal(const QString& waiting) {
    // An empty text means the wait is over: the dialog hides, and true lets the journal go on.
    if (waiting.isEmpty()) {
        if (m_journalWait)
            m_journalWait->hide();
        return true;
    }
    // Built once. The range 0..0 shows a busy bar, and without auto reset or close a Cancel stays
    // recorded until reset.
    if (!m_journalWait) {
        m_journalWait = new QProgressDialog(this);
        m_journalWait->setObjectName(QStringLiteral("JournalWait"));
        m_journalWait->setWindowTitle(QStringLiteral("Lorvena"));
        m_journalWait->setRange(0, 0);
        m_journalWait->setCancelButtonText(QStringLiteral("Zrušit"));
        m_journalWait->setWindowModality(Qt::ApplicationModal);
        m_journalWait->setMinimumDuration(0);
        m_journalWait->setAutoReset(false);
        m_journalWait->setAutoClose(false);
    }
    // The label is set and the cancel flag cleared only when a new wait begins, so repeated calls
    // during one wait keep the clerk's Cancel.
    if (!m_journalWait->isVisible()) {
        m_journalWait->reset();
        m_journalWait->setLabelText(waiting + QStringLiteral("\nJakmile jej druhý program uvolní, akce "
                                                             "pokračuje; Zrušit ji ukončí."));
        m_journalWait->show();
    }
    // The windows stay alive while SQLite waits its own short step.
    QEventLoop pause;
    // Each call lets events run for 100 ms; a false return tells the journal to give up.
    QTimer::singleShot(100, &pause, &QEventLoop::quit);
    pause.exec();
    return !m_journalWait->wasCanceled();
}

bool TForm1::reissueSettled(ClauseBatch& batch, QList<IssuedNumber> again, BatchListener* listener) {
    // Each round asks about the numbers that would be printed again. OK accepts them. The middle
    // button moves the batch to the next free number and asks about whatever that start still
    // repeats. Cancel or closing the box returns false. An empty list returns true at once.
    while (!again.isEmpty()) {
        const int next = batch.nextFreeNumber(listener);
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Lorvena"),
                        reissueQuestion(again, m_journal.get()), QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("ConfirmBox"));
        QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        QPushButton* goOn =
            box.addButton(QStringLiteral("Pokračovat od %1").arg(next), QMessageBox::ActionRole);
        box.addButton(QStringLiteral("Zrušit"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.exec();
        if (box.clickedButton() == ok) {
            batch.acceptReissue(again);
            return true;
        }
        if (box.clickedButton() != goOn)
            return false;
        // The field shows the number the batch now begins with, as if typed.
        OrderNumbers numbers = orderNumbers();
        numbers.setNumber(batch.kind(), next);
        setOrderNumbers(numbers);
        batch.setNumbers(numbers);
        again = batch.reissues(listener);
    }
    return true;
}

QList<int> TForm1::markedPositions() const {
    // Positions come back in ascending order from 1 to 12, which pairs them with journal rows in
    // reprintEntries.
    QList<int> marked;
    for (int n = 1; n <= 12; ++n)
        if (isMarked(n))
            marked << n;
    return marked;
}

void TForm1::Denik1Click() {
    guarded(this, [this] {
        // An unreadable journal is reported before the window opens.
        if (!openJournal())
            return;
        // The window is built once. It is moved beside the main window only when it fits on the
        // screen there; otherwise it keeps its own position.
        if (!Form6) {
            Form6 = new TForm6(
                this, [this]() -> Journal& { return journal(); },
                [this](const QList<JournalEntry>& entries) { return reprintEntries(entries); },
                [this] { return journalRemarks(journal(), settings()); });
            // Beside the main window, where it leaves the label positions in view.
            const QRect screen = this->screen()->availableGeometry();
            const QPoint beside(frameGeometry().right() + 8, frameGeometry().top());
            if (screen.contains(QRect(beside, Form6->frameGeometry().size())))
                Form6->move(beside);
        }
        Form6->show();
        Form6->raise();
        Form6->activateWindow();
    });
}

bool TForm1::reprintEntries(const QList<JournalEntry>& listed) {
    // The rows as the journal holds them now, with the particulars to draw from.
    QList<JournalEntry> entries;
    // Each listed row is read again by id. A row gone from the journal stops the reprint with an
    // error.
    for (const JournalEntry& l : listed) {
        std::optional<JournalEntry> whole = journal().entry(l.id);
        if (!whole)
            throw AppError(QStringLiteral("Záznam %1 v deníku již není.").arg(l.designation));
        entries << *whole;
    }
    QWidget* asking = Form6 ? static_cast<QWidget*>(Form6) : this;
    const QList<int> marked = markedPositions();
    // The i-th entry prints on the i-th marked position, so the counts must match. For example,
    // entries A and B with labels 3 and 7 marked put A on 3 and B on 7.
    if (marked.size() != entries.size()) {
        showInfo(asking, QStringLiteral("Označte v hlavním okně tolik štítků, kolik záznamů tisknete znovu "
                                        "(vybráno záznamů: %1, označeno štítků: %2).")
                             .arg(entries.size())
                             .arg(marked.size()));
        return false;
    }
    QList<ReprintedClause> clauses;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const JournalEntry& e = entries[i];
        // A row that never printed cannot be reprinted. The return comes before any drawing, so
        // nothing is printed.
        if (e.state == JournalEntry::State::NotPrinted) {
            showInfo(asking, QStringLiteral("Doložka %1 se nevytiskla a její číslo se vrátilo do řady; "
                                            "znovu ji vytisknout nelze.")
                                 .arg(e.designation));
            return false;
        }
        const std::optional<ClauseParticulars> particulars = particularsFromJson(e.kind, e.particulars);
        if (!particulars)
            throw AppError(QStringLiteral("Záznam %1 v deníku nelze přečíst.").arg(e.designation));
        clauses << ReprintedClause{marked[i], *particulars, e.designation};
    }

    const SheetGeometry geometry = SheetGeometry::read(settings());
    const int dpi = Key::dpi().integer(settings());
    PrinterSheetJob job(printer(), dpi);
    // The sheet is drawn before any row is added, so an exception while drawing leaves the journal
    // unchanged.
    drawAgain(job, geometry, clauses);

    QList<JournalEntry> rows;
    const QDateTime now = QDateTime::currentDateTime();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        JournalEntry row = entries[i];
        // Each reprint is a new row (id 0) pointing at the first original. Reprinting row 9,
        // itself a reprint of row 5, records reprintOf 5; reprinting row 5 also records 5.
        row.id = 0;
        row.time = now;
        row.position = marked[i];
        row.state = JournalEntry::State::Reprinted;
        row.reprintOf = entries[i].reprintOf ? entries[i].reprintOf : entries[i].id;
        rows << row;
    }
    journal().add(rows);
    // The labels are used: the next sheet position follows them, as after a print.
    Key::lastPrinted().write(settings(), marked.last());
    Button4Click();
    if (Key::prepareNext().flag(settings()))
        setNextPrinted();
    return true;
}
