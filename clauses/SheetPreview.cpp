/*
 * Builds a preview of a label sheet by drawing clauses, or one book label, into a recorder, then
 * checks each recorded text run against its label's rectangle. Runs are grouped into lines per
 * label. Every line crossing the right or bottom edge becomes a LabelOverflow, named by the field
 * text it contains or by its opening words. overflowLines and overflowQuestion turn these into a
 * confirmation message. previewClauses drives a ClauseBatch in preview mode, with LabelCloser
 * closing each label as the batch reports it drawn; previewBookLabel draws a single position
 * through a caller's callback.
 */
#include "clauses/SheetPreview.h"

#include "printing/Pen.h"
#include "printing/SheetGeometry.h"
#include "printing/Units.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

#include <QLocale>
#include <algorithm>

namespace {

// Passes each position the batch reports drawn to the recorder as a closed label; the first
// argument is ignored.
class LabelCloser : public BatchListener {
public:
    explicit LabelCloser(SheetRecorder& recorder) : m_recorder(recorder) {}
    void positionDrawn(int, int position) override { m_recorder.closeLabel(position); }

private:
    SheetRecorder& m_recorder;
};

QList<QRect> clauseLabels(const SettingsStore& settings) {
    // Builds one rectangle per position, 1 to kPositions, from that position's text origin and
    // four geometry values; list index n−1 holds position n.
    const SheetGeometry g = SheetGeometry::read(settings);
    QList<QRect> labels;
    for (int n = 1; n <= SheetGeometry::kPositions; ++n) {
        const QPoint text = g.textOrigin(n);
        labels << QRect(text.x() - g.y, text.y() - g.b, g.x, g.c);
    }
    return labels;
}

QList<QRect> bookLabels(const SettingsStore& settings) {
    const BookSheetGeometry g = BookSheetGeometry::read(settings);
    // Book labels take a fixed width converted from millimetres using the settings, instead of a
    // width from the geometry.
    const int width = mmToDPI(settings, BookSheetGeometry::kLabelWidthMm);
    QList<QRect> labels;
    for (int n = 1; n <= BookSheetGeometry::kPositions; ++n) {
        const QPoint text = g.textOrigin(n);
        labels << QRect(text.x() - g.y, text.y() - g.b, width, g.c);
    }
    return labels;
}

QString lineName(const QList<const DrawnRun*>& line, int number, const QList<NamedText>& named) {
    // Named texts are tried in list order, and the first whose trimmed text occurs in any run of
    // the line names it. Blank texts are skipped because an empty string is contained in every
    // run.
    for (const NamedText& n : named) {
        if (n.text.trimmed().isEmpty())
            continue;
        for (const DrawnRun* run : line)
            if (run->text.contains(n.text.trimmed()))
                return n.name;
    }
    // A line of the layout's own words: its opening words say which.
    QString text;
    for (const DrawnRun* run : line)
        text += run->text;
    text = text.simplified();
    // A line with no visible text is named by its number; for example, the third line becomes "3.
    // řádek".
    if (text.isEmpty())
        return QStringLiteral("%1. řádek").arg(number);
    constexpr int kShown = 24;
    // Long lines are cut at the last space within the first 24 characters, or at 24 when there is
    // none, and get an ellipsis.
    if (text.size() > kShown) {
        const qsizetype cut = text.lastIndexOf(u' ', kShown);
        text = text.left(cut > 0 ? cut : kShown) + QStringLiteral("…");
    }
    return QStringLiteral("„%1“").arg(text);
}

} // namespace

bool SheetPreview::overflowsAt(int position) const {
    // True when any recorded overflow belongs to this label position.
    return std::any_of(overflows.cbegin(), overflows.cend(),
                       [position](const LabelOverflow& o) { return o.position == position; });
}

QList<NamedText> namedTexts(const ClauseParticulars& particulars, const BatchSummary& summary) {
    QList<NamedText> named;
    // Every issued designation comes first, so a line that holds one is named by it before any
    // other text.
    for (const IssuedNumber& issued : summary.issued)
        named << NamedText{QStringLiteral("označení doložky"), issued.designation};
    // Longer texts first: a short one can stand inside a longer line.
    if (const auto* p = std::get_if<CopyVerificationParticulars>(&particulars)) {
        named << NamedText{QStringLiteral("název úřadu"), p->officeGenitive}
              << NamedText{QStringLiteral("jméno úředníka"), p->officer}
              << NamedText{QStringLiteral("místo"), p->place};
    } else if (const auto* p = std::get_if<LegalizationParticulars>(&particulars)) {
        named << NamedText{QStringLiteral("jméno žadatele"), p->applicant}
              << NamedText{QStringLiteral("adresa žadatele"), p->address}
              << NamedText{QStringLiteral("číslo dokladu"), p->documentNumber}
              << NamedText{QStringLiteral("název úřadu"), p->officeGenitive}
              << NamedText{QStringLiteral("jméno úředníka"), p->officer}
              << NamedText{QStringLiteral("místo"), p->place};
    } else if (const auto* p = std::get_if<IntentionParticulars>(&particulars)) {
        named << NamedText{QStringLiteral("text záměru"), p->intentionText}
              << NamedText{QStringLiteral("orgán obce"), p->approvingBody}
              << NamedText{QStringLiteral("číslo usnesení"), p->resolutionNumber}
              << NamedText{QStringLiteral("číslo záměru"), p->number};
    } else if (const auto* p = std::get_if<ApprovalParticulars>(&particulars)) {
        named << NamedText{QStringLiteral("text schválení"), p->statement}
              << NamedText{QStringLiteral("orgán obce"), p->body}
              << NamedText{QStringLiteral("číslo usnesení"), p->resolutionNumber};
    }
    return named;
}

QList<LabelOverflow> findOverflows(const QList<DrawnRun>& runs, const QList<QRect>& labels, int dpi,
                                   const QList<NamedText>& named) {
    QList<LabelOverflow> found;
    // Labels are numbered from 1 by their index, so labels[0] is position 1, matching run.label.
    for (qsizetype n = 0; n < labels.size(); ++n) {
        const int position = int(n) + 1;
        const QRect& label = labels[n];
        // Lines in drawing order: a run starts a new line once the pen has
        // gone down by half a line or more (a run set a little higher, as
        // the book label's date, stays on its line).
        QList<QList<const DrawnRun*>> lines;
        int lineTop = 0;
        int lineHeight = 0;
        for (const DrawnRun& run : runs) {
            if (run.label != position)
                continue;
            // Example: a line starting at y=100 with height 40 keeps a run at y=115, while a run
            // at y=120 or lower starts a new line. The max(1, …) keeps a run at the same height as
            // a zero-height line from starting a new one.
            if (lines.isEmpty() || run.cell.y() >= lineTop + std::max(1, lineHeight / 2)) {
                lines.append(QList<const DrawnRun*>());
                lineTop = run.cell.y();
                lineHeight = run.cell.height();
            }
            lines.last() << &run;
        }
        // The edges as the print system sees them: a run may reach the last
        // pixel of its label (x + width exclusive). Every line that crosses
        // an edge is named, by its run furthest past it.
        const int right = label.x() + label.width();
        const int bottom = label.y() + label.height();
        // Each line is checked against both edges separately, so one line can give two overflows.
        for (qsizetype l = 0; l < lines.size(); ++l) {
            for (const LabelOverflow::Edge edge : {LabelOverflow::Edge::Right, LabelOverflow::Edge::Bottom}) {
                LabelOverflow worst;
                for (const DrawnRun* run : lines[l]) {
                    const int past = edge == LabelOverflow::Edge::Right
                                         ? run->cell.x() + run->cell.width() - right
                                         : run->cell.y() + run->cell.height() - bottom;
                    if (past > worst.pixels) {
                        worst.pixels = past;
                        worst.cell = run->cell;
                    }
                }
                if (worst.pixels <= 0)
                    continue;
                worst.position = position;
                worst.edge = edge;
                worst.line = lineName(lines[l], int(l) + 1, named);
                // Pixels are converted to millimetres at the preview's dpi: 30 pixels at 300 dpi
                // are 2.54 mm. A dpi of 0 is treated as 1.
                worst.millimetres = worst.pixels * 25.4 / std::max(1, dpi);
                found << worst;
            }
        }
    }
    return found;
}

QString positionList(QList<int> positions) {
    std::sort(positions.begin(), positions.end());
    QStringList parts;
    // Runs of three or more consecutive positions collapse to a range, while pairs stay apart: 3,
    // 1, 2, 5, 6, 8 gives "1–3, 5, 6, 8".
    for (qsizetype i = 0; i < positions.size();) {
        qsizetype j = i;
        while (j + 1 < positions.size() && positions[j + 1] == positions[j] + 1)
            ++j;
        parts << (j > i + 1 ? QStringLiteral("%1–%2").arg(positions[i]).arg(positions[j])
                            : QString::number(positions[i]));
        if (j == i + 1)
            parts << QString::number(positions[j]);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QStringList overflowLines(const QList<LabelOverflow>& overflows) {
    // The Czech locale prints the millimetres with a decimal comma.
    const QLocale czech(QLocale::Czech);
    // What runs over on each label, in the order of its lines.
    QList<int> positions;
    QStringList texts;
    for (const LabelOverflow& o : overflows) {
        const QString part = QStringLiteral("%1 o %2 mm za %3 okrajem")
                                 .arg(o.line, czech.toString(o.millimetres, 'f', 1),
                                      o.edge == LabelOverflow::Edge::Right ? QStringLiteral("pravým")
                                                                           : QStringLiteral("spodním"));
        // Overflows of one position are joined into one text. This relies on them arriving grouped
        // by position, as findOverflows produces them.
        if (positions.isEmpty() || positions.last() != o.position) {
            positions << o.position;
            texts << part;
        } else {
            texts.last() += QStringLiteral(", ") + part;
        }
    }
    // Labels that run over alike (the same clause on a whole sheet) share a line.
    QStringList distinct;
    QList<QList<int>> sharing;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Text is matched exactly: labels with identical overflow texts are merged, and their
        // positions are listed together.
        const qsizetype at = distinct.indexOf(texts[i]);
        if (at < 0) {
            distinct << texts[i];
            sharing.append(QList<int>{positions[i]});
        } else {
            sharing[at] << positions[i];
        }
    }
    QStringList lines;
    for (qsizetype i = 0; i < distinct.size(); ++i)
        lines << QStringLiteral("%1 %2: %3.")
                     .arg(sharing[i].size() == 1 ? QStringLiteral("Štítek") : QStringLiteral("Štítky"),
                          positionList(sharing[i]), distinct[i]);
    return lines;
}

QString overflowQuestion(const QList<LabelOverflow>& overflows) {
    // With no overflows there is no question, only an empty string.
    if (overflows.isEmpty())
        return {};
    return QStringLiteral("Text doložky přesahuje okraj štítku:\n") + overflowLines(overflows).join(u'\n') +
           QStringLiteral("\nPřesto tisknout?");
}

SheetPreview previewClauses(SettingsStore& settings, ClauseBatch& batch, const ClauseParticulars& particulars,
                            DrawingSurface& metrics) {
    SheetPreview preview;
    preview.dpi = batch.dpi();
    preview.labels = clauseLabels(settings);
    preview.marked = batch.marked();
    RecordingSheetJob job(metrics);
    LabelCloser closer(job.recorder);
    // The batch draws into a recording job in preview mode, with the closer listening for each
    // finished position.
    preview.summary = batch.run(job, particulars, ClauseBatch::Mode::Preview, &closer);
    preview.runs = job.recorder.runs;
    preview.images = job.recorder.images;
    // Overflows are measured against the clause labels and named with the particulars and the
    // designations this run issued.
    preview.overflows =
        findOverflows(preview.runs, preview.labels, preview.dpi, namedTexts(particulars, preview.summary));
    return preview;
}

SheetPreview previewBookLabel(const SettingsStore& settings, int position,
                              const std::function<void(Pen&)>& draw, const QList<NamedText>& named,
                              DrawingSurface& metrics) {
    SheetPreview preview;
    preview.bookSheet = true;
    // Resolution comes straight from the dpi setting here, not from a batch.
    preview.dpi = Key::dpi().integer(settings);
    preview.labels = bookLabels(settings);
    // An out-of-range position records nothing, so the preview has no runs, no marked label and no
    // overflows.
    if (position >= 1 && position <= BookSheetGeometry::kPositions) {
        preview.marked << position;
        const QPoint origin = BookSheetGeometry::read(settings).textOrigin(position);
        SheetRecorder recorder(metrics);
        // The pen starts at the label's text origin, and the callback draws the whole label before
        // it is closed.
        Pen pen(recorder, origin.x(), origin.y());
        draw(pen);
        recorder.closeLabel(position);
        preview.runs = recorder.runs;
        preview.images = recorder.images;
    }
    preview.overflows = findOverflows(preview.runs, preview.labels, preview.dpi, named);
    return preview;
}
