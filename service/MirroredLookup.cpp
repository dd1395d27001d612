/*
 * Answers document queries through a RegisterLookup, with an optional local copy kept by a
 * RegisterMirror in front of it; the mirror exists only when a directory is set, and start()
 * starts it. check answers from the copy when RegisterMirror::fresh accepts it and the copy gives
 * a verdict other than Unknown. Otherwise it asks the lookup, and when that answer is Failed it
 * looks again at the copy current at that moment, using it if usableAsFallback accepts it.
 * m_copyAnswers counts the answers taken from the copy, and status() reports it.
 */
#include "MirroredLookup.h"

#include <QPointer>

#include <charconv>

QString MirroredLookup::sinceText(QDate date) {
    // As QDate::toString("d.M.yyyy") writes it, at a tenth of its cost: it is
    // on the way of every listed document the copy answers for.
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return date.toString(QStringLiteral("d.M.yyyy"));
    char text[16];
    char* p = std::to_chars(text, text + 2, date.day()).ptr;
    *p++ = '.';
    p = std::to_chars(p, p + 2, date.month()).ptr;
    *p++ = '.';
    const int year = date.year();
    for (int divisor = 1000; divisor > 0; divisor /= 10)
        *p++ = char('0' + year / divisor % 10);
    return QString::fromLatin1(text, p - text);
}

MirroredLookup::MirroredLookup(RegisterLookup* lookup, const RegisterMirror::Settings& mirror,
                               QObject* parent)
    : QObject(parent), m_lookup(lookup) {
    if (!mirror.directory.isEmpty())
        m_mirror = std::make_unique<RegisterMirror>(mirror);
}

void MirroredLookup::start() {
    if (m_mirror)
        m_mirror->start();
}

// Any verdict other than Listed becomes NotListed here; both callers pass only looks whose verdict
// is not Unknown.
RegisterAnswer MirroredLookup::fromCopy(const RegisterCopy& copy, const RegisterCopy::Look& look) {
    RegisterAnswer answer;
    answer.outcome = look.verdict == RegisterCopy::Verdict::Listed ? RegisterAnswer::Outcome::Listed
                                                                   : RegisterAnswer::Outcome::NotListed;
    if (answer.outcome == RegisterAnswer::Outcome::Listed)
        answer.listedSince = sinceText(look.since);
    answer.source = RegisterAnswer::Source::Copy;
    answer.copyDate = copy.day();
    return answer;
}

void MirroredLookup::check(const DocumentQuery& query, RegisterLookup::Callback callback) {
    if (m_mirror) {
        const auto copy = m_mirror->copy();
        if (copy && m_mirror->fresh(*copy)) {
            const auto look = copy->look(query);
            if (look.verdict != RegisterCopy::Verdict::Unknown) {
                ++m_copyAnswers;
                callback(fromCopy(*copy, look));
                return;
            }
        }
    }
    // self is a QPointer, so an answer that arrives after this object is gone skips the fallback
    // and passes the register's answer on unchanged. query is copied into the lambda because the
    // lambda outlives this call.
    QPointer<MirroredLookup> self(this);
    m_lookup->lookup(query, [self, query, callback = std::move(callback)](const RegisterAnswer& answer) {
        if (answer.outcome == RegisterAnswer::Outcome::Failed && self && self->m_mirror) {
            // The copy may have been renewed while the register was asked.
            const auto copy = self->m_mirror->copy();
            if (copy && self->m_mirror->usableAsFallback(*copy)) {
                const auto look = copy->look(query);
                if (look.verdict != RegisterCopy::Verdict::Unknown) {
                    ++self->m_copyAnswers;
                    RegisterAnswer fallback = fromCopy(*copy, look);
                    // The fallback carries the register's failure alongside the copy's verdict.
                    fallback.failure = answer.failure;
                    callback(fallback);
                    return;
                }
            }
        }
        callback(answer);
    });
}

QStringList MirroredLookup::status() const {
    QStringList lines;
    lines << QStringLiteral("dotazy na registr: %1, z mezipaměti: %2, z kopie: %3")
                 .arg(m_lookup->upstreamRequests())
                 .arg(m_lookup->cacheHits())
                 .arg(m_copyAnswers);
    if (m_mirror)
        lines += m_mirror->status();
    else
        lines << QStringLiteral("kopie registru: nevede se (bez volby --mirror)");
    return lines;
}
