#include "clauses/ClauseBatch.h"

#include "base/DataDir.h"
#include "printing/Pen.h"
#include "printing/SheetJob.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

namespace {

ClauseKind otherKind(ClauseKind kind) {
    return kind == ClauseKind::Legalization ? ClauseKind::CopyVerification : ClauseKind::Legalization;
}

ClauseKind kindOf(const ClauseParticulars& particulars) {
    constexpr ClauseKind kinds[] = {ClauseKind::CopyVerification, ClauseKind::Legalization,
                                    ClauseKind::Intention, ClauseKind::Approval};
    return kinds[particulars.index()];
}

// What the counter holds now; the first number when the key is absent, and
// nothing to compare with when it is not a number.
std::optional<int> storedCounter(const SettingsStore& settings, const Setting& counter) {
    try {
        return counter.integer(settings);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void drawClause(Pen& pen, const ClauseParticulars& particulars, const QString& designation,
                const MunicipalHeader& header) {
    if (const auto* p = std::get_if<CopyVerificationParticulars>(&particulars))
        drawCopyVerification(pen, *p, designation);
    else if (const auto* p = std::get_if<LegalizationParticulars>(&particulars))
        drawLegalization(pen, *p, designation);
    else if (const auto* p = std::get_if<IntentionParticulars>(&particulars))
        drawIntention(pen, header, *p);
    else if (const auto* p = std::get_if<ApprovalParticulars>(&particulars))
        drawApproval(pen, header, *p);
}

} // namespace

void drawAgain(SheetJob& job, const SheetGeometry& geometry, const QList<ReprintedClause>& clauses) {
    if (clauses.isEmpty())
        return;
    for (const ReprintedClause& clause : clauses)
        if (!isNumbered(kindOf(clause.particulars)))
            throw std::invalid_argument("only numbered clauses are printed again");
    DrawingSurface& surface = job.start();
    for (const ReprintedClause& clause : clauses) {
        const QPoint origin = geometry.textOrigin(clause.position);
        Pen pen(surface, origin.x(), origin.y());
        drawClause(pen, clause.particulars, clause.designation, MunicipalHeader());
    }
    job.finish();
}

QList<IssuedNumber> ClauseBatch::issueAll(OrderNumbers& numbers, BatchListener* listener,
                                          QList<IssuedNumber>& again) const {
    QList<IssuedNumber> all;
    for (qsizetype i = 0; i < m_marked.size(); ++i)
        all << issueNumber(m_settings, m_kind, numbers);
    if (all.isEmpty())
        return all;
    // One kind, one rule: every number of the batch comes from the same counter.
    const std::optional<int> before = storedCounter(m_settings, all.first().counter);
    bool newYear = true;
    for (IssuedNumber& issued : all) {
        issued.counterBefore = before.value_or(0);
        const EarlierIssue earlier = listener ? listener->earlierIssue(issued) : EarlierIssue();
        // The record decides where it knows; where it does not, the counter does.
        issued.again = earlier.known == EarlierIssue::Known::Issued ||
                       (earlier.known == EarlierIssue::Known::Unknown && before && issued.number < *before);
        issued.earlierRow = earlier.row;
        newYear = newYear && earlier.newYear;
        if (issued.again && !m_acceptedReissue.contains(issued.designation))
            again << issued;
    }
    const int next = continueAfter(all.last(), before, newYear, numbers, listener);
    for (IssuedNumber& issued : all)
        issued.nextNumber = next;
    return all;
}

// The counter goes on past the batch, never back below where it stood
// (except for a new year's numbers, which begin again), and past every
// number the record holds as issued. Sets the fields; returns the counter's
// next number.
int ClauseBatch::continueAfter(const IssuedNumber& last, std::optional<int> before, bool newYear,
                               OrderNumbers& numbers, BatchListener* listener) const {
    int next = last.nextNumber;
    if (before && !newYear)
        next = std::max(next, *before);
    if (listener)
        next = listener->nextUnissued(last, next);
    numbers.setNumber(m_kind, next);
    next = numbers.number(m_kind);
    // One sequence for both kinds when they keep the same book (or none).
    if (last.book == DesignationRule::read(m_settings, otherKind(m_kind)).book)
        numbers.setNumber(otherKind(m_kind), next);
    return next;
}

QList<IssuedNumber> ClauseBatch::reissues(BatchListener* listener) const {
    QList<IssuedNumber> again;
    if (isNumbered(m_kind)) {
        OrderNumbers numbers = m_numbers;
        issueAll(numbers, listener, again);
    }
    return again;
}

void ClauseBatch::acceptReissue(const QList<IssuedNumber>& numbers) {
    for (const IssuedNumber& n : numbers)
        m_acceptedReissue << n.designation;
}

int ClauseBatch::nextFreeNumber(BatchListener* listener) const {
    if (!isNumbered(m_kind))
        return m_numbers.number(m_kind);
    OrderNumbers numbers = m_numbers;
    const IssuedNumber first = issueNumber(m_settings, m_kind, numbers);
    const int from = std::max(first.number, storedCounter(m_settings, first.counter).value_or(1));
    numbers.setNumber(m_kind, listener ? listener->nextUnissued(first, from) : from);
    return numbers.number(m_kind);
}

// One value the batch wrote, with what the file held before (nothing when
// the key was absent: no key is ever deleted, so such a key keeps the new value).
struct ClauseBatch::Change {
    Setting key;
    std::optional<QString> before;
    std::optional<QString> written;
};

ClauseBatch::ClauseBatch(SettingsStore& settings, ClauseKind kind, QList<int> marked, OrderNumbers numbers)
    : m_settings(settings), m_kind(kind), m_marked(std::move(marked)), m_numbers(numbers),
      m_geometry(SheetGeometry::read(settings)), m_fonts(ClauseFonts::read(settings)),
      m_dpi(Key::dpi().integer(settings)) {
    std::sort(m_marked.begin(), m_marked.end());
    m_marked.erase(std::unique(m_marked.begin(), m_marked.end()), m_marked.end());
}

// Everything read from the settings is read before anything is written:
// the municipal header and logo, the office, the place and the faces.
ClauseParticulars ClauseBatch::withSettings(const ClauseParticulars& gathered, BatchSummary& summary) {
    ClauseParticulars particulars = gathered;
    if (m_kind == ClauseKind::Intention || m_kind == ClauseKind::Approval) {
        m_header = readMunicipalHeader(m_settings, m_fonts);
        const QString logoPath = DataDir::logoFile();
        if (QFileInfo::exists(logoPath)) {
            m_header.logo = QImage(logoPath);
            summary.logoUnreadable = m_header.logo.isNull();
        }
    }
    m_office = Key::officeGenitive().text(m_settings);
    m_place = Key::place().text(m_settings);
    if (auto* p = std::get_if<CopyVerificationParticulars>(&particulars)) {
        p->officeGenitive = m_office;
        p->place = m_place;
        p->headingFace = m_fonts.headingFace;
        p->basicFace = m_fonts.basicFace;
    } else if (auto* p = std::get_if<LegalizationParticulars>(&particulars)) {
        p->officeGenitive = m_office;
        p->place = m_place;
        p->headingFace = m_fonts.headingFace;
        p->basicFace = m_fonts.basicFace;
        p->dataFace = m_fonts.dataFace;
    }
    return particulars;
}

// Issues every number and stores it before the job opens, so the order
// numbers on paper are always ones the counters already hold. All of it
// reaches the file in one replace: a failure while storing leaves the file
// as it was. Returns what was written, for a rollback.
QList<ClauseBatch::Change> ClauseBatch::store(BatchSummary& summary, const ClauseParticulars& particulars,
                                              BatchListener* listener) {
    QList<Change> changes;
    SettingsStore::Batch transaction(m_settings);
    auto change = [&](const Setting& key, const QString& value) {
        changes << Change{key, key.stored(m_settings), value};
        key.write(m_settings, value);
    };
    change(Key::lastPrinted(), QString::number(m_marked.last()));
    if (isNumbered(m_kind)) {
        // Checked again under the lock: a second copy of the program that
        // printed meanwhile has moved the counter, and its numbers are caught here.
        QList<IssuedNumber> again;
        summary.issued = issueAll(summary.numbers, listener, again);
        if (!again.isEmpty())
            throw ReissueNeeded(again);
        const IssuedNumber& last = summary.issued.last();
        // A batch that only prints numbers again may leave the counter where it is.
        if (last.counter.stored(m_settings) != QString::number(last.nextNumber))
            change(last.counter, QString::number(last.nextNumber));
    } else if (const auto* approval = std::get_if<ApprovalParticulars>(&particulars)) {
        const Setting* keys[] = {&Key::approvalNumber(), &Key::approvalDate()};
        QList<std::optional<QString>> before;
        for (const Setting* key : keys)
            before << key->stored(m_settings);
        rememberApproval(m_settings, *approval);
        for (int i = 0; i < 2; ++i)
            changes << Change{*keys[i], before[i], keys[i]->stored(m_settings)};
    }
    if (listener)
        listener->issuing(summary);
    try {
        transaction.commit();
    } catch (...) {
        if (listener)
            listener->notStored(summary);
        throw;
    }
    return changes;
}

// Gives back what the batch wrote, so that the screen, the counters and the
// printer agree: nothing was printed. Under the lock, a value goes back only
// while it is still the one this batch wrote: another copy of the program
// that printed meanwhile keeps its numbers.
void ClauseBatch::rollBack(const QList<Change>& changes) {
    SettingsStore::Batch transaction(m_settings);
    for (auto it = changes.crbegin(); it != changes.crend(); ++it)
        if (it->before && it->key.stored(m_settings) == it->written && it->written != it->before)
            it->key.write(m_settings, *it->before);
    transaction.commit();
}

// What every batch reports, whatever becomes of it.
BatchSummary ClauseBatch::started() const {
    BatchSummary summary;
    summary.kind = m_kind;
    summary.positions = m_marked;
    summary.numbers = m_numbers;
    return summary;
}

BatchSummary ClauseBatch::run(SheetJob& job, const ClauseParticulars& gathered, Mode mode,
                              BatchListener* listener) {
    if (kindOf(gathered) != m_kind)
        throw std::invalid_argument("particulars of another clause kind");
    BatchSummary summary = started();
    if (m_marked.isEmpty())
        return summary;
    const ClauseParticulars particulars = withSettings(gathered, summary);
    summary.drawn = particulars;

    if (mode == Mode::Preview) {
        QList<IssuedNumber> notAsked; // a preview prints nothing, so it asks nothing
        if (isNumbered(m_kind))
            summary.issued = issueAll(summary.numbers, nullptr, notAsked);
        draw(job, particulars, summary, listener);
        return summary;
    }

    return issueAndPrint(job, particulars, std::move(summary), listener, nullptr);
}

BatchSummary ClauseBatch::print(SheetJob& job, const DrawnSheet& sheet, BatchListener* listener) {
    if (sheet.summary.kind != m_kind || sheet.summary.positions != m_marked)
        throw std::invalid_argument("a sheet of another batch");
    BatchSummary summary = started();
    if (m_marked.isEmpty())
        return summary;
    // The particulars as the sheet shows them: what the clerk was asked about is what prints.
    summary.drawn = sheet.summary.drawn;
    summary.logoUnreadable = sheet.summary.logoUnreadable;
    return issueAndPrint(job, sheet.summary.drawn, std::move(summary), listener, &sheet);
}

BatchSummary ClauseBatch::issueAndPrint(SheetJob& job, const ClauseParticulars& particulars,
                                        BatchSummary summary, BatchListener* listener,
                                        const DrawnSheet* sheet) {
    const QList<Change> changes = store(summary, particulars, listener);
    try {
        if (listener)
            listener->issued(summary);
        const auto designations = [](const BatchSummary& s) {
            QStringList all;
            for (const IssuedNumber& issued : s.issued)
                all << issued.designation;
            return all;
        };
        if (sheet && designations(sheet->summary) == designations(summary)) {
            DrawingSurface& surface = job.start();
            int index = 0;
            replay(sheet->runs, sheet->images, surface, [&](int position) {
                if (listener)
                    listener->positionDrawn(index, position);
                ++index;
            });
            job.finish();
        } else {
            draw(job, particulars, summary, listener);
        }
    } catch (...) {
        try {
            rollBack(changes);
            if (listener)
                listener->rolledBack(summary);
        } catch (...) {
            // The original error is the one the clerk needs to see.
        }
        throw;
    }
    if (listener)
        listener->printed(summary);
    return summary;
}

void ClauseBatch::draw(SheetJob& job, const ClauseParticulars& particulars, const BatchSummary& summary,
                       BatchListener* listener) {
    DrawingSurface& surface = job.start();
    for (qsizetype i = 0; i < summary.positions.size(); ++i) {
        const QPoint origin = m_geometry.textOrigin(summary.positions[i]);
        Pen pen(surface, origin.x(), origin.y());
        drawClause(pen, particulars, summary.issued.isEmpty() ? QString() : summary.issued[i].designation,
                   m_header);
        if (listener)
            listener->positionDrawn(int(i), summary.positions[i]);
    }
    job.finish();
}
