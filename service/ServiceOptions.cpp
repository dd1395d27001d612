/*
 * Turns the service's command line, and for some options an environment variable, into a
 * ServiceOptions. One table of options drives three things: the --help text with each default
 * filled in, the conversion and range check of every value, and the defaults a freshly made
 * ServiceOptions starts from. parseServiceOptions builds the parser from the table, handles --help
 * and stray arguments, then starts from the defaults and overwrites them with each option that was
 * given, and finally checks the options that depend on each other. Each option's store function
 * writes the converted QVariant into its own field.
 */
#include "ServiceOptions.h"

#include <QCommandLineParser>
#include <QVariant>

#include <optional>

namespace {

// How the text of an option becomes its value.
enum class Kind {
    Switch,     // no value: given or not
    Whole,      // an integer within [low, high]
    Number,     // a decimal number within [low, high]
    Address,    // an IP address to listen on
    WebAddress, // an http or https URL with a host
    Text,       // a file or folder; empty is refused when `refusal` says so
    Texts,      // a file, repeatable
};

// One option: what --help says of it, its default written as one would type
// it, and where its value goes. The defaults are read through the same rules
// as the command line, so a default-made ServiceOptions holds exactly what
// the help text promises.
struct Option {
    const char* name;
    const char* valueName = nullptr; // none for a switch
    const char* help = nullptr;      // "%1" shows the default
    Kind kind = Kind::Text;
    // Only options with a default are touched by the constructor; cert, key, installer, mirror and
    // trust-forwarded keep the member's own initial value until given.
    const char* byDefault = nullptr;
    // Read only for Whole and Number; for Whole they are compared as doubles but printed truncated
    // to integers in the refusal message.
    double low = 0;
    double high = 0;
    const char* refusal = nullptr;     // for a value that is not one; "%1" shows it
    const char* environment = nullptr; // read when the option is not given
    // Gets an int for Whole, a double for Number, a QString for Address and Text, a QUrl for
    // WebAddress, a bool for Switch and a QStringList for Texts; cache-ttl multiplies by 1000, so
    // its high of 3600 gives 3600000 ms.
    void (*store)(ServiceOptions&, const QVariant&) = nullptr;
};

// readGiven walks this table in order and stops at the first refusal, so when two values are bad
// the message names the one listed earlier here, not the one typed first.
const Option kOptions[] = {
    {.name = "address",
     .valueName = "adresa",
     .help = "Adresa, na které služba naslouchá (%1).",
     .kind = Kind::Address,
     .byDefault = "127.0.0.1",
     .refusal = "Neplatná adresa: %1",
     .store = [](ServiceOptions& o, const QVariant& v) { o.address = QHostAddress(v.toString()); }},
    {.name = "port",
     .valueName = "port",
     .help = "Port (%1).",
     .kind = Kind::Whole,
     .byDefault = "8080",
     .low = 0,
     .high = 65535,
     .store = [](ServiceOptions& o, const QVariant& v) { o.port = quint16(v.toInt()); }},
    {.name = "register",
     .valueName = "url",
     .help = "Adresa registru neplatných dokladů (také LORVENA_REGISTER_URL).",
     .kind = Kind::WebAddress,
     .byDefault = ServiceOptions::kRegisterUrl,
     .refusal = "Neplatná adresa registru: %1",
     .environment = "LORVENA_REGISTER_URL",
     .store = [](ServiceOptions& o, const QVariant& v) { o.registerUrl = v.toUrl(); }},
    {.name = "register-timeout",
     .valueName = "ms",
     .help = "Nejdelší čekání na registr v ms (%1).",
     .kind = Kind::Whole,
     .byDefault = "5000",
     .low = 100,
     .high = 60000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.registerTimeoutMs = v.toInt(); }},
    {.name = "cache-ttl",
     .valueName = "s",
     .help = "Jak dlouho platí odpověď registru, v sekundách (%1).",
     .kind = Kind::Whole,
     .byDefault = "60",
     .low = 0,
     .high = 3600,
     .store = [](ServiceOptions& o, const QVariant& v) { o.cacheTtlMs = v.toInt() * 1000; }},
    {.name = "cache-size",
     .valueName = "počet",
     .help = "Nejvýše uložených odpovědí (%1).",
     .kind = Kind::Whole,
     .byDefault = "10000",
     .low = 0,
     .high = 1000000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.cacheSize = v.toInt(); }},
    {.name = "rate",
     .valueName = "počet",
     .help = "Požadavků za sekundu na jednoho klienta (%1).",
     .kind = Kind::Number,
     .byDefault = "5",
     .low = 0.01,
     .high = 100000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.ratePerSecond = v.toDouble(); }},
    {.name = "burst",
     .valueName = "počet",
     .help = "Požadavků najednou na jednoho klienta (%1).",
     .kind = Kind::Number,
     .byDefault = "20",
     .low = 1,
     .high = 100000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.burst = v.toDouble(); }},
    {.name = "max-connections",
     .valueName = "počet",
     .help = "Nejvýše otevřených spojení (%1).",
     .kind = Kind::Whole,
     .byDefault = "512",
     .low = 1,
     .high = 100000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.limits.maxConnections = v.toInt(); }},
    {.name = "max-connections-per-client",
     .valueName = "počet",
     .help = "Nejvýše otevřených spojení z jedné adresy (%1).",
     .kind = Kind::Whole,
     .byDefault = "32",
     .low = 1,
     .high = 100000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.limits.maxPerClient = v.toInt(); }},
    {.name = "idle-timeout",
     .valueName = "ms",
     .help = "Nečinné spojení se zavře po ms (%1).",
     .kind = Kind::Whole,
     .byDefault = "30000",
     .low = 100,
     .high = 3600000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.limits.idleTimeoutMs = v.toInt(); }},
    {.name = "header-timeout",
     .valueName = "ms",
     .help = "Spojení, které do tolika ms nedošle celou hlavičku požadavku, se zavře (%1).",
     .kind = Kind::Whole,
     .byDefault = "5000",
     .low = 100,
     .high = 600000,
     .store = [](ServiceOptions& o, const QVariant& v) { o.limits.headerTimeoutMs = v.toInt(); }},
    {.name = "cert",
     .valueName = "soubor",
     .help = "Certifikát pro HTTPS (PEM).",
     .store = [](ServiceOptions& o, const QVariant& v) { o.certificateFile = v.toString(); }},
    {.name = "key",
     .valueName = "soubor",
     .help = "Soukromý klíč k certifikátu (PEM).",
     .store = [](ServiceOptions& o, const QVariant& v) { o.keyFile = v.toString(); }},
    {.name = "trust-forwarded",
     .help = "Za reverzní proxy na tomto počítači: klienta určí hlavička X-Forwarded-For.",
     .kind = Kind::Switch,
     .store = [](ServiceOptions& o, const QVariant& v) { o.trustForwarded = v.toBool(); }},
    {.name = "installer",
     .valueName = "soubor",
     .help = "Instalační soubor nabízený na stránce /download/ (lze zadat vícekrát, např. balíčky .deb).",
     .kind = Kind::Texts,
     .store = [](ServiceOptions& o, const QVariant& v) { o.installerFiles = v.toStringList(); }},
    {.name = "mirror",
     .valueName = "složka",
     .help = "Složka s místní kopií seznamů neplatných dokladů (bez ní se ptá jen registru).",
     .refusal = "Volba --mirror chce složku.",
     .store = [](ServiceOptions& o, const QVariant& v) { o.mirrorDirectory = v.toString(); }},
    {.name = "mirror-source",
     .valueName = "url",
     .help = "Odkud se seznamy stahují, jako URL?typ_dokladu=0, 1 a 2 (%1).",
     .kind = Kind::WebAddress,
     .byDefault = ServiceOptions::kMirrorSourceUrl,
     .refusal = "Neplatná adresa seznamů: %1",
     .store = [](ServiceOptions& o, const QVariant& v) { o.mirrorSourceUrl = v.toUrl(); }},
    {.name = "mirror-max-age",
     .valueName = "hodiny",
     .help = "Jak stará kopie smí odpovídat bez dotazu na registr, v hodinách (%1).",
     .kind = Kind::Whole,
     .byDefault = "36",
     .low = 1,
     .high = 168,
     .store = [](ServiceOptions& o, const QVariant& v) { o.mirrorMaxAgeHours = v.toInt(); }},
};

QString nameOf(const Option& option) {
    return QString::fromLatin1(option.name);
}

std::optional<QUrl> webUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return std::nullopt;
    return url;
}

// The value of `text` for `option`, or nothing and a Czech message in `error`.
std::optional<QVariant> convert(const Option& option, const QString& text, QString* error) {
    // A refusal without "%1", such as the one for --mirror, is used as it stands.
    auto refused = [&] {
        const QString message = QString::fromUtf8(option.refusal);
        *error = message.contains(u"%1") ? message.arg(text) : message;
        return std::nullopt;
    };
    switch (option.kind) {
    // toInt fails on text that is not a plain integer or does not fit an int, so "8080.0" is
    // refused, and "70000" parses but fails the port's high of 65535.
    case Kind::Whole: {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok || value < option.low || value > option.high) {
            *error = QStringLiteral("Volba --%1 chce celé číslo od %2 do %3.")
                         .arg(nameOf(option))
                         .arg(qint64(option.low))
                         .arg(qint64(option.high));
            return std::nullopt;
        }
        return QVariant(value);
    }
    // Bounds are inclusive: --rate 0 is refused by its low of 0.01, while --rate 0.01 passes.
    case Kind::Number: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || value < option.low || value > option.high) {
            *error = QStringLiteral("Volba --%1 chce číslo od %2 do %3.")
                         .arg(nameOf(option))
                         .arg(option.low)
                         .arg(option.high);
            return std::nullopt;
        }
        return QVariant(value);
    }
    // Only checks that the text is a literal address ("localhost" is refused); the text itself is
    // kept and the store turns it into a QHostAddress again.
    case Kind::Address:
        if (QHostAddress address; !address.setAddress(text))
            return refused();
        return QVariant(text);
    case Kind::WebAddress:
        if (const auto url = webUrl(text))
            return QVariant(*url);
        return refused();
    // Of the Text options only --mirror has a refusal, so an empty --cert or --key is accepted and
    // left for checkTogether to judge.
    case Kind::Text:
        if (text.isEmpty() && option.refusal)
            return refused();
        return QVariant(text);
    // With this table neither kind reaches convert: readGiven handles both before calling it and
    // neither has a default.
    case Kind::Switch:
    case Kind::Texts:
        break;
    }
    return QVariant(text);
}

void addOptions(QCommandLineParser& parser) {
    for (const Option& option : kOptions) {
        QString help = QString::fromUtf8(option.help);
        // The default shows only where the help has "%1"; --register has a default but its help
        // names the environment variable instead.
        if (option.byDefault && help.contains(u"%1"))
            help = help.arg(QString::fromUtf8(option.byDefault));
        if (option.valueName)
            parser.addOption(QCommandLineOption(nameOf(option), help, QString::fromUtf8(option.valueName)));
        else
            parser.addOption(QCommandLineOption(nameOf(option), help));
    }
}

// The text an option was given: on the command line, else in its
// environment variable; an empty one there stands for the default.
std::optional<QString> givenText(const QCommandLineParser& parser, const Option& option) {
    // The command line wins over the environment; an option with neither given keeps its default.
    QString text;
    if (parser.isSet(nameOf(option)))
        text = parser.value(nameOf(option));
    else if (option.environment)
        text = qEnvironmentVariable(option.environment);
    else
        return std::nullopt;
    // This applies to command-line text too: for an option with an environment variable,
    // --register "" counts as not given and the default stays.
    if (option.environment && text.isEmpty())
        return std::nullopt;
    return text;
}

// Puts every option given into `options`; false at the first that is refused.
bool readGiven(const QCommandLineParser& parser, ServiceOptions* options, QString* error) {
    // Switch and Texts options are stored on every run, as false or an empty list when absent; the
    // others only when given, so the constructor's defaults survive.
    for (const Option& option : kOptions) {
        if (option.kind == Kind::Switch) {
            option.store(*options, parser.isSet(nameOf(option)));
            continue;
        }
        if (option.kind == Kind::Texts) {
            option.store(*options, parser.values(nameOf(option)));
            continue;
        }
        const auto text = givenText(parser, option);
        if (!text)
            continue;
        const auto value = convert(option, *text, error);
        if (!value)
            return false;
        option.store(*options, *value);
    }
    return true;
}

// What no single option can tell.
bool checkTogether(const ServiceOptions& options, QString* error) {
    // Both or neither: one without the other is refused, and an empty value counts as not given.
    if (options.certificateFile.isEmpty() != options.keyFile.isEmpty()) {
        *error = QStringLiteral("Pro HTTPS je potřeba zadat certifikát (--cert) i klíč (--key).");
        return false;
    }
    return true;
}

} // namespace

// Converts each default through the same convert() a typed value goes through.
ServiceOptions::ServiceOptions() {
    for (const Option& option : kOptions) {
        if (!option.byDefault)
            continue;
        QString error;
        const auto value = convert(option, QString::fromUtf8(option.byDefault), &error);
        // Q_ASSERT stops only debug builds; in a release build a refused default is skipped and
        // the member keeps its initial value.
        Q_ASSERT_X(value, option.name, "a default the option's own rules refuse");
        if (value)
            option.store(*this, *value);
    }
}

// Returns nothing both on an error and after --help; callers tell them apart by which of `error`
// and `helpText` was written. `error` is written without a null check, `helpText` only when
// non-null.
std::optional<ServiceOptions> parseServiceOptions(const QStringList& arguments, QString* error,
                                                  QString* helpText) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Webová služba programu Lorvena: ověření dokladů v registru neplatných dokladů "
                       "a stránky nápovědy."));
    const auto help = parser.addHelpOption();
    addOptions(parser);

    // Fails on an unknown option or an option missing its value, before any value is converted.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        if (helpText)
            *helpText = parser.helpText();
        return std::nullopt;
    }
    // No positional arguments are declared, so any bare word on the command line is refused here.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("Neznámý argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    // Starts from the table's defaults; readGiven overwrites only what was given.
    ServiceOptions options;
    if (!readGiven(parser, &options, error) || !checkTogether(options, error))
        return std::nullopt;
    return options;
}
