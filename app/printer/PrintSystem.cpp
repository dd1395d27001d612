#include "app/printer/PrintSystem.h"

#include "base/AppError.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPrinter>
#include <future>
#include <mutex>
#include <thread>

#ifdef LORVENA_HAVE_CUPS
#include <cups/cups.h>
#include <dlfcn.h>
#include <optional>
#elif defined(Q_OS_WIN)
#include <string>
#include <windows.h>
#include <winspool.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

#ifdef LORVENA_HAVE_CUPS
// libcups, with the encryption, Kerberos and Avahi libraries it brings, is
// opened at the first question rather than loaded with the program: the
// start of the program does not need it.
struct Cups {
    decltype(&cupsSetPasswordCB2) setPasswordCB2 = nullptr;
    decltype(&httpConnect2) connect = nullptr;
    decltype(&cupsServer) server = nullptr;
    decltype(&ippPort) port = nullptr;
    decltype(&cupsEncryption) encryption = nullptr;
    decltype(&httpSetTimeout) setTimeout = nullptr;
    decltype(&cupsDoRequest) doRequest = nullptr;
    decltype(&ippNewRequest) newRequest = nullptr;
    decltype(&ippDelete) deleteIpp = nullptr;
    decltype(&httpClose) close = nullptr;
};

// The library's calls, or none where it cannot be opened.
const Cups* cups() {
    static const std::optional<Cups> loaded = []() -> std::optional<Cups> {
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return std::nullopt;
        Cups c;
        bool all = true;
        auto find = [&](auto& call, const char* name) {
            call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            all = all && call;
        };
        find(c.setPasswordCB2, "cupsSetPasswordCB2");
        find(c.connect, "httpConnect2");
        find(c.server, "cupsServer");
        find(c.port, "ippPort");
        find(c.encryption, "cupsEncryption");
        find(c.setTimeout, "httpSetTimeout");
        find(c.doRequest, "cupsDoRequest");
        find(c.newRequest, "ippNewRequest");
        find(c.deleteIpp, "ippDelete");
        find(c.close, "httpClose");
        if (!all)
            return std::nullopt;
        return c;
    }();
    return loaded ? &*loaded : nullptr;
}

struct Deadline {
    Clock::time_point at;
    bool passed = false;
};

// Called by libcups whenever a wait for the server's bytes times out; 0 gives up.
int keepWaiting(http_t*, void* data) {
    auto* deadline = static_cast<Deadline*>(data);
    if (Clock::now() < deadline->at)
        return 1;
    deadline->passed = true;
    return 0;
}

// A queue that wants a password is not asked on a terminal nobody watches.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// The same server, port and encryption that the printer would use: libcups
// reads CUPS_SERVER and client.conf for each thread on its first call.
// Without the library there is nothing to ask (as in a build without it).
PrintSystemAnswer ask(std::chrono::milliseconds limit) {
    const Cups* c = cups();
    if (!c)
        return PrintSystemAnswer::Answers;
    c->setPasswordCB2(noPassword, nullptr);
    Deadline deadline{Clock::now() + limit};
    http_t* http = c->connect(c->server(), c->port(), nullptr, AF_UNSPEC, c->encryption(), 1,
                              int(limit.count()), nullptr);
    if (!http)
        return Clock::now() + std::chrono::milliseconds(50) >= deadline.at ? PrintSystemAnswer::Silent
                                                                           : PrintSystemAnswer::Absent;
    c->setTimeout(http, 0.2, keepWaiting, &deadline);
    ipp_t* response = c->doRequest(http, c->newRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    c->deleteIpp(response);
    c->close(http);
    // Any answer, an error status included, means the server is there and talks.
    return deadline.passed ? PrintSystemAnswer::Silent : PrintSystemAnswer::Answers;
}
#elif defined(Q_OS_WIN)
// Making a QPrinter on Windows asks the spooler for the default printer, opens
// it and reads its settings and driver; for a printer shared by another
// computer that is switched off or out of reach, the spooler waits on the
// network for tens of seconds. The same calls are made here, on the question's
// thread, so that the caller's limit holds: these calls cannot be cancelled,
// and a question still open is waited for again instead of asking anew.
PrintSystemAnswer ask(std::chrono::milliseconds) {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        return PrintSystemAnswer::Absent; // no default printer: nothing to wait for
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size))
        return PrintSystemAnswer::Absent;
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        return PrintSystemAnswer::Answers; // the spooler answered, with an error
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed > 0) {
        std::string info(needed, '\0');
        GetPrinterW(printer, 2, reinterpret_cast<BYTE*>(info.data()), needed, &needed);
    }
    DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    ClosePrinter(printer);
    return PrintSystemAnswer::Answers;
}
#else
PrintSystemAnswer ask(std::chrono::milliseconds) {
    return PrintSystemAnswer::Answers;
}
#endif

} // namespace

PrintSystemAnswer askPrintSystem(std::chrono::milliseconds patience) {
    static std::mutex mutex;
    static std::shared_future<PrintSystemAnswer> open;
    std::shared_future<PrintSystemAnswer> question;
    {
        const std::lock_guard lock(mutex);
        if (!open.valid() || open.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // The thread gives up a little before the caller does, so that it
            // usually reports the silence itself and ends.
            const auto limit =
                std::max(patience - std::chrono::milliseconds(250), std::chrono::milliseconds(100));
            std::promise<PrintSystemAnswer> answer;
            open = answer.get_future().share();
            std::thread([answer = std::move(answer), limit]() mutable {
                answer.set_value(ask(limit));
            }).detach();
        }
        question = open;
    }
    if (question.wait_for(patience) != std::future_status::ready)
        return PrintSystemAnswer::Silent;
    return question.get();
}

std::unique_ptr<QPrinter> openSystemPrinter() {
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (gui)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const PrintSystemAnswer answer = askPrintSystem();
    if (gui)
        QGuiApplication::restoreOverrideCursor();
    if (answer == PrintSystemAnswer::Silent)
        throw AppError(QStringLiteral(
            "Tiskový systém neodpovídá. Zkontrolujte tiskárnu nebo tiskový server a zkuste to znovu."));
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}
