#pragma once

#include "ConnectionGuard.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Everything the service can be told at start: command-line options, with the
// register's address also taken from LORVENA_REGISTER_URL. A default-made
// value holds the defaults of the option table (ServiceOptions.cpp), the one
// place that spells them, for the help text as for the service.
struct ServiceOptions {
    static constexpr const char* kRegisterUrl = "https://aplikace.mv.gov.cz/neplatne-doklady/doklady.aspx";
    static constexpr const char* kMirrorSourceUrl =
        "https://aplikace.mv.gov.cz/neplatne-doklady/ViewFile.aspx";

    ServiceOptions();

    QHostAddress address;
    quint16 port = 0;
    QUrl registerUrl;
    int registerTimeoutMs = 0;
    int cacheTtlMs = 0;
    int cacheSize = 0;
    double ratePerSecond = 0;
    double burst = 0;
    QString certificateFile;
    QString keyFile;
    bool trustForwarded = false; // behind a reverse proxy on this machine
    QStringList installerFiles;  // offered on the download page when given
    ConnectionLimits limits;
    QString mirrorDirectory; // a local copy of the register's open data is kept here when given
    QUrl mirrorSourceUrl;
    int mirrorMaxAgeHours = 0; // a younger copy answers without asking the register

    bool tls() const { return !certificateFile.isEmpty(); }
};

// Reads the arguments (the first one is the program name). On a mistake
// returns nothing and puts a Czech message into `error`; "--help" and
// "--version" are left to the caller through `helpText`.
std::optional<ServiceOptions> parseServiceOptions(const QStringList& arguments, QString* error,
                                                  QString* helpText = nullptr);
