/*
 * Reads the clause fonts from the settings: the three faces are taken as text, and the two sizes
 * must lie in range or AppError is thrown.
 */
#include "printing/ClauseFonts.h"

#include "base/AppError.h"
#include "base/Conversion.h"
#include "settings/SettingsCatalogue.h"
#include "settings/SettingsStore.h"

namespace {

// Accepts 1 to ClauseFonts::kMaxPoints; otherwise the AppError names the section, the key and the
// value found.
int readSize(const SettingsStore& settings, const Setting& key) {
    const int size = key.integer(settings);
    if (size < 1 || size > ClauseFonts::kMaxPoints)
        throw AppError(QStringLiteral("Velikost písma [%1] %2 musí být 1 až %3 bodů, v nastavení je %4.")
                           .arg(key.section(), key.key())
                           .arg(ClauseFonts::kMaxPoints)
                           .arg(size));
    return size;
}

} // namespace

ClauseFonts ClauseFonts::read(const SettingsStore& settings) {
    ClauseFonts fonts;
    fonts.basicFace = Key::basicFace().text(settings);
    fonts.basicSize = readSize(settings, Key::basicSize());
    fonts.headingFace = Key::headingFace().text(settings);
    fonts.headingSize = readSize(settings, Key::headingSize());
    fonts.dataFace = Key::dataFace().text(settings);
    return fonts;
}
