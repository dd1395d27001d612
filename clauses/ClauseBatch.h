#pragma once

#include "base/ClauseKind.h"
#include "clauses/CopyVerificationClause.h"
#include "clauses/LegalizationClause.h"
#include "clauses/MunicipalClause.h"
#include "clauses/Numbering.h"
#include "printing/ClauseFonts.h"
#include "printing/SheetGeometry.h"
#include "printing/SheetRecorder.h"

#include <QList>
#include <exception>
#include <optional>
#include <variant>

class SettingsStore;
class SheetJob;

// The particulars of the selected kind, as the main window gathered them.
using ClauseParticulars = std::variant<CopyVerificationParticulars, LegalizationParticulars,
                                       IntentionParticulars, ApprovalParticulars>;

// What one batch did or, in a preview, would do.
struct BatchSummary {
    ClauseKind kind = ClauseKind::CopyVerification;
    QList<int> positions;        // the marked positions, ascending
    QList<IssuedNumber> issued;  // one per position for the numbered kinds, none otherwise
    OrderNumbers numbers;        // the order-number fields afterwards
    bool logoUnreadable = false; // a logo file exists but could not be read: printed without it
    // The particulars as drawn: with office, place and faces from the settings.
    ClauseParticulars drawn;
};

// A sheet of a batch drawn ahead of its print (a preview into a recorder),
// as the overflow check read it.
struct DrawnSheet {
    BatchSummary summary; // of the preview: the designations shown, the particulars drawn
    QList<DrawnRun> runs;
    QList<DrawnImage> images;
};

// What a record of issued numbers knows of one number of a sequence and year.
struct EarlierIssue {
    enum class Known { Issued, NotIssued, Unknown };
    Known known = Known::Unknown;
    qint64 row = 0; // the record of its latest issue, when there is one
    // Not issued because its year is later than every year recorded for the
    // sequence: a new year's numbers begin again, below the counter.
    bool newYear = false;
};

// Told what a batch does at the moments that matter to a record of issued
// numbers. Every call is optional.
class BatchListener {
public:
    virtual ~BatchListener() = default;
    // Whether the number was given out before. Without a record the answer
    // is "unknown": the counter alone then decides.
    virtual EarlierIssue earlierIssue(const IssuedNumber&) { return {}; }
    // The first number from `from` on that was never given out in the
    // sequence and year of `number`.
    virtual int nextUnissued(const IssuedNumber& number, int from) {
        Q_UNUSED(number);
        return from;
    }
    // The numbers are issued but not yet stored: the settings file is locked
    // and its counters are written when this returns. Throwing here stores
    // nothing and ends the batch.
    virtual void issuing(const BatchSummary&) {}
    // After issuing(): the file could not take the counters, so the numbers
    // were never given out. Must not throw.
    virtual void notStored(const BatchSummary&) {}
    // The counters and the last printed position are in the file.
    virtual void issued(const BatchSummary&) {}
    virtual void positionDrawn(int index, int position) {
        Q_UNUSED(index);
        Q_UNUSED(position);
    }
    virtual void printed(const BatchSummary&) {}
    // The job failed after the numbers were stored; the values the batch
    // wrote are back to those of before, unless another copy has changed them since.
    virtual void rolledBack(const BatchSummary&) {}
};

// Raised, before anything is written, by a batch that would give out numbers
// again: each is recorded as issued, or below the counter of its sequence
// (which holds the next number to issue) with no record saying it was not,
// and was not accepted for reissue.
class ReissueNeeded : public std::exception {
public:
    explicit ReissueNeeded(QList<IssuedNumber> numbers) : m_numbers(std::move(numbers)) {}
    const QList<IssuedNumber>& numbers() const { return m_numbers; }
    const char* what() const noexcept override { return "order numbers issued before"; }

private:
    QList<IssuedNumber> m_numbers;
};

// One clause printed again under the designation it was issued with.
struct ReprintedClause {
    int position = 0;
    ClauseParticulars particulars;
    QString designation;
};

// Draws clauses of the numbered kinds again, each at its position, from
// their particulars as they were printed; issues and writes nothing.
void drawAgain(SheetJob& job, const SheetGeometry& geometry, const QList<ReprintedClause>& clauses);

// One press of "TISK": issues the designations, draws the clause of the kind
// at every marked position on one sheet and, when anything fails after the
// numbers were stored, restores what it changed in the settings (counters,
// [App] last printed, the remembered approval) where nobody has changed it
// since. The window's fields change only through the summary of a batch
// that succeeded. After a number printed again, the counter goes on from
// the next number never issued: printing never moves it back.
class ClauseBatch {
public:
    enum class Mode {
        Print,   // issues and stores the numbers, then prints
        Preview, // draws what Print would, with the numbers it would issue; writes nothing
    };

    // Reads the sheet geometry, the fonts and [Printer] dpi; throws (before
    // anything is written) when one of them is not usable.
    ClauseBatch(SettingsStore& settings, ClauseKind kind, QList<int> marked, OrderNumbers numbers);

    ClauseKind kind() const { return m_kind; }
    const QList<int>& marked() const { return m_marked; }
    int dpi() const { return m_dpi; }

    // The numbers the batch would give out again as the file stands now
    // (read without the lock: run() checks again), so that the clerk can be
    // asked before anything else is written.
    QList<IssuedNumber> reissues(BatchListener* listener) const;
    // The clerk agreed to print these numbers again (designations as the
    // batch raised them in ReissueNeeded).
    void acceptReissue(const QList<IssuedNumber>& numbers);
    // The next number of the batch's sequence never given out, from the
    // counter or the field, whichever is higher: where the clerk may go on
    // instead of printing a number again.
    int nextFreeNumber(BatchListener* listener) const;
    // Other fields (the clerk chose to go on from another number).
    void setNumbers(const OrderNumbers& numbers) { m_numbers = numbers; }

    // Runs the batch on the job; with no marked position it does nothing.
    // A number below its counter that was not accepted raises ReissueNeeded
    // while nothing is written yet. Throws what failed, after the rollback.
    BatchSummary run(SheetJob& job, const ClauseParticulars& particulars, Mode mode = Mode::Print,
                     BatchListener* listener = nullptr);
    // Prints a sheet this batch drew as a preview, as run() in Print mode
    // would print its particulars: the drawing is replayed onto the job when
    // the numbers issued now are the ones it shows; otherwise (the settings
    // changed meanwhile) the same particulars are drawn again with them.
    BatchSummary print(SheetJob& job, const DrawnSheet& sheet, BatchListener* listener = nullptr);

private:
    struct Change;
    QList<IssuedNumber> issueAll(OrderNumbers& numbers, BatchListener* listener,
                                 QList<IssuedNumber>& again) const;
    int continueAfter(const IssuedNumber& last, std::optional<int> before, bool newYear,
                      OrderNumbers& numbers, BatchListener* listener) const;
    ClauseParticulars withSettings(const ClauseParticulars& gathered, BatchSummary& summary);
    QList<Change> store(BatchSummary& summary, const ClauseParticulars& particulars, BatchListener* listener);
    void rollBack(const QList<Change>& changes);
    // The summary every batch begins with: its kind, positions and numbers.
    BatchSummary started() const;
    // Stores the numbers, then prints: the sheet replayed when it shows them, else drawn anew.
    BatchSummary issueAndPrint(SheetJob& job, const ClauseParticulars& particulars, BatchSummary summary,
                               BatchListener* listener, const DrawnSheet* sheet);
    void draw(SheetJob& job, const ClauseParticulars& particulars, const BatchSummary& summary,
              BatchListener* listener);

    SettingsStore& m_settings;
    ClauseKind m_kind;
    QList<int> m_marked;
    OrderNumbers m_numbers;
    QStringList m_acceptedReissue;
    SheetGeometry m_geometry;
    ClauseFonts m_fonts;
    int m_dpi = 0;
    QString m_office;
    QString m_place;
    MunicipalHeader m_header;
};
