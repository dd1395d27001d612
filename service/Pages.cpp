/*
 * Builds every HTML page the service sends, as UTF-8 bytes, all in Czech. Each public page
 * function assembles a body and hands it to layout(), which wraps it in one shared head, style
 * sheet, navigation bar and heading. Text that comes from outside (version, file names, query
 * values, answer fields) passes through escaped(), directly or via row(), before it reaches the
 * markup. Fixed markup and fixed text go in as they are. The download page sorts installer files
 * by the system their name points to and gives each system its own section.
 */
#include "Pages.h"

namespace {

// Replaces the HTML special characters with entities, so a file name such as a<b.deb is shown as
// text (a&lt;b.deb) and cannot open a tag.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The title is escaped here, but the body is inserted raw, so every caller must already have
// escaped any outside text it put into the body. The style sheet defines the ok, danger and error
// classes that result() and unsupportedQuery() choose between.
QByteArray layout(const QString& title, const QString& body) {
    QString html;
    html +=
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    // The same title goes into the tab title and into the h1 heading further down, so the two
    // always match.
    html += escaped(title);
    html +=
        QStringLiteral(" – Lorvena</title>\n<style>\n"
                       "body{font-family:Arial,Helvetica,sans-serif;max-width:46em;margin:0 auto;"
                       "padding:1em;line-height:1.5;color:#1b1b1b}\n"
                       "nav a{margin-right:1em}\nh1{font-size:1.6em}\nh2{font-size:1.2em;margin-top:1.6em}\n"
                       "table{border-collapse:collapse}\nth,td{text-align:left;padding:.3em .8em .3em 0;"
                       "vertical-align:top}\n.ok{background:#d4edda;padding:.6em}\n"
                       ".danger{background:#f8d7da;padding:.6em}\n.error{background:#fff3cd;padding:.6em}\n"
                       "kbd{border:1px solid #999;border-radius:3px;padding:0 .3em}\n"
                       "</style>\n</head>\n<body>\n<nav><a href=\"/\">Lorvena</a>"
                       "<a href=\"/files/lorvena-manual.pdf\">Manuál</a>"
                       "<a href=\"/casto-kladene-dotazy/\">Časté dotazy</a>"
                       "<a href=\"/edoklady\">eDoklady</a>"
                       "<a href=\"/download/\">Stáhnout</a></nav>\n<main>\n<h1>");
    html += escaped(title);
    html += QStringLiteral("</h1>\n");
    // Raw on purpose: the body is markup, built from fixed tags plus escaped values.
    html += body;
    html += QStringLiteral("</main>\n</body>\n</html>\n");
    // UTF-8 bytes, which matches the charset declared in the head.
    return html.toUtf8();
}

// Both cells are escaped here, so callers pass plain text, never markup; already escaped text
// would come out escaped twice and show its entities literally.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n").arg(escaped(label), escaped(value));
}

} // namespace

namespace Pages {

// Fixed landing page whose list links to the same pages as the navigation bar.
QByteArray home() {
    return layout(
        QStringLiteral("Lorvena – tisk ověřovacích doložek"),
        QStringLiteral(
            "<p>Lorvena tiskne ověřovací doložky vidimace a legalizace a doložky právního jednání obce "
            "na samolepicí etikety formátu A4. Vede pořadová čísla ověřovacích knih, tiskne štítky do "
            "ověřovací knihy, pamatuje si legalizační doložky vracejících se žadatelů a během psaní "
            "ověřuje doklad totožnosti v evidenci neplatných dokladů Ministerstva vnitra.</p>\n"
            "<ul>\n<li><a href=\"/files/lorvena-manual.pdf\">Manuál k programu</a> (PDF)</li>\n"
            "<li><a href=\"/casto-kladene-dotazy/\">Často kladené dotazy</a></li>\n"
            "<li><a href=\"/edoklady\">Vložení údajů z aplikace eDoklady</a></li>\n"
            "<li><a href=\"/download/\">Stažení nejnovější verze</a></li>\n</ul>\n"));
}

// Fixed text with no arg() call, so the percent signs around the folder variable stay literal.
QByteArray faq() {
    return layout(
        QStringLiteral("Často kladené dotazy"),
        QStringLiteral(
            "<h2>Doložka se tiskne mimo etiketu. Co s tím?</h2>\n"
            "<p>Otevřete <b>Nastavení</b> → <b>Nastavení tisku doložek</b>. Hodnoty A, B, C, D (svisle) a "
            "Z, Y, X, W (vodorovně) jsou v milimetrech a měří se od levého horního rohu oblasti, kterou "
            "tiskárna umí potisknout, ne od okraje papíru. Je-li celý tisk posunutý dolů, zmenšete A; je-li "
            "posunutý doprava, zmenšete Z. Rozjíždí-li se řádky etiket postupně, upravte výšku etikety C "
            "nebo mezeru D. Zkušební tisk udělejte na obyčejný papír a přiložte ho proti světlu k archu "
            "etiket. Štítky do ověřovací knihy mají vlastní nastavení v kategorii "
            "<b>Nast. tisku štítků do knihy</b>.</p>\n"
            "<h2>Proč se pole s číslem dokladu zbarvilo?</h2>\n"
            "<p>Sekundu po dopsání čísla občanského průkazu nebo cestovního pasu se program zeptá na "
            "evidenci neplatných dokladů Ministerstva vnitra. <b>Zelená</b>: doklad v evidenci není. "
            "<b>Červená</b>: doklad je evidován jako neplatný – nepoužívejte ho k ověření totožnosti. "
            "<b>Žlutá</b>: ověření se nepodařilo (evidence neodpověděla nebo číslo nemá správný tvar). "
            "Tlačítko <b>info</b> otevře stránku s podrobným výsledkem. Při červené nebo žluté barvě se "
            "program před tiskem zeptá, zda chcete doložku přesto vytisknout.</p>\n"
            "<h2>Pole zůstalo bílé a tlačítko se jmenuje „Ověřit“.</h2>\n"
            "<p>Program se nespojil se službou ověření (počítač je bez připojení k internetu, nebo "
            "připojení blokuje firewall). Tlačítko <b>Ověřit</b> otevře výsledek v prohlížeči. Tisk "
            "doložky tím není omezen.</p>\n"
            "<h2>Jak načtu uloženou legalizační doložku?</h2>\n"
            "<p>Při tisku legalizace zaškrtněte <b>Uložit doložku</b>. Příště napište do řádku se jménem "
            "žadatele alespoň tři počáteční písmena a rozbalte seznam šipkou; po výběru se vyplní jméno, "
            "adresa, doklad i způsob podpisu. Uložené doložky smažete v <b>Nastavení</b> → <b>Vidimace a "
            "legalizace</b> → <b>Uložené legalizační doložky</b>.</p>\n"
            "<h2>Jak nastavím pořadové číslo v ověřovací knize?</h2>\n"
            "<p>Pořadové číslo je v hlavním okně vedle označení knihy a po každé vytištěné doložce se "
            "samo zvýší. Pokud ho změníte ručně, program pokračuje od nového čísla. Používáte-li více "
            "knih, zapište jejich označení v <b>Nastavení</b> → <b>Ověřovací knihy</b>; každá kniha má "
            "vlastní řadu čísel.</p>\n"
            "<h2>Jak znovu vytisknu štítek do ověřovací knihy?</h2>\n"
            "<p>Klikněte na šipku vedle tlačítka <b>TISK</b> a zvolte <b>Tisk štítku do ověřovací "
            "knihy</b>. Okno se vyplní podle hlavního okna; rozsah pořadových čísel můžete upravit.</p>\n"
            "<h2>Kde jsou moje data a jak je přenesu na jiný počítač?</h2>\n"
            "<p>Ve složce <code>%APPDATA%\\Lorvena</code>: <code>lorvena.ini</code> (nastavení a pořadová "
            "čísla), <code>legalizace.dec</code> (uložené doložky) a <code>logo.bmp</code> (logo obce). "
            "Zkopírujte celou složku při zavřeném programu.</p>\n"
            "<h2>Jak vložím údaje z elektronického občanského průkazu?</h2>\n"
            "<p>Postup je popsán na stránce <a href=\"/edoklady\">eDoklady</a>.</p>\n"));
}

namespace {

// An installer's system, told by its name: each system has its own steps and
// its own data folder, and a page that mixes them misleads.
enum class InstallerSystem { Linux, Windows, Other };

// Only the suffix counts, without regard to case: Setup.EXE and x.msi are Windows, x.deb is Linux,
// and x.tar.gz or a name with no suffix is Other.
InstallerSystem systemOf(const QString& name) {
    if (name.endsWith(u".deb", Qt::CaseInsensitive))
        return InstallerSystem::Linux;
    if (name.endsWith(u".exe", Qt::CaseInsensitive) || name.endsWith(u".msi", Qt::CaseInsensitive))
        return InstallerSystem::Windows;
    return InstallerSystem::Other;
}

// The name is escaped both in the link target and in the link text, so each name gets one
// paragraph. An empty list gives an empty string.
QString links(const QStringList& names) {
    QString html;
    for (const QString& name : names)
        html += QStringLiteral("<p><a href=\"/download/%1\">Stáhnout instalační soubor %2</a></p>\n")
                    .arg(escaped(name), escaped(name));
    return html;
}

// Builds one install command per package inside a single pre block; for a.deb and b.deb that block
// holds two lines.
QString linuxSection(const QStringList& packages) {
    QString commands;
    for (const QString& name : packages)
        commands += QStringLiteral("sudo apt install ./%1\n").arg(escaped(name));
    // The command text goes in through arg(), which does not scan its replacement text for
    // markers, so a percent sign in a package name cannot be replaced again.
    return QStringLiteral("<h2>Linux (Debian, Ubuntu)</h2>\n") + links(packages) +
           QStringLiteral(
               "<p>Stáhněte balíček a nainstalujte ho jako správce příkazem</p>\n<pre>%1</pre>\n"
               "<p>Balíček <code>lorvena</code> je program pro ověřovatele, <code>lorvena-service</code> "
               "webová služba pro server. Novou verzi nainstalujete stejně; nastavení, pořadová čísla, "
               "uložené doložky i logo zůstávají ve složce <code>~/.local/share/Lorvena</code> každého "
               "uživatele a nová verze je převezme.</p>\n")
               .arg(commands);
}

// Needs at least one name, since the instructions name only the first installer; download() calls
// it only with a non-empty list.
QString windowsSection(const QStringList& installers) {
    const QString setup = escaped(installers.first());
    // Both %1 markers get the escaped setup name. The folder names written as %APPDATA% are left
    // alone, because arg() replaces only a percent sign followed by digits.
    return QStringLiteral("<h2>Windows</h2>\n") + links(installers) +
           QStringLiteral(
               "<p>Spusťte stažený soubor <code>%1</code> jako správce a potvrďte složku instalace "
               "(obvykle <code>C:\\Program Files\\Lorvena</code>). Program najdete v nabídce Start. "
               "Na více počítačích nainstalujete program bez dotazů příkazem <code>%1 /S</code>.</p>\n"
               "<p>Novou verzi nainstalujete takto:</p>\n"
               "<ol>\n<li>Zavřete program Lorvena.</li>\n"
               "<li>Spusťte instalační soubor a potvrďte instalaci do stejné složky jako dosud.</li>\n"
               "<li>Spusťte program. Nastavení, pořadová čísla ověřovacích knih, uložené doložky i logo "
               "zůstávají ve složce <code>%APPDATA%\\Lorvena</code> a nová verze je převezme.</li>\n"
               "</ol>\n"
               "<p>Odinstalujete ho v <b>Nastavení</b> → <b>Aplikace</b> → <b>Lorvena</b>. Nastavení a "
               "data zůstávají ve složce <code>%APPDATA%\\Lorvena</code> každého uživatele.</p>\n")
               .arg(setup);
}

} // namespace

// Sorts the names into three groups, keeping their order within each group. The sections then
// always come in the order Windows, Linux, other, whatever the input order: for x.deb, y.msi,
// z.zip the page lists y.msi, then x.deb, then z.zip.
QByteArray download(const QString& version, const QStringList& installerNames) {
    // The version is outside text, so it is escaped before going into the markup.
    QString body =
        QStringLiteral("<p>Nejnovější verze programu Lorvena je <b>%1</b>.</p>\n").arg(escaped(version));
    QStringList linux;
    QStringList windows;
    QStringList other;
    for (const QString& name : installerNames) {
        switch (systemOf(name)) {
        case InstallerSystem::Linux:
            linux << name;
            break;
        case InstallerSystem::Windows:
            windows << name;
            break;
        case InstallerSystem::Other:
            other << name;
            break;
        }
    }
    if (!windows.isEmpty())
        body += windowsSection(windows);
    if (!linux.isEmpty())
        body += linuxSection(linux);
    if (!other.isEmpty())
        body += QStringLiteral("<h2>Další soubory</h2>\n") + links(other);
    // Only an empty name list reaches this fallback; any name at all produces one of the sections
    // above.
    if (installerNames.isEmpty())
        body += QStringLiteral("<p>Instalační soubor vám na požádání pošle autor programu.</p>\n");
    body += QStringLiteral("<p>Verzi, kterou máte, ukazuje stavový řádek hlavního okna a okno "
                           "<b>Nápověda</b> → <b>Informace o programu</b>.</p>\n");
    return layout(QStringLiteral("Stáhnout nejnovější verzi"), body);
}

// Fixed step-by-step page for taking a document's data from a reader app over the clipboard, plus
// what to do when the clipboard holds nothing or the wrong text.
QByteArray edoklady() {
    return layout(
        QStringLiteral("Údaje z aplikace eDoklady"),
        QStringLiteral(
            "<p>Prokazuje-li se žadatel o legalizaci elektronickým dokladem, převezme Lorvena jeho "
            "údaje ze čtečky ověřovatele (aplikace eDoklady) přes schránku.</p>\n"
            "<ol>\n<li>Ve čtečce ověřovatele načtěte doklad žadatele.</li>\n"
            "<li>Ve čtečce klikněte na <b>„Exportovat údaje“</b>.</li>\n"
            "<li>Potom klikněte na <b>„Kopírovat do schránky“</b>.</li>\n"
            "<li>V programu Lorvena na záložce <b>LEGALIZACE</b> klikněte na tlačítko se čtečkou "
            "(<i>Vložit data ze čtečky ověřovatele - eDoklady</i>) vpravo nahoře.</li>\n</ol>\n"
            "<p>Program vyplní jméno, příjmení, datum a místo narození žadatele, adresu trvalého pobytu, "
            "číslo dokladu (jako občanský průkaz občana ČR) a pohlaví. Za sekundu doklad ověří v evidenci "
            "neplatných dokladů. Pořadové číslo, způsob podpisu, datum a ověřovatele zkontrolujte a doplňte "
            "jako obvykle.</p>\n"
            "<h2>Program hlásí, že ve schránce nejsou data</h2>\n"
            "<p>Schránka je prázdná nebo v ní není text – ve čtečce jste pravděpodobně neklikli na "
            "„Kopírovat do schránky“, nebo jste mezitím zkopírovali něco jiného. Zopakujte kroky 2 a 3.</p>\n"
            "<h2>Program hlásí, že ve schránce nejsou správná data</h2>\n"
            "<p>Ve schránce je jiný text než export ze čtečky. Zopakujte kroky 2 a 3 a hned potom "
            "klikněte na tlačítko v programu Lorvena.</p>\n"));
}

// Shows a table with the document kind, number, verdict and its source. Below it come the verdict
// again in a coloured box and the next steps. The outcome chooses the box class, the verdict
// sentence and the advice markup all together.
QByteArray result(const DocumentQuery& query, const RegisterAnswer& answer) {
    QString body = QStringLiteral("<table>\n");
    body += row(QStringLiteral("Druh dokladu"), documentKindName(query.type));
    body += row(QStringLiteral("Číslo dokladu"), query.number);
    QString verdict;
    QString style;
    QString next;
    // The advice strings in this switch are markup written here, so they are appended without
    // escaping; only verdict, which also goes into a row, is plain text.
    switch (answer.outcome) {
    case RegisterAnswer::Outcome::NotListed:
        style = QStringLiteral("ok");
        verdict = QStringLiteral("Doklad není v evidenci neplatných dokladů.");
        next = QStringLiteral(
            "<p>Doklad můžete použít k ověření totožnosti žadatele. Evidence obsahuje jen doklady "
            "nahlášené jako neplatné (ztracené, odcizené, zničené, skončené); jako vždy zkontrolujte, "
            "že doklad nemá prošlou platnost, není poškozený a fotografie odpovídá žadateli.</p>\n");
        break;
    case RegisterAnswer::Outcome::Listed:
        style = QStringLiteral("danger");
        verdict = QStringLiteral("Doklad JE v evidenci neplatných dokladů.");
        next = QStringLiteral(
            "<ol>\n<li>Podle tohoto dokladu totožnost žadatele neověřujte a legalizaci na jeho základě "
            "neprovádějte.</li>\n"
            "<li>Zkontrolujte, zda jste číslo (a sérii) opsali správně – překlep může vést na cizí "
            "doklad.</li>\n"
            "<li>Požádejte žadatele o jiný platný doklad totožnosti.</li>\n"
            "<li>Tvrdí-li žadatel, že doklad je platný, ať se obrátí na úřad, který doklad vydal; "
            "nalezený dříve ztracený doklad se odevzdává tam.</li>\n</ol>\n");
        break;
    case RegisterAnswer::Outcome::Failed:
        style = QStringLiteral("error");
        verdict = QStringLiteral("Ověření se nepodařilo.");
        next = QStringLiteral(
            "<p>Zkuste to za chvíli znovu (tlačítkem v programu nebo obnovením této stránky), nebo doklad "
            "ověřte přímo ve veřejné evidenci neplatných dokladů Ministerstva vnitra. Do té doby posuďte "
            "doklad sami; Lorvena se před tiskem doložky zeptá na potvrzení.</p>\n");
        break;
    }
    body += row(QStringLiteral("Výsledek"), verdict);
    // A copy answer names the copy's date, and it adds the register's failure text when the live
    // register failed before the copy answered. A live answer names the online register, unless
    // the check failed, in which case no source row appears.
    if (answer.source == RegisterAnswer::Source::Copy) {
        body +=
            row(QStringLiteral("Zdroj"), QStringLiteral("podle kopie registru ze dne ") + answer.copyDate);
        if (!answer.failure.isEmpty()) {
            // arg() builds the sentence first, and row() then escapes the whole of it, so the
            // failure text is escaped exactly once.
            body += row(QStringLiteral("On-line registr"),
                        QStringLiteral("neodpověděl (%1), proto odpověděla kopie").arg(answer.failure));
        }
    } else if (answer.outcome != RegisterAnswer::Outcome::Failed) {
        body += row(QStringLiteral("Zdroj"), QStringLiteral("on-line registr Ministerstva vnitra"));
    }
    if (!answer.updated.isEmpty())
        body += row(QStringLiteral("Evidence aktualizována"), answer.updated);
    // The listing date means something only for a listed document, so an empty value or another
    // outcome skips the row.
    if (answer.outcome == RegisterAnswer::Outcome::Listed && !answer.listedSince.isEmpty())
        body += row(QStringLiteral("Evidován jako neplatný od"), answer.listedSince);
    // The reason row appears only for a failed outcome that has a failure text.
    if (answer.outcome == RegisterAnswer::Outcome::Failed && !answer.failure.isEmpty())
        body += row(QStringLiteral("Důvod"), answer.failure);
    body += QStringLiteral("</table>\n");
    // The class is one of the three fixed words chosen above, so only the verdict needs escaping.
    body += QStringLiteral("<p class=\"%1\"><b>%2</b></p>\n").arg(style, escaped(verdict));
    body += QStringLiteral("<h2>Co dělat dál</h2>\n") + next;
    return layout(QStringLiteral("Výsledek ověření dokladu"), body);
}

// For a query the register cannot take: either its type has no known kind name, or its number is
// missing or badly formed. The values are read fully decoded straight from the URL query, and
// row() escapes them for display.
QByteArray unsupportedQuery(const QUrlQuery& query) {
    const QString type = query.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded);
    const QString number = query.queryItemValue(QStringLiteral("number"), QUrl::FullyDecoded);
    QString body = QStringLiteral("<table>\n");
    // The kind row appears only when the type maps to a name; an unknown type is never echoed
    // back.
    if (!documentKindName(type).isEmpty())
        body += row(QStringLiteral("Druh dokladu"), documentKindName(type));
    if (!number.isEmpty()) {
        // A long number is cut so that it cannot swell the page: a 50-character value shows its
        // first 40 characters plus an ellipsis.
        const QString shown = number.size() > 40 ? number.left(40) + QStringLiteral("…") : number;
        body += row(QStringLiteral("Číslo dokladu"), shown);
    }
    body += QStringLiteral("</table>\n");
    // A type with no kind name is the reason given first; otherwise the kind is known and the
    // number must be at fault.
    if (documentKindName(type).isEmpty()) {
        body += QStringLiteral(
            "<p class=\"error\"><b>Tento druh dokladu v evidenci neplatných dokladů ověřit nelze.</b></p>\n"
            "<h2>Co dělat dál</h2>\n<p>Evidence Ministerstva vnitra vede jen občanské průkazy a cestovní "
            "pasy občanů ČR. Průkaz o povolení pobytu, doklady občanů EU, cestovní pasy cizinců a průkazy "
            "vydané MZV posuďte podle jejich vzhledu, platnosti a shody fotografie se žadatelem.</p>\n");
    } else {
        body += QStringLiteral(
            "<p class=\"error\"><b>Číslo dokladu chybí nebo nemá správný tvar.</b></p>\n"
            "<h2>Co dělat dál</h2>\n<p>Číslo dokladu se zapisuje bez mezer a dalších znaků, jen písmena "
            "a číslice (nejvýše 20). Série se píše do vlastního pole hned za číslem. Opravte číslo v "
            "programu; ověření proběhne samo za sekundu.</p>\n");
    }
    return layout(QStringLiteral("Výsledek ověření dokladu"), body);
}

// Fixed page that links back to the root page.
QByteArray notFound() {
    return layout(QStringLiteral("Stránka nenalezena"),
                  QStringLiteral("<p>Tato stránka neexistuje. Pokračujte na <a href=\"/\">úvodní "
                                 "stránku</a>.</p>\n"));
}

// Fixed text stating that only GET and HEAD are answered.
QByteArray methodNotAllowed() {
    return layout(QStringLiteral("Nepodporovaný požadavek"),
                  QStringLiteral("<p>Služba odpovídá jen na požadavky GET a HEAD.</p>\n"));
}

} // namespace Pages
