// The request reader on its own: what it takes, what it refuses, and that the
// pieces in which bytes arrive make no difference.
#include "HttpProtocol.h"

#include <QTest>

namespace {

// Limits small enough that short test input can hit them. The head may be 256 bytes, the body 64
// and the headers 4. For example, "Content-Length: 65" goes one byte over the body limit and five
// headers go one over the header limit.
HttpRequestReader::Limits smallLimits() {
    HttpRequestReader::Limits limits;
    limits.maxHeadBytes = 256;
    limits.maxBodyBytes = 64;
    limits.maxHeaders = 4;
    return limits;
}

// The outcome of feeding one input: the requests taken in order and, if reading stopped, the
// status the reader failed with; `failure` stays Ok otherwise.
struct Taken {
    QList<HttpRequest> requests;
    bool failed = false;
    HttpStatus failure = HttpStatus::Ok;
};

// Feeds `bytes` in pieces of `piece` bytes (all at once when 0), taking every request.
Taken takeAll(const QByteArray& bytes, qsizetype piece = 0,
              const HttpRequestReader::Limits& limits = HttpRequestReader::Limits()) {
    // A fresh reader for every call, so no state carries over from one row or piece size to the
    // next.
    HttpRequestReader reader(limits);
    Taken taken;
    // A piece of 0 means the whole input at once. qMax keeps the step at least 1, so it is never
    // zero.
    const qsizetype step = piece > 0 ? piece : qMax<qsizetype>(1, bytes.size());
    // Feeding stops at the first failure; bytes after it are never given to the reader.
    for (qsizetype at = 0; at < bytes.size() && !taken.failed; at += step) {
        // mid() clips the last piece, so an input of 10 bytes fed in pieces of 3 gives pieces of
        // 3, 3, 3 and 1.
        const QByteArray chunk = bytes.mid(at, step);
        // Half through the socket-style interface, half by copying.
        if ((at / step) % 2 == 0) {
            // Even-numbered pieces reserve 7 bytes more than they fill and commit only what was
            // copied. This checks that the count passed to commit, not the size reserved, decides
            // what the reader takes. Odd-numbered pieces go through append.
            char* space = reader.reserve(chunk.size() + 7);
            memcpy(space, chunk.constData(), size_t(chunk.size()));
            reader.commit(chunk.size());
        } else {
            reader.append(chunk);
        }
        // After each piece every complete request is taken. NeedMore ends the loop, and so does
        // Failed, after recording the reader's status.
        for (;;) {
            HttpRequest request;
            const auto result = reader.next(&request);
            // The request is stored by value, since the next call to next() overwrites the local.
            if (result == HttpRequestReader::Result::Request) {
                taken.requests.append(request);
                continue;
            }
            if (result == HttpRequestReader::Result::Failed) {
                taken.failed = true;
                taken.failure = reader.failure();
            }
            break;
        }
    }
    return taken;
}

} // namespace

class HttpProtocolTest : public QObject {
    Q_OBJECT

private slots:
    // Each row holds one request and its expected method, path, query, minor version and
    // keep-alive. wellFormed feeds every row twice in a row.
    void wellFormed_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("minor");
        QTest::addColumn<bool>("keepAlive");
        // A GET with a Host header: the path and query are split at the "?", and HTTP/1.1 keeps
        // the connection by default.
        QTest::newRow("plain GET") << QByteArray("GET /a/b?x=1&y=2 HTTP/1.1\r\nHost: h\r\n\r\n")
                                   << QByteArray("GET") << QByteArray("/a/b") << QByteArray("x=1&y=2") << 1
                                   << true;
        QTest::newRow("no headers at all") << QByteArray("HEAD / HTTP/1.1\r\n\r\n") << QByteArray("HEAD")
                                           << QByteArray("/") << QByteArray() << 1 << true;
        // A "?" with nothing after it gives an empty query, and the path ends before the "?".
        QTest::newRow("empty query") << QByteArray("GET /x? HTTP/1.1\r\n\r\n") << QByteArray("GET")
                                     << QByteArray("/x") << QByteArray("") << 1 << true;
        // Percent escapes are not decoded: path and query come out byte for byte as they were
        // sent.
        QTest::newRow("percent escapes kept as sent")
            << QByteArray("GET /a%20b?n=%C4%8C HTTP/1.1\r\n\r\n") << QByteArray("GET") << QByteArray("/a%20b")
            << QByteArray("n=%C4%8C") << 1 << true;
        // For an absolute target the scheme, host and port are dropped and only the path and query
        // are kept.
        QTest::newRow("absolute target")
            << QByteArray("GET http://example.org:8080/p?q HTTP/1.1\r\n\r\n") << QByteArray("GET")
            << QByteArray("/p") << QByteArray("q") << 1 << true;
        // The scheme is matched regardless of case, and a target with no path gets "/".
        QTest::newRow("absolute target without a path")
            << QByteArray("GET HTTPS://example.org?q=1 HTTP/1.1\r\n\r\n") << QByteArray("GET")
            << QByteArray("/") << QByteArray("q=1") << 1 << true;
        // Blank lines before the request line are skipped rather than refused.
        QTest::newRow("empty lines before the request")
            << QByteArray("\r\n\r\nGET / HTTP/1.1\r\n\r\n") << QByteArray("GET") << QByteArray("/")
            << QByteArray() << 1 << true;
        // The Connection header is read as a comma list without regard to case, and a "close"
        // token anywhere in it turns keep-alive off even next to "Keep-Alive".
        QTest::newRow("close asked") << QByteArray("GET / HTTP/1.1\r\nConnection: Keep-Alive, CLOSE\r\n\r\n")
                                     << QByteArray("GET") << QByteArray("/") << QByteArray() << 1 << false;
        // For HTTP/1.0 the minor version is 0 and the connection closes by default.
        QTest::newRow("HTTP/1.0 closes by default")
            << QByteArray("GET / HTTP/1.0\r\n\r\n") << QByteArray("GET") << QByteArray("/") << QByteArray()
            << 0 << false;
        // A keep-alive token keeps an HTTP/1.0 connection; the header name and value match without
        // regard to case, even with no space after the colon.
        QTest::newRow("HTTP/1.0 asking to keep")
            << QByteArray("GET / HTTP/1.0\r\nconnection:keep-alive\r\n\r\n") << QByteArray("GET")
            << QByteArray("/") << QByteArray() << 0 << true;
        // The reader accepts any method token and leaves judging it to its callers.
        QTest::newRow("other methods are read, not judged")
            << QByteArray("BREW /pot HTTP/1.1\r\n\r\n") << QByteArray("BREW") << QByteArray("/pot")
            << QByteArray() << 1 << true;
        // The body is consumed by its Content-Length and not returned. With the input doubled, the
        // second request must start right after "hello".
        QTest::newRow("body read and dropped")
            << QByteArray("POST /f HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << QByteArray("POST")
            << QByteArray("/f") << QByteArray() << 1 << true;
        // A repeated Content-Length is accepted when both give the same number; "02" equals 2
        // here.
        QTest::newRow("same length twice")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\n"
                          "content-length: 02\r\n\r\nab")
            << QByteArray("POST") << QByteArray("/") << QByteArray() << 1 << true;
    }
    // Every row is also fed a byte at a time and in pieces of 3 and 10 bytes,
    // and twice in a row on one connection: the pieces change nothing.
    void wellFormed() {
        // Each row is fed whole, a byte at a time, and in pieces of 3 and 10 bytes, always doubled
        // on one reader. Exactly two equal requests must come out, which shows that the reader's
        // state resets between requests.
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(int, minor);
        QFETCH(bool, keepAlive);
        for (qsizetype piece : {0, 1, 3, 10}) {
            const Taken taken = takeAll(bytes + bytes, piece);
            // On failure the message names the piece size and the HTTP status the reader stopped
            // with.
            QVERIFY2(!taken.failed,
                     qPrintable(QStringLiteral("pieces of %1: %2").arg(piece).arg(int(taken.failure))));
            QCOMPARE(taken.requests.size(), 2);
            for (const HttpRequest& request : taken.requests) {
                QCOMPARE(request.method.toByteArray(), method);
                QCOMPARE(request.path.toByteArray(), path);
                QCOMPARE(request.query.toByteArray(), query);
                QCOMPARE(request.minorVersion, minor);
                QCOMPARE(request.keepAlive, keepAlive);
            }
        }
    }

    // Header lookup ignores case. Values lose the spaces and tab around them but keep those
    // inside.
    void headersAreKept() {
        const Taken taken =
            takeAll("GET / HTTP/1.1\r\nHost: h\r\nX-Forwarded-For:  1.2.3.4, 5.6.7.8 \t\r\nX-Empty:\r\n\r\n");
        QCOMPARE(taken.requests.size(), 1);
        const HttpRequest& request = taken.requests.first();
        QCOMPARE(request.header("x-forwarded-for").toByteArray(), QByteArray("1.2.3.4, 5.6.7.8"));
        QCOMPARE(request.header("HOST").toByteArray(), QByteArray("h"));
        // A header sent with an empty value gives an empty but non-null view, while an absent
        // header gives a null one, so callers can tell the two apart.
        QVERIFY(request.header("X-Empty").isEmpty());
        QVERIFY(!request.header("X-Empty").isNull());
        QVERIFY(request.header("Cookie").isNull());
    }

    // Whatever is not a well-formed request ends the connection with a status.
    void malformed_data() {
        // Each row pairs bad input with the status the reader must fail with. 400 is for malformed
        // syntax, 505 for a version above 1.x, 413 for a body over the limit, 501 for chunked
        // encoding, 431 for a head too large or with too many headers, and 414 for a request line
        // that never ends within the limit.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        const int bad = 400;
        QTest::newRow("words") << QByteArray("GARBAGE\r\n\r\n") << bad;
        // fromRawData with an explicit length of 18 keeps the leading NUL byte, which a C string
        // would end at.
        QTest::newRow("binary") << QByteArray::fromRawData("\x00\xff\xfe\x01 nonsense \r\n\r\n", 18) << bad;
        QTest::newRow("no version") << QByteArray("GET /x\r\n\r\n") << bad;
        // Exactly one space may separate the parts of the request line; two spaces or a tab are
        // refused.
        QTest::newRow("two spaces") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("space in the target") << QByteArray("GET /a b HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("tab for a space") << QByteArray("GET\t/ HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("lower-case version") << QByteArray("GET / http/1.1\r\n\r\n") << bad;
        // Each version number must be a single digit, so "1.10" is malformed (400) rather than an
        // unsupported version (505).
        QTest::newRow("version with three digits") << QByteArray("GET / HTTP/1.10\r\n\r\n") << bad;
        QTest::newRow("version 2.0") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("version 9.9") << QByteArray("GET / HTTP/9.9\r\n\r\n") << 505;
        // Only origin-form and absolute targets are accepted; "*" and host:port targets get 400.
        QTest::newRow("asterisk target") << QByteArray("OPTIONS * HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("authority target") << QByteArray("CONNECT example.org:443 HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("absolute target without host") << QByteArray("GET http:///x HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("fragment") << QByteArray("GET /x#y HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("DEL in the target") << QByteArray("GET /x\x7f HTTP/1.1\r\n\r\n") << bad;
        // Bytes outside printable ASCII in the target are refused, whether DEL or UTF-8.
        QTest::newRow("UTF-8 in the target") << QByteArray("GET /\xc4\x8c HTTP/1.1\r\n\r\n") << bad;
        QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n") << bad;
        QTest::newRow("blank before colon") << QByteArray("GET / HTTP/1.1\r\nHost : x\r\n\r\n") << bad;
        QTest::newRow("empty header name") << QByteArray("GET / HTTP/1.1\r\n: x\r\n\r\n") << bad;
        // A line that starts with blanks continues the previous header. Such folding is refused.
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n") << bad;
        // A lone LF or CR inside the head is refused. Otherwise a Content-Length could hide inside
        // another header's line.
        QTest::newRow("bare LF in a header")
            << QByteArray("GET / HTTP/1.1\r\nX-A: 1\nContent-Length: 5\r\n\r\n") << bad;
        QTest::newRow("bare CR in a header") << QByteArray("GET / HTTP/1.1\r\nX-A: 1\rX\r\n\r\n") << bad;
        // The length 28 covers the whole literal. "\0002" is a NUL followed by the digit 2 inside
        // the header value.
        QTest::newRow("NUL in a header")
            << QByteArray::fromRawData("GET / HTTP/1.1\r\nX-A: 1\0002\r\n\r\n", 28) << bad;
        QTest::newRow("negative length") << QByteArray("GET / HTTP/1.1\r\nContent-Length: -5\r\n\r\n") << bad;
        QTest::newRow("length with sign")
            << QByteArray("GET / HTTP/1.1\r\nContent-Length: +5\r\n\r\n") << bad;
        // Content-Length must be one bare run of digits: a sign, a list or an empty value is
        // refused.
        QTest::newRow("length list") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 1, 1\r\n\r\n") << bad;
        QTest::newRow("empty length") << QByteArray("GET / HTTP/1.1\r\nContent-Length:\r\n\r\n") << bad;
        QTest::newRow("two different lengths")
            << QByteArray("GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << bad;
        // Twenty digits overflow a 64-bit length. That gives 400 and not 413, so it is not taken
        // for a large but valid length.
        QTest::newRow("huge length") << QByteArray(
                                            "GET / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")
                                     << bad;
        // 65 is one byte over smallLimits' body limit of 64.
        QTest::newRow("length over the limit")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 65\r\n\r\n") << 413;
        // Chunked encoding alone gets 501, but together with a Content-Length the framing is
        // ambiguous and gets 400.
        QTest::newRow("chunked body")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\n") << 501;
        QTest::newRow("chunked and a length")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n")
            << bad;
        // Five headers against smallLimits' maximum of four.
        QTest::newRow("too many headers")
            << QByteArray("GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n") << 431;
        // The 300-byte value pushes the head past 256 bytes, so the failure is 431 even though the
        // request line is short.
        QTest::newRow("head over the limit")
            << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(300, 'b') + "\r\n\r\n") << 431;
        // 300 bytes with no line end at all exceed the head limit while still inside the request
        // line, so the failure is 414 rather than 431.
        QTest::newRow("endless request line") << QByteArray(300, 'A') << 414;
        // Leading blank lines are skipped as in the good rows, and then "x y z" fails on its
        // version.
        QTest::newRow("endless empty lines, then garbage")
            << QByteArray("\r\n\r\n\r\n\r\nx y z\r\n\r\n") << bad;
    }
    // Every row comes after a good request and is fed whole and in pieces of 1 and 7 bytes, under
    // smallLimits.
    void malformed() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        for (qsizetype piece : {0, 1, 7}) {
            // A good request first: the failure comes after it, not instead of it.
            const Taken taken = takeAll("GET /ok HTTP/1.1\r\n\r\n" + bytes, piece, smallLimits());
            QCOMPARE(taken.requests.size(), 1);
            QCOMPARE(taken.requests.first().path.toByteArray(), QByteArray("/ok"));
            QVERIFY2(taken.failed, qPrintable(QStringLiteral("pieces of %1").arg(piece)));
            // Casting the failure to int and comparing it with the row's status works because
            // HttpStatus values equal the HTTP status numbers.
            QCOMPARE(int(taken.failure), status);
        }
    }

    // The limits hold at their edge, and a failed reader keeps nothing.
    void limitsAtTheirEdge() {
        // The start is 19 bytes: 16 for the request line and 3 for "X: ". Filling 256 − 19 − 4 =
        // 233 bytes of "v" and ending with "\r\n\r\n" makes a head of exactly 256 bytes, which
        // must pass.
        const HttpRequestReader::Limits limits = smallLimits();
        const QByteArray start = "GET / HTTP/1.1\r\nX: ";
        const QByteArray fits = start + QByteArray(limits.maxHeadBytes - start.size() - 4, 'v') + "\r\n\r\n";
        QCOMPARE(fits.size(), limits.maxHeadBytes);
        QCOMPARE(takeAll(fits, 0, limits).requests.size(), 1);
        QCOMPARE(takeAll(fits, 1, limits).requests.size(), 1);
        // One more "v" makes 257 bytes, which must fail whether the bytes come whole or one at a
        // time.
        const QByteArray over = start + QByteArray(limits.maxHeadBytes - start.size() - 3, 'v') + "\r\n\r\n";
        QVERIFY(takeAll(over, 0, limits).failed);
        QVERIFY(takeAll(over, 1, limits).failed);

        // A body of exactly 64 bytes, the limit, fed in 5-byte pieces. The request after it must
        // start right where the body ends.
        const QByteArray body = "POST / HTTP/1.1\r\nContent-Length: 64\r\n\r\n" + QByteArray(64, 'b');
        const Taken withBody = takeAll(body + "GET /next HTTP/1.1\r\n\r\n", 5, limits);
        QVERIFY(!withBody.failed);
        QCOMPARE(withBody.requests.size(), 2);
        QCOMPARE(withBody.requests.last().path.toByteArray(), QByteArray("/next"));

        // After a failure the reader drops what it had, so pending() is 0. It stays failed: even a
        // well-formed request is refused afterwards, since the connection is to be closed.
        HttpRequestReader reader(limits);
        // 266 bytes with no line end, 10 over the head limit.
        reader.append(QByteArray(limits.maxHeadBytes + 10, 'A'));
        HttpRequest request;
        QCOMPARE(reader.next(&request), HttpRequestReader::Result::Failed);
        QCOMPARE(reader.pending(), 0);
        reader.append("GET / HTTP/1.1\r\n\r\n");
        QCOMPARE(reader.next(&request), HttpRequestReader::Result::Failed);
    }

    // A request is not given out before its body has come, and what waits is
    // no more than the unread part.
    void incompleteRequestsWait() {
        // A request whose body is still incomplete is not given out. The body bytes that have
        // arrived are already taken from the buffer, so pending() is 0 though "ab" arrived.
        HttpRequestReader reader{HttpRequestReader::Limits()};
        HttpRequest request;
        reader.append("POST / HTTP/1.1\r\nContent-Length: 4\r\n\r\nab");
        QCOMPARE(reader.next(&request), HttpRequestReader::Result::NeedMore);
        QCOMPARE(reader.pending(), 0);
        // "cd" completes the 4-byte body. The 17 bytes of "GET /2 HTTP/1.1\r\n" then wait in the
        // buffer until the blank line comes.
        reader.append("cdGET /2 HTTP/1.1\r\n");
        QCOMPARE(reader.next(&request), HttpRequestReader::Result::Request);
        QCOMPARE(request.method.toByteArray(), QByteArray("POST"));
        QCOMPARE(reader.next(&request), HttpRequestReader::Result::NeedMore);
        QCOMPARE(reader.pending(), 17);
        reader.append("\r\n");
        QCOMPARE(reader.next(&request), HttpRequestReader::Result::Request);
        QCOMPARE(request.path.toByteArray(), QByteArray("/2"));
        QCOMPARE(reader.pending(), 0);
    }

    // The expected bytes fix the order: status line, Content-Type, Content-Length, the extra
    // headers in the order given, then any Connection header, the blank line and the body.
    void responseBytes_data() {
        QTest::addColumn<bool>("headOnly");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n"
                                "X-A: 1\r\nCache-Control: no-store\r\n";
        QTest::newRow("kept") << false << int(HttpConnectionMode::KeepAlive) << head + "\r\nabc";
        // A response to HEAD keeps Content-Length 3 but leaves out the body.
        QTest::newRow("HEAD") << true << int(HttpConnectionMode::KeepAlive) << head + "\r\n";
        // HTTP/1.1 keep-alive adds no Connection header; Close adds "Connection: close";
        // KeepAliveHttp10 adds "Connection: keep-alive".
        QTest::newRow("closing") << false << int(HttpConnectionMode::Close)
                                 << head + "Connection: close\r\n\r\nabc";
        QTest::newRow("HTTP/1.0 kept") << false << int(HttpConnectionMode::KeepAliveHttp10)
                                       << head + "Connection: keep-alive\r\n\r\nabc";
    }
    // The mode travels as int through the data column and is cast back to HttpConnectionMode here.
    void responseBytes() {
        QFETCH(bool, headOnly);
        QFETCH(int, mode);
        QFETCH(QByteArray, expected);
        QCOMPARE(httpResponse(HttpStatus::NotFound, "text/plain", "abc",
                              {{"X-A", "1"}, {"Cache-Control", "no-store"}}, headOnly,
                              HttpConnectionMode(mode)),
                 expected);
    }
};

// No application object is created; these tests run without an event loop or sockets.
QTEST_APPLESS_MAIN(HttpProtocolTest)
#include "tst_http_protocol.moc"
