/*
 * Turns the sheet settings, or millimetres given directly, into printer-pixel offsets and computes
 * each label's text origin from them. Every constructor checks the first and last positions at
 * once, so a sheet whose origins would leave the allowed range throws AppError when it is read
 * rather than while drawing.
 */
#include "printing/SheetGeometry.h"

#include "base/AppError.h"
#include "base/Conversion.h"
#include "printing/Units.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

namespace {

// The sums are formed in 64 bits, so no setting can make them overflow.
QPoint checkedPoint(qint64 x, qint64 y) {
    // Both coordinates must lie within plus or minus kMaxSheetCoordinate before they are narrowed
    // to int.
    if (x > kMaxSheetCoordinate || x < -kMaxSheetCoordinate || y > kMaxSheetCoordinate ||
        y < -kMaxSheetCoordinate)
        throw AppError(QStringLiteral("Rozměry štítků v nastavení jsou nesmyslně velké, štítek by ležel "
                                      "mimo tiskovou plochu. Opravte je v nastavení."));
    return QPoint(int(x), int(y));
}

void checkPosition(int position, int count) {
    if (position < 1 || position > count)
        throw AppError(
            QStringLiteral("Štítek číslo %1 na archu není, pozice jsou 1 až %2.").arg(position).arg(count));
}

} // namespace

SheetGeometry SheetGeometry::read(const SettingsStore& settings) {
    SheetGeometry g;
    // The pointers follow the settings' order a, b, c, d, z, y, x, w, so value i lands in the
    // matching field.
    int* values[] = {&g.a, &g.b, &g.c, &g.d, &g.z, &g.y, &g.x, &g.w};
    for (int i = 0; i < Key::clauseSheet().size(); ++i)
        *values[i] = mmToDPI(settings, Key::clauseSheet()[i].integer(settings));
    // The origins are linear in column and row, so the corners bound them all.
    g.textOrigin(1);
    g.textOrigin(kPositions);
    return g;
}

SheetGeometry SheetGeometry::fromMillimetres(const std::array<int, 8>& mm, int dpi) {
    SheetGeometry g;
    int* values[] = {&g.a, &g.b, &g.c, &g.d, &g.z, &g.y, &g.x, &g.w};
    for (std::size_t i = 0; i < mm.size(); ++i)
        *values[i] = mmToDPI(mm[i], dpi);
    g.textOrigin(1);
    g.textOrigin(kPositions);
    return g;
}

QPoint SheetGeometry::textOrigin(int position) const {
    checkPosition(position, kPositions);
    // Odd positions are in the left column and even ones in the right; position 4 is column 2, row
    // 2, so its origin is (x + w + z + y, c + d + a + b).
    const int col = position % 2 == 1 ? 1 : 2;
    const int row = (position + 1) / 2;
    // Widening to 64 bits before multiplying keeps the pitch times the row or column index from
    // overflowing.
    const qint64 lineX = qint64(col - 1) * (qint64(x) + w) + z + y;
    const qint64 penY = qint64(row - 1) * (qint64(c) + d) + a + b;
    return checkedPoint(lineX, penY);
}

BookSheetGeometry BookSheetGeometry::read(const SettingsStore& settings) {
    BookSheetGeometry g;
    int* values[] = {&g.a, &g.b, &g.c, &g.d, &g.z, &g.y};
    for (int i = 0; i < Key::bookSheet().size(); ++i)
        *values[i] = mmToDPI(settings, Key::bookSheet()[i].integer(settings));
    g.textOrigin(1);
    g.textOrigin(kPositions);
    return g;
}

BookSheetGeometry BookSheetGeometry::fromMillimetres(const std::array<int, 6>& mm, int dpi) {
    BookSheetGeometry g;
    int* values[] = {&g.a, &g.b, &g.c, &g.d, &g.z, &g.y};
    for (std::size_t i = 0; i < mm.size(); ++i)
        *values[i] = mmToDPI(mm[i], dpi);
    g.textOrigin(1);
    g.textOrigin(kPositions);
    return g;
}

QPoint BookSheetGeometry::textOrigin(int position) const {
    checkPosition(position, kPositions);
    const qint64 lineX = qint64(z) + y;
    // One column: x is the same on every label, and each position moves down by one pitch c + d,
    // so position 3 is at a + b + 2 (c + d).
    const qint64 penY = (qint64(c) + d) * (position - 1) + a + b;
    return checkedPoint(lineX, penY);
}
