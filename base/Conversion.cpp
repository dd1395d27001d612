/*
 * Parses and formats the program's whole numbers and Czech dates. strToInt and strToDate build on
 * tryStrToInt and raise AppError naming the rejected text.
 */
#include "base/Conversion.h"

#include "base/AppError.h"

#include <QStringList>
#include <limits>

bool tryStrToInt(const QString& text, int& value) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // An empty text or a lone sign is not a number.
    if (i == n)
        return false;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        // The bound is INT_MAX + 1 so that "-2147483648" still fits. Stopping here also keeps a
        // long digit string from overflowing qint64.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    // Catches "+2147483648", which passed the loop's bound but fits only as a negative.
    if (signedValue > std::numeric_limits<int>::max() || signedValue < std::numeric_limits<int>::min())
        return false;
    value = int(signedValue);
    return true;
}

int strToInt(const QString& text) {
    int value = 0;
    if (!tryStrToInt(text, value))
        throw AppError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString shortDateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString plainDateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString();
}

QDate strToDate(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() == 3) {
        int d = 0, m = 0, y = 0;
        if (tryStrToInt(parts[0], d) && tryStrToInt(parts[1], m) && tryStrToInt(parts[2], y) && d > 0 &&
            m > 0 && y >= 0 && parts[2].size() <= 4) {
            // A one- or two-digit year is windowed: "14.8.19" gives 2019, "14.8.75" gives 1975.
            if (parts[2].size() <= 2)
                y += y < 50 ? 2000 : 1900;
            const QDate date(y, m, d);
            // QDate rejects impossible days such as 31.2., which then fall through to the error.
            if (date.isValid())
                return date;
        }
    }
    throw AppError(QStringLiteral("'%1' is not a valid date").arg(text));
}
