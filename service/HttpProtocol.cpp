/*
 * Reads HTTP/1.0 and 1.1 requests incrementally and builds the bytes of answers. HttpRequestReader
 * keeps received bytes in m_input; m_start marks where the unread part begins and m_scanned how
 * far the end of the head has already been looked for. next() finds the blank line, hands the head
 * to parseHead(), skips any body and yields one request per call. The request's method, path,
 * query and header views point into its own head copy. After a failure the buffer is cleared and
 * every later next() returns Failed.
 */
#include "HttpProtocol.h"

#include <charconv>
#include <cstring>

namespace {

// Characters of a token (method, header name): RFC 9110's tchar.
bool isTokenChar(unsigned char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    // The c != 0 test is needed because strchr() also finds the terminating NUL of its set.
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// A header value: visible characters, blanks and bytes of UTF-8 or Latin-1 text;
// no control character, so no bare CR or LF can split it.
bool isValueChar(unsigned char c) {
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

const char* findCrlf(const char* from, const char* end) {
    for (const char* p = from; p + 1 < end; ++p) {
        // The search stops one byte short of end, so p[1] is always in range; a CR found there
        // without an LF after it lets the loop go on from the next byte.
        p = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p - 1)));
        if (!p)
            return nullptr;
        if (p[1] == '\n')
            return p;
    }
    return nullptr;
}

} // namespace

QByteArrayView reasonPhrase(HttpStatus status) {
    switch (status) {
    case HttpStatus::Ok:
        return "OK";
    case HttpStatus::BadRequest:
        return "Bad Request";
    case HttpStatus::NotFound:
        return "Not Found";
    case HttpStatus::MethodNotAllowed:
        return "Method Not Allowed";
    case HttpStatus::PayloadTooLarge:
        return "Payload Too Large";
    case HttpStatus::UriTooLong:
        return "URI Too Long";
    case HttpStatus::TooManyRequests:
        return "Too Many Requests";
    case HttpStatus::RequestHeaderFieldsTooLarge:
        return "Request Header Fields Too Large";
    case HttpStatus::NotImplemented:
        return "Not Implemented";
    case HttpStatus::HttpVersionNotSupported:
        return "HTTP Version Not Supported";
    }
    // Reached only by a status value that none of the cases name.
    return "Unknown";
}

// The first header whose name matches, ignoring case, is returned; when none matches, the view is
// empty.
QByteArrayView HttpRequest::header(QByteArrayView name) const {
    for (const auto& header : headers) {
        if (equalsIgnoringCase(header.first, name))
            return header.second;
    }
    return {};
}

void HttpRequestReader::append(QByteArrayView bytes) {
    m_input.append(bytes);
}

// Lets the caller read straight into the buffer. commit() then trims it to the number of bytes
// actually filled, counting a negative count, such as a failed read's -1, as none.
char* HttpRequestReader::reserve(qsizetype size) {
    m_reservedAt = m_input.size();
    m_input.resize(m_reservedAt + size);
    return m_input.data() + m_reservedAt;
}

void HttpRequestReader::commit(qsizetype filled) {
    m_input.resize(m_reservedAt + qMax<qsizetype>(0, filled));
}

// The buffer is dropped along with the error, and m_failed makes the failure last for every later
// call.
HttpRequestReader::Result HttpRequestReader::fail(HttpStatus status) {
    m_failed = true;
    m_failure = status;
    m_input.clear();
    m_start = 0;
    m_scanned = 0;
    return Result::Failed;
}

// Only the unread rest is kept, which moves it to the front of the buffer.
HttpRequestReader::Result HttpRequestReader::needMore() {
    // Only the unread rest is kept.
    if (m_start > 0) {
        m_input.remove(0, m_start);
        m_start = 0;
    }
    return Result::NeedMore;
}

HttpRequestReader::Result HttpRequestReader::next(HttpRequest* request) {
    if (m_failed)
        return Result::Failed;

    if (m_inBody) {
        // The service has no use for request bodies; they are read and dropped.
        const qint64 take = qMin<qint64>(m_bodyLeft, m_input.size() - m_start);
        m_start += qsizetype(take);
        m_bodyLeft -= take;
        if (m_bodyLeft > 0)
            return needMore();
        m_inBody = false;
        *request = std::move(m_request);
        m_request = HttpRequest();
        return Result::Request;
    }

    // Empty lines before a request line are allowed and ignored.
    while (m_input.size() - m_start >= 2 && m_input[m_start] == '\r' && m_input[m_start + 1] == '\n') {
        m_start += 2;
        m_scanned = 0;
    }

    const char* begin = m_input.constData() + m_start;
    const qsizetype available = m_input.size() - m_start;
    // The end of the head is looked for only in what is new since the last look.
    const qsizetype from = qMax<qsizetype>(0, m_scanned - 3);
    // Nothing past maxHeadBytes is searched, so a long head costs no more than the limit.
    const qsizetype searchEnd = qMin(available, m_limits.maxHeadBytes);
    qsizetype headEnd = -1;
    // Each LF found is checked for the CR LF CR before it.
    for (qsizetype at = qMax<qsizetype>(from, 3); at < searchEnd; ++at) {
        const void* lf = std::memchr(begin + at, '\n', size_t(searchEnd - at));
        if (!lf)
            break;
        at = static_cast<const char*>(lf) - begin;
        // headEnd is the offset of the first CR in CR LF CR LF.
        if (at >= 3 && begin[at - 1] == '\r' && begin[at - 2] == '\n' && begin[at - 3] == '\r') {
            headEnd = at - 3;
            break;
        }
    }
    if (headEnd < 0) {
        // The limit is full without an end of head. If the request line ended within it, the
        // headers are too large (431); otherwise the line alone is too long (414).
        if (available >= m_limits.maxHeadBytes) {
            // A request line that alone fills the limit is a too long address.
            const bool lineEnded = findCrlf(begin, begin + m_limits.maxHeadBytes) != nullptr;
            return fail(lineEnded ? HttpStatus::RequestHeaderFieldsTooLarge : HttpStatus::UriTooLong);
        }
        m_scanned = available;
        return needMore();
    }

    HttpRequest parsed;
    qint64 bodyLength = 0;
    HttpStatus status = HttpStatus::BadRequest;
    // Up to and with the last header line's CRLF.
    parsed.head = QByteArray(begin, headEnd + 2);
    if (!parseHead(parsed.head.constData(), parsed.head.constData() + parsed.head.size(), &parsed,
                   &bodyLength, &status))
        return fail(status);
    // Skips the four bytes of the terminator.
    m_start += headEnd + 4;
    m_scanned = 0;
    if (bodyLength > 0) {
        m_inBody = true;
        m_bodyLeft = bodyLength;
        m_request = std::move(parsed);
        // Calling itself skips the part of the body that is already buffered, and returns the
        // request straight away when all of it is.
        return next(request);
    }
    *request = std::move(parsed);
    return Result::Request;
}

bool HttpRequestReader::parseHead(const char* begin, const char* end, HttpRequest* request,
                                  qint64* bodyLength, HttpStatus* status) const {
    *status = HttpStatus::BadRequest;
    const char* lineEnd = findCrlf(begin, end);
    if (!lineEnd)
        return false;

    // The request line: method SP target SP version, single spaces.
    const char* p = begin;
    while (p < lineEnd && isTokenChar(static_cast<unsigned char>(*p)))
        ++p;
    // The method must be followed by exactly one space; a second space leaves an empty target,
    // which the next check refuses.
    if (p == begin || p == lineEnd || *p != ' ')
        return false;
    request->method = QByteArrayView(begin, p - begin);
    const char* target = ++p;
    // The target may hold only visible ASCII, no spaces or control bytes.
    while (p<lineEnd&& static_cast<unsigned char>(*p)> 0x20 && static_cast<unsigned char>(*p) < 0x7f)
        ++p;
    if (p == target || p == lineEnd || *p != ' ')
        return false;
    const char* targetEnd = p++;
    const QByteArrayView version(p, lineEnd - p);
    // Only the exact form HTTP/d.d gets past this. A well-formed but other version, such as
    // HTTP/2.0, then gets 505 rather than 400.
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' || version[5] < '0' ||
        version[5] > '9' || version[7] < '0' || version[7] > '9')
        return false;
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1')) {
        *status = HttpStatus::HttpVersionNotSupported;
        return false;
    }
    request->minorVersion = version[7] - '0';

    // The target: a path, or an absolute address whose path is taken.
    QByteArrayView whole(target, targetEnd - target);
    if (whole.contains('#'))
        return false;
    if (whole[0] != '/') {
        qsizetype schemeEnd = -1;
        if (whole.size() > 7 && equalsIgnoringCase(whole.first(7), "http://"))
            schemeEnd = 7;
        else if (whole.size() > 8 && equalsIgnoringCase(whole.first(8), "https://"))
            schemeEnd = 8;
        if (schemeEnd < 0)
            return false;
        qsizetype pathAt = schemeEnd;
        while (pathAt < whole.size() && whole[pathAt] != '/' && whole[pathAt] != '?')
            ++pathAt;
        if (pathAt == schemeEnd)
            return false; // no host
        whole = whole.sliced(pathAt);
    }
    const qsizetype question = whole.indexOf('?');
    const QByteArrayView path = question < 0 ? whole : whole.first(question);
    request->path = path.isEmpty() ? QByteArrayView("/") : path;
    if (question >= 0)
        request->query = whole.sliced(question + 1);

    // Header lines.
    bool close = false;
    bool keepAlive = false;
    bool hasLength = false;
    bool chunkedOrOther = false;
    qint64 length = 0;
    // The head ends with a CRLF, so the last line's lineEnd + 2 equals end and the loop stops
    // there.
    for (p = lineEnd + 2; p < end; p = lineEnd + 2) {
        lineEnd = findCrlf(p, end);
        if (!lineEnd)
            return false;
        // A continued line (obsolete folding) or a blank before the colon could
        // be read differently by another server on the way.
        const char* name = p;
        while (p < lineEnd && isTokenChar(static_cast<unsigned char>(*p)))
            ++p;
        if (p == name || p == lineEnd || *p != ':')
            return false;
        const QByteArrayView headerName(name, p - name);
        ++p;
        while (p < lineEnd && isBlank(*p))
            ++p;
        const char* valueEnd = lineEnd;
        // Blanks after the value are not part of it.
        while (valueEnd > p && isBlank(valueEnd[-1]))
            --valueEnd;
        for (const char* c = p; c < valueEnd; ++c) {
            if (!isValueChar(static_cast<unsigned char>(*c)))
                return false;
        }
        const QByteArrayView value(p, valueEnd - p);
        if (request->headers.size() >= m_limits.maxHeaders) {
            *status = HttpStatus::RequestHeaderFieldsTooLarge;
            return false;
        }
        request->headers.append({headerName, value});

        if (equalsIgnoringCase(headerName, "Content-Length")) {
            // At most 18 digits, so number * 10 + digit cannot overflow a qint64, whose largest
            // value has 19 digits.
            if (value.isEmpty() || value.size() > 18)
                return false;
            qint64 number = 0;
            for (char c : value) {
                if (c < '0' || c > '9')
                    return false;
                number = number * 10 + (c - '0');
            }
            // Repeated Content-Length headers must agree; when they differ, where the body ends is
            // unclear.
            if (hasLength && number != length)
                return false;
            hasLength = true;
            length = number;
        } else if (equalsIgnoringCase(headerName, "Transfer-Encoding")) {
            // Any Transfer-Encoding, whatever its value, counts.
            chunkedOrOther = true;
        } else if (equalsIgnoringCase(headerName, "Connection")) {
            qsizetype from = 0;
            // The options are split on commas and trimmed, so "keep-alive, Upgrade" finds
            // keep-alive.
            while (from <= value.size()) {
                qsizetype comma = value.indexOf(',', from);
                if (comma < 0)
                    comma = value.size();
                const QByteArrayView option = value.sliced(from, comma - from).trimmed();
                if (equalsIgnoringCase(option, "close"))
                    close = true;
                else if (equalsIgnoringCase(option, "keep-alive"))
                    keepAlive = true;
                from = comma + 1;
            }
        }
    }
    if (chunkedOrOther) {
        // Where such a body ends is not worked out here: the connection cannot go on.
        *status = hasLength ? HttpStatus::BadRequest : HttpStatus::NotImplemented;
        return false;
    }
    if (length > m_limits.maxBodyBytes) {
        *status = HttpStatus::PayloadTooLarge;
        return false;
    }
    // HTTP/1.1 stays open unless the client asks to close; HTTP/1.0 stays open only when it asks
    // for keep-alive.
    request->keepAlive = !close && (request->minorVersion == 1 || keepAlive);
    *bodyLength = length;
    return true;
}

QByteArray httpResponse(HttpStatus status, const QByteArray& contentType, const QByteArray& body,
                        const QList<QPair<QByteArray, QByteArray>>& headers, bool headOnly,
                        HttpConnectionMode mode) {
    // Measured first and written once: this is on the way of every answer.
    char code[8];
    // 8 bytes hold any three-digit status code, and 24 bytes hold any 64-bit length in decimal.
    const auto codeEnd = std::to_chars(code, code + sizeof code, int(status)).ptr;
    char length[24];
    const auto lengthEnd = std::to_chars(length, length + sizeof length, body.size()).ptr;
    const QByteArrayView reason = reasonPhrase(status);
    // For any other mode no Connection header is written, since HTTP/1.1 stays open by default.
    const QByteArrayView connection =
        mode == HttpConnectionMode::Close             ? QByteArrayView("Connection: close\r\n")
        : mode == HttpConnectionMode::KeepAliveHttp10 ? QByteArrayView("Connection: keep-alive\r\n")
                                                      : QByteArrayView();
    const QByteArrayView parts[] = {"HTTP/1.1 ",
                                    QByteArrayView(code, codeEnd - code),
                                    " ",
                                    reason,
                                    "\r\nContent-Type: ",
                                    contentType,
                                    "\r\nContent-Length: ",
                                    QByteArrayView(length, lengthEnd - length),
                                    "\r\n"};
    // The 2 is the blank line that ends the head. With headOnly, the body's bytes are left out
    // while Content-Length still gives its size.
    qsizetype size = connection.size() + 2 + (headOnly ? 0 : body.size());
    for (QByteArrayView part : parts)
        size += part.size();
    for (const auto& header : headers)
        size += header.first.size() + header.second.size() + 4;

    QByteArray out(size, Qt::Uninitialized);
    char* p = out.data();
    const auto put = [&p](QByteArrayView part) {
        // Empty parts are skipped, so memcpy() is never handed the data pointer of an empty view.
        if (!part.isEmpty())
            std::memcpy(p, part.data(), size_t(part.size()));
        p += part.size();
    };
    for (QByteArrayView part : parts)
        put(part);
    for (const auto& header : headers) {
        put(header.first);
        put(": ");
        put(header.second);
        put("\r\n");
    }
    put(connection);
    put("\r\n");
    if (!headOnly)
        put(body);
    // The write pointer must end exactly at the measured size.
    Q_ASSERT(p == out.constData() + out.size());
    return out;
}
