/*
 * Builds the printed designation of an order number from the designation form, the chosen book and
 * that book's text. Also reduces a stored book choice to "0" for none or "1" to "10".
 */
#include "clauses/Designation.h"

#include "base/Conversion.h"

QString formatDesignation(const QString& tvar, const QString& bookChoice, const QString& bookText, int number,
                          int year) {
    QString n = QString::number(number);
    const QString y = QString::number(year);
    // Without a book, only form "5" drops the year: number 12 in year Y gives "12", and any other
    // form gives "12/Y".
    if (bookChoice == QLatin1String("0"))
        return tvar == QLatin1String("5") ? n : n + u'/' + y;
    const QString& b = bookText;
    if (tvar == QLatin1String("0"))
        return b + u'/' + n + u'/' + y;
    if (tvar == QLatin1String("1"))
        return n + u'/' + b + u'/' + y;
    if (tvar == QLatin1String("2"))
        return b + u'-' + n + u'/' + y;
    if (tvar == QLatin1String("3"))
        return n + u'-' + b + u'/' + y;
    if (tvar == QLatin1String("4"))
        return n + u'/' + b;
    if (tvar == QLatin1String("5"))
        return n;
    if (tvar == QLatin1String("6"))
        return n + u'/' + y + u'/' + b;
    // With a book chosen, a form outside "0" to "6" yields kDesignationError.
    return kDesignationError;
}

QString normalisedBookChoice(const QString& stored) {
    int n = 0;
    // A parse failure or a value outside 1 to 10, such as 11, gives "0".
    return tryStrToInt(stored, n) && n >= 1 && n <= 10 ? QString::number(n) : QStringLiteral("0");
}
