/*
 * Turns one print batch into journal rows and follows those rows to the end of the job.
 * earlierIssue and nextUnissued answer the batch's questions from the journal, which knows each
 * counter by its "section/key" name. issuing() adds one row per issued number and keeps the rows,
 * with their ids, in m_entries. notStored, printed and rolledBack then act on those ids, with
 * reprint rows kept apart from first prints.
 */
#include "journal/JournalRecorder.h"

#include "clauses/ParticularsJson.h"
#include "settings/SettingsCatalogue.h"

#include <QDateTime>

// Maps the journal's three kinds of knowledge one to one onto EarlierIssue's, and sets a row to
// point at only when the journal returned an entry.
EarlierIssue JournalRecorder::earlierIssue(const IssuedNumber& number) {
    const Journal::Earlier earlier =
        m_journal.earlierIssue(journalCounterName(number.counter), number.number, number.year);
    EarlierIssue result;
    switch (earlier.knowledge) {
    case Journal::Knowledge::Issued:
        result.known = EarlierIssue::Known::Issued;
        break;
    case Journal::Knowledge::NotIssued:
        result.known = EarlierIssue::Known::NotIssued;
        break;
    case Journal::Knowledge::Unknown:
        result.known = EarlierIssue::Known::Unknown;
        break;
    }
    if (earlier.entry)
        // A reprint points at the first print, as one printed from the journal window does.
        result.row = earlier.entry->reprintOf ? earlier.entry->reprintOf : earlier.entry->id;
    result.newYear = earlier.newYear;
    return result;
}

int JournalRecorder::nextUnissued(const IssuedNumber& number, int from) {
    return m_journal.nextUnissued(journalCounterName(number.counter), number.year, from);
}

void JournalRecorder::issuing(const BatchSummary& summary) {
    // An empty batch writes nothing and leaves m_entries holding whatever an earlier batch left
    // there.
    if (summary.issued.isEmpty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    QJsonObject json;
    QString officer, applicant, document;
    // Particulars of any other kind leave json, officer, applicant and document empty; only a
    // legalization fills applicant and document.
    if (const auto* c = std::get_if<CopyVerificationParticulars>(&summary.drawn)) {
        json = particularsToJson(*c);
        officer = c->officer;
    } else if (const auto* l = std::get_if<LegalizationParticulars>(&summary.drawn)) {
        json = particularsToJson(*l);
        officer = l->officer;
        applicant = l->applicant;
        document = l->documentNumber;
    }
    // Every row gets the last number's nextNumber as the counter's value after the batch. For
    // example, numbers 5, 6 and 7 with nextNumber 8 all store 8, while counterBefore differs from
    // number to number.
    const int after = summary.issued.last().nextNumber;
    QList<JournalEntry> rows;
    for (qsizetype i = 0; i < summary.issued.size(); ++i) {
        const IssuedNumber& n = summary.issued[i];
        JournalEntry e;
        e.time = now;
        e.kind = n.kind;
        e.designation = n.designation;
        e.book = n.book;
        e.bookText = n.bookText;
        e.number = n.number;
        e.year = n.year;
        // value(i) gives 0 where positions is shorter than issued.
        e.position = summary.positions.value(i);
        e.officer = officer;
        e.applicant = applicant;
        e.documentNumber = document;
        e.particulars = json;
        e.counter = journalCounterName(n.counter);
        e.counterBefore = n.counterBefore;
        e.counterAfter = after;
        // A number printed again never looks like its first print.
        e.state = n.again ? JournalEntry::State::Reprinting : JournalEntry::State::Printing;
        e.reprintOf = n.again ? n.earlierRow : 0;
        rows << e;
    }
    // add() sets each row's id, so the copy made afterwards holds the ids that ids() returns; if
    // add() throws, m_entries keeps its earlier rows.
    m_journal.add(rows);
    m_entries = rows;
}

QList<qint64> JournalRecorder::ids(bool again) const {
    QList<qint64> ids;
    for (const JournalEntry& e : m_entries)
        if ((e.state == JournalEntry::State::Reprinting) == again)
            ids << e.id;
    return ids;
}

void JournalRecorder::notStored(const BatchSummary&) {
    try {
        m_journal.removePrinting(ids(false) + ids(true));
    } catch (const std::exception&) {
        // Left for the next opening of the journal, which removes them too.
    }
    // Once cleared, ids() returns empty lists, so later state changes touch no rows.
    m_entries.clear();
}

void JournalRecorder::printed(const BatchSummary&) {
    m_journal.setState(ids(false), JournalEntry::State::Printed);
    m_journal.setState(ids(true), JournalEntry::State::Reprinted);
}

void JournalRecorder::rolledBack(const BatchSummary&) {
    m_journal.setState(ids(false), JournalEntry::State::NotPrinted);
    // A number printed again gave nothing back: its row only said it was printing.
    m_journal.removePrinting(ids(true));
}
