/*
 * Turns a downloaded zip holding one list into a sorted vector of ListEntry. readListArchive first
 * checks the file's framing with zipFrameError, then opens it with libarchive. feedListFile and
 * feedEntry stream the one expected entry into a ListParser in 64 KiB pieces. The parser's feed
 * splits the bytes into lines, keeping a line cut by a piece boundary in m_partial; line checks
 * and packs each line; keep collects the entries; compact sorts, merges and deduplicates them from
 * time to time. finish must come last: it parses a final unterminated line, compacts once more and
 * decides whether the refused lines are few enough.
 */
#include "InvalidList.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr qsizetype kMaxLineLength = 4096;
// This bounds the unpacked bytes: feedEntry counts every byte it reads and stops once past 4 GiB,
// whatever size the entry declares.
constexpr qint64 kMaxListBytes = qint64(4) << 30; // far beyond any real list; stops a zip bomb
// Only this many refused lines are kept as text by refuse(); the count of refused lines goes on
// regardless.
constexpr int kSamples = 5;
// Entries gathered before they are sorted and merged into those sorted
// already: a list takes its distinct documents and at most this many more
// (16 MiB), and a merge never needs a larger buffer.
constexpr size_t kCompactStep = size_t(1) << 20;
// This is the Julian day of 1.1.1970: a stored since is a Julian day minus this, and sinceDate
// adds it back.
const qint64 kEpochDay = QDate(1970, 1, 1).toJulianDay();

// Maps '0'–'9' to 1–10 and letters of either case to 11–36, with 0 meaning the character is not
// allowed. Because no allowed character maps to 0, base-37 packing gives each string its own
// number: "1" packs to 2, while "01" packs to 1*37+2 = 39.
int keyDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0' + 1;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 11;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 11;
    return 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

struct Field {
    const char* begin;
    const char* end;
    qsizetype size() const { return end - begin; }
};

// Strips only spaces and tabs from both ends; an all-blank range comes back empty, with begin
// equal to end.
Field trimmed(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    return {begin, end};
}

bool isAlphanumeric(Field field) {
    if (field.size() == 0)
        return false;
    for (const char* c = field.begin; c < field.end; ++c) {
        if (keyDigit(*c) == 0)
            return false;
    }
    return true;
}

// 1 or 2 digits.
bool readPart(const char*& c, const char* end, int maxDigits, int* value) {
    // Reads at most maxDigits decimal digits and moves c past them; it returns false when there
    // were none, so an empty part fails.
    int digits = 0;
    *value = 0;
    while (c < end && *c >= '0' && *c <= '9' && digits < maxDigits) {
        *value = *value * 10 + (*c - '0');
        ++c;
        ++digits;
    }
    return digits > 0;
}

// Accepts only a 1–2 digit day, a 1–2 digit month and exactly 4 year digits, e.g. "1.2.2010" or
// "01.02.2010"; "1.2.10" fails the length check before the year is read. The date must exist and
// lie from 1.1.1970 (0) to 65535 days later, about the year 2149, so it fits in 16 bits.
std::optional<std::uint16_t> readDate(Field field) {
    const char* c = field.begin;
    int day = 0, month = 0, year = 0;
    if (!readPart(c, field.end, 2, &day) || c == field.end || *c++ != '.' ||
        !readPart(c, field.end, 2, &month) || c == field.end || *c++ != '.' || field.end - c != 4 ||
        !readPart(c, field.end, 4, &year) || c != field.end)
        return std::nullopt;
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    const qint64 days = QDate(year, month, day).toJulianDay() - kEpochDay;
    if (days < 0 || days > 0xffff)
        return std::nullopt;
    return static_cast<std::uint16_t>(days);
}

// Packs the number and then the series the way documentKey packs their concatenation, so number
// "123456" with series "AB" gives the key of "123456AB". The 12-character bound keeps the key
// below 37^12 ≈ 6.6e18, within 64 bits; callers run isAlphanumeric on both parts first.
std::optional<DocumentKey> packKey(Field number, Field series) {
    if (number.size() + series.size() > kMaxKeyLength)
        return std::nullopt;
    DocumentKey key = 0;
    for (Field part : {number, series}) {
        for (const char* c = part.begin; c < part.end; ++c)
            key = key * 37 + DocumentKey(keyDigit(*c));
    }
    return key;
}

// Renders at most the first 80 bytes for a message. It uses UTF-8 when they decode cleanly,
// otherwise Windows-1250 when that codec exists, else Latin-1. Control characters become '?', and
// an ellipsis marks a cut.
QString shown(const char* begin, const char* end) {
    const QByteArray bytes(begin, qMin<qsizetype>(end - begin, 80));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp1250("windows-1250");
        text = cp1250.isValid() ? cp1250(bytes) : QString::fromLatin1(bytes);
    }
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return end - begin > 80 ? text + QStringLiteral("…") : text;
}

// True when the first byte after an optional UTF-8 byte-order mark and any blanks or line ends is
// '<'; applied to the first bytes of a download to spot an HTML page.
bool looksLikeMarkup(const QByteArray& start) {
    qsizetype i = start.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < start.size() && (isBlank(start[i]) || start[i] == '\r' || start[i] == '\n'))
        ++i;
    return i < start.size() && start[i] == '<';
}

} // namespace

// Passports leaves the switch and shares the final return, so every kind gets a name.
QString listFileName(ListKind kind) {
    switch (kind) {
    case ListKind::IdentityCards:
        return QStringLiteral("op_vse.csv");
    case ListKind::IdentityCardsWithSeries:
        return QStringLiteral("ops_vse.csv");
    case ListKind::Passports:
        break;
    }
    return QStringLiteral("cd_vse.csv");
}

// This is the QString counterpart of packKey, used for a query. Any non-ASCII character, or one
// that keyDigit maps to 0, rejects the whole text: "AB 12" fails on the space, and "ab12" gives
// the same key as "AB12".
std::optional<DocumentKey> documentKey(QStringView text) {
    if (text.isEmpty() || text.size() > kMaxKeyLength)
        return std::nullopt;
    DocumentKey key = 0;
    for (QChar c : text) {
        const int digit = c.unicode() < 128 ? keyDigit(char(c.unicode())) : 0;
        if (digit == 0)
            return std::nullopt;
        key = key * 37 + DocumentKey(digit);
    }
    return key;
}

QDate sinceDate(std::uint16_t since) {
    return QDate::fromJulianDay(kEpochDay + since);
}

// m_start gathers the first 64 bytes across calls and the markup test reruns on every call, so a
// first piece holding only blanks cannot hide a '<' that arrives in the next piece. A null byte
// anywhere fails the whole list as not text.
void ListParser::feed(const char* data, qsizetype size) {
    if (m_failed || size <= 0)
        return;
    if (m_start.size() < 64)
        m_start += QByteArray(data, qMin<qsizetype>(size, 64 - m_start.size()));
    if (looksLikeMarkup(m_start)) {
        m_failed = true;
        m_error = QStringLiteral("soubor vypadá jako stránka HTML, ne jako seznam („%1“)")
                      .arg(shown(m_start.constBegin(), m_start.constEnd()));
        return;
    }
    m_bytes += size;
    if (std::memchr(data, '\0', size_t(size))) {
        m_failed = true;
        m_error = QStringLiteral("soubor není text (obsahuje nulové bajty)");
        return;
    }
    const char* end = data + size;
    const char* c = data;
    while (c < end && !m_failed) {
        // Each complete line goes to line() straight from the piece; only a line cut by a piece
        // boundary is copied into m_partial and joined with its rest.
        const char* newline = static_cast<const char*>(std::memchr(c, '\n', size_t(end - c)));
        if (!newline) {
            m_partial.append(c, end - c);
            // The length check applies to the unfinished tail, so a line spread over many pieces
            // cannot grow m_partial past 4096 bytes.
            if (m_partial.size() > kMaxLineLength) {
                m_failed = true;
                m_error = QStringLiteral("řádek %1 je delší než %2 znaků: nejde o seznam")
                              .arg(m_lineNumber + 1)
                              .arg(kMaxLineLength);
            }
            return;
        }
        if (m_partial.isEmpty()) {
            line(c, newline);
        } else {
            m_partial.append(c, newline - c);
            line(m_partial.constBegin(), m_partial.constEnd());
            m_partial.clear();
        }
        c = newline + 1;
    }
}

void ListParser::line(const char* begin, const char* end) {
    ++m_lineNumber;
    if (end > begin && end[-1] == '\r')
        --end;
    if (m_lineNumber == 1 && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3;
    const Field whole = trimmed(begin, end);
    if (whole.size() == 0)
        return; // a blank line
    ++m_lines;

    Field fields[3];
    int count = 0;
    const char* start = whole.begin;
    // Running up to whole.end inclusive treats the end as a last separator, so "123;1.2.2010"
    // yields two fields; a fourth field makes the loop refuse while count is 3.
    for (const char* c = whole.begin; c <= whole.end; ++c) {
        if (c == whole.end || *c == ';') {
            if (count == 3) {
                refuse(begin, end, "příliš mnoho polí");
                return;
            }
            fields[count++] = trimmed(start, c);
            start = c + 1;
        }
    }
    const int wanted = m_kind == ListKind::IdentityCardsWithSeries ? 3 : 2;
    if (count != wanted) {
        refuse(begin, end,
               wanted == 3 ? "čekají se tři pole: číslo;série;datum" : "čekají se dvě pole: číslo;datum");
        return;
    }
    const Field number = fields[0];
    // Without a series column the series is an empty field at the number's end, so it adds nothing
    // to the key.
    const Field series = wanted == 3 ? fields[1] : Field{number.end, number.end};
    if (!isAlphanumeric(number) || (wanted == 3 && !isAlphanumeric(series))) {
        refuse(begin, end,
               wanted == 3 ? "číslo a série mají být jen písmena a číslice"
                           : "číslo má být jen písmena a číslice");
        return;
    }
    const auto key = packKey(number, series);
    if (!key) {
        refuse(begin, end, "číslo je delší než 12 znaků");
        return;
    }
    // The date is always the last field: fields[1] with two columns, fields[2] with three.
    const auto since = readDate(fields[wanted - 1]);
    if (!since) {
        refuse(begin, end, "datum nemá tvar den.měsíc.rok");
        return;
    }
    keep({*key, *since});
}

void ListParser::keep(ListEntry entry) {
    // Every accepted line counts, repeats included, so m_maxDocuments bounds the work as well as
    // the memory; line m_maxDocuments+1 fails the list. Once kCompactStep unsorted entries have
    // gathered past m_sorted, compact folds them in.
    if (++m_documentLines > m_maxDocuments) {
        m_failed = true;
        m_error = QStringLiteral("seznam má víc než %1 řádků s doklady, tolik jich žádný skutečný nemá")
                      .arg(m_maxDocuments);
        return;
    }
    m_entries.push_back(entry);
    if (m_entries.size() >= m_sorted + kCompactStep)
        compact();
}

// Sorts the entries gathered since the last time, merges them into the sorted
// ones and keeps each document once, with its earliest day.
void ListParser::compact() {
    const auto byKeyAndDay = [](const ListEntry& a, const ListEntry& b) {
        return a.key < b.key || (a.key == b.key && a.since < b.since);
    };
    const auto middle = m_entries.begin() + qsizetype(m_sorted);
    std::sort(middle, m_entries.end(), byKeyAndDay);
    std::inplace_merge(m_entries.begin(), middle, m_entries.end(), byKeyAndDay);
    // std::unique keeps the first entry of each run of equal keys, and sorting by day has made
    // that one the earliest.
    m_entries.erase(std::unique(m_entries.begin(), m_entries.end(),
                                [](const ListEntry& a, const ListEntry& b) { return a.key == b.key; }),
                    m_entries.end());
    m_sorted = m_entries.size();
}

void ListParser::expect(qint64 bytes) {
    // A line is some 20 bytes. Only what is filled takes memory; the
    // reservation spares a long list a doubling vector's copies.
    if (bytes > 0)
        m_entries.reserve(size_t(qMin(bytes / 20 + 16, m_maxDocuments + 1)));
}

void ListParser::refuse(const char* begin, const char* end, const char* why) {
    // Every refusal is counted, but only the first kSamples get a text sample. The refusal after
    // kMaxRefused fails the list at once, so a file that is not a list stops being read early.
    ++m_refused;
    if (m_samples.size() < kSamples) {
        m_samples << QStringLiteral("řádek %1: „%2“ (%3)")
                         .arg(m_lineNumber)
                         .arg(shown(begin, end), QString::fromUtf8(why));
    }
    if (m_refused > kMaxRefused) {
        m_failed = true;
        m_error = QStringLiteral("více než %1 chybných řádků").arg(kMaxRefused);
    }
}

bool ListParser::finish() {
    // A last line with no newline is still parsed, and compact sorts whatever was gathered after
    // the last compaction step.
    if (!m_failed && !m_partial.isEmpty()) {
        line(m_partial.constBegin(), m_partial.constEnd());
        m_partial.clear();
    }
    if (!m_failed)
        compact();
    if (!m_failed) {
        if (m_bytes == 0) {
            m_error = QStringLiteral("seznam je prázdný");
        } else if (m_entries.empty()) {
            m_error = QStringLiteral("v seznamu není jediný platný řádek");
        } else if (m_refused > 1 + m_lines / 1000) {
            m_error = QStringLiteral("chybných řádků je %1 z %2").arg(m_refused).arg(m_lines);
        }
        m_failed = !m_error.isEmpty();
    }
    // Every failure message, from any check, gets the first refused sample appended.
    if (m_failed && !m_samples.isEmpty())
        m_error += QStringLiteral("; ") + m_samples.first();
    return !m_failed;
}

namespace {

using Zip = std::unique_ptr<archive, decltype(&archive_read_free)>;

// Appends libarchive's own message when it has one.
QString zipFailure(archive* zip, const QString& what) {
    const char* text = archive_error_string(zip);
    return text ? QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(text)) : what;
}

// Looks at the download's first and last bytes: a zip, and a whole one.
// Empty when so, otherwise why not.
QString zipFrameError(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("stažený soubor nelze otevřít: %1").arg(file.errorString());
    const QByteArray start = file.read(64);
    if (start.isEmpty())
        return QStringLiteral("stažený soubor je prázdný");
    // An archive that starts with the end-of-directory record holds no entries; anything else that
    // does not start with a local file header is not a zip.
    if (start.startsWith("PK\x05\x06"))
        return QStringLiteral("archiv je prázdný");
    if (!start.startsWith("PK\x03\x04")) {
        return looksLikeMarkup(start) ? QStringLiteral("místo archivu zip přišla stránka HTML („%1“)")
                                            .arg(shown(start.constBegin(), start.constEnd()))
                                      : QStringLiteral("stažený soubor není archiv zip");
    }
    // A zip ends with its directory; without it the download was cut
    // short, even when the entries before read well.
    const qint64 tail = qMin<qint64>(file.size(), 22 + 65535);
    // The end record is 22 bytes and may be followed by a comment of up to 65535 bytes, so it lies
    // within the last 22 + 65535 bytes, or within the whole file when that is smaller. The last
    // match must leave room for the full 22-byte record.
    file.seek(file.size() - tail);
    const QByteArray end = file.read(tail);
    const qsizetype record = end.lastIndexOf("PK\x05\x06");
    if (record < 0 || end.size() - record < 22)
        return QStringLiteral("archiv je neúplný (chybí jeho konec)");
    return {};
}

// Feeds the data of the entry just read to the parser, up to the size no
// real list comes near. Empty when it was read whole, otherwise why not.
QString feedEntry(archive* zip, archive_entry* entry, ListParser& parser) {
    // The declared size only sizes the parser's reservation; the running byte count below bounds
    // the data, whatever the entry declares.
    if (archive_entry_size_is_set(entry))
        parser.expect(qMin<qint64>(archive_entry_size(entry), kMaxListBytes));
    qint64 total = 0;
    char buffer[64 * 1024];
    for (;;) {
        const la_ssize_t read = archive_read_data(zip, buffer, sizeof buffer);
        if (read == 0)
            return {};
        if (read < 0)
            return zipFailure(zip, QStringLiteral("archiv je poškozený nebo neúplný"));
        total += read;
        if (total > kMaxListBytes)
            return QStringLiteral("rozbalený seznam je větší než %1 B").arg(kMaxListBytes);
        parser.feed(buffer, read);
        // A parser failure ends the reading without an error here, so readListArchive still
        // reaches finish(), which gives the parser's own reason.
        if (parser.failed())
            return {};
    }
}

// Walks the archive's entries: the one file must be `wanted`, and its data
// goes to the parser. Empty when so, otherwise why not.
QString feedListFile(archive* zip, const QString& wanted, ListParser& parser) {
    // Directories are skipped, and only the last path component is compared, ignoring case, so
    // "data/OP_VSE.CSV" matches "op_vse.csv". A second file fails the archive even after the first
    // was read whole.
    int files = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(zip, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return zipFailure(zip, QStringLiteral("archiv je poškozený"));
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        const char* rawName = archive_entry_pathname(entry);
        const QString name = QFileInfo(QString::fromUtf8(rawName ? rawName : "")).fileName();
        if (++files > 1)
            return QStringLiteral("archiv obsahuje víc souborů než %1 (také %2)").arg(wanted, name);
        if (name.compare(wanted, Qt::CaseInsensitive) != 0)
            return QStringLiteral("v archivu je %1 místo %2").arg(name, wanted);
        if (QString error = feedEntry(zip, entry, parser); !error.isEmpty())
            return error;
        if (parser.failed())
            return {}; // finish() tells why
    }
    if (files == 0)
        return QStringLiteral("v archivu chybí %1").arg(wanted);
    return {};
}

} // namespace

// The cheap framing check runs before libarchive is opened, and the Zip holder frees the reader on
// every return. Counts and samples are filled whenever the entry was read, even when the parser
// refuses the list; entries are moved out only on success.
ListArchive readListArchive(const QString& path, ListKind kind, qint64 maxDocuments) {
    ListArchive result;
    result.error = zipFrameError(path);
    if (!result.error.isEmpty())
        return result;
    const Zip zip(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(zip.get());
    if (archive_read_open_filename(zip.get(), QFile::encodeName(path).constData(), size_t(64) * 1024) !=
        ARCHIVE_OK) {
        result.error = zipFailure(zip.get(), QStringLiteral("archiv nelze otevřít"));
        return result;
    }
    const QString wanted = listFileName(kind);
    ListParser parser(kind, maxDocuments);
    result.error = feedListFile(zip.get(), wanted, parser);
    if (!result.error.isEmpty())
        return result;
    const bool ok = parser.finish();
    result.lines = parser.lines();
    result.documentLines = parser.documentLines();
    result.refusedLines = parser.refusedLines();
    result.refusedSamples = parser.refusedSamples();
    if (!ok) {
        result.error = QStringLiteral("%1: %2").arg(wanted, parser.error());
        return result;
    }
    result.entries = std::move(parser.entries());
    return result;
}
