/*
 * Makes short-lived EC certificates and serves scripted HTTP/1.1 answers over TLS on a free
 * loopback port. TestAuthority has to succeed in create() first; its server() or stranger()
 * credentials then go to HttpsTestServer, and the client is given ca() or caFile() to trust.
 * Incoming bytes gather per connection until parse() finds a whole request, which is logged and
 * passed to the handler. The flags in the returned HttpResponse decide whether the answer goes out
 * at once, byte by byte, after releaseHeld(), or not at all. The server works through signals, so
 * the thread that owns it must run an event loop.
 */
#pragma once

// An HTTPS server inside the test process, with a throw-away authority made by the openssl
// command, so that the client meets real sockets and real TLS.

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace velmoro::test {

// Either member is null when its file could not be loaded; load() reports nothing itself, and
// create() does the checking.
struct Credentials {
    QSslCertificate certificate;
    QSslKey key;
};

// A CA and a certificate for 127.0.0.1 signed by it, plus one self-signed stranger.
class TestAuthority {
public:
    // Stops at the first step that fails, leaving its reason in error. The order matters: the
    // server's request can be signed only once ca.key and ca.pem exist.
    bool create(QString* error) {
        if (!m_dir.isValid()) return fail(error, QStringLiteral("no temporary folder"));
        const QString ext = m_dir.filePath(QStringLiteral("ext.cnf"));
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly)) return fail(error, QStringLiteral("cannot write ext.cnf"));
        // The client connects by address, so the name check needs an IP entry in subjectAltName.
        // The x509 step below reads this file through -extfile.
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
        f.close();
        // Shared by the three key-making calls. -nodes leaves the keys unencrypted, which load()
        // needs because it passes no passphrase.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        if (!run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                     QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj", "/CN=Test CA"},
                 error))
            return false;
        if (!run(QStringList{"req"} + ec +
                     QStringList{"-keyout", path("server.key"), "-out", path("server.csr"), "-subj", "/CN=127.0.0.1"},
                 error))
            return false;
        if (!run(QStringList{"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
                  "-CAcreateserial", "-out", path("server.pem"), "-days", "2", "-extfile", ext},
                 error))
            return false;
        // Carries the same address as the server certificate but is signed by its own key, so a
        // client trusting only the CA has the issuer, not the name, as its reason to refuse.
        if (!run(QStringList{"req", "-x509"} + ec +
                     QStringList{"-keyout", path("stranger.key"), "-out", path("stranger.pem"), "-days", "2", "-subj",
                                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                 error))
            return false;
        // fromPath() gives an empty list for an unreadable file; value(0) turns that into a null
        // certificate, caught by the check below.
        m_ca = QSslCertificate::fromPath(path("ca.pem")).value(0);
        m_server = load("server");
        m_stranger = load("stranger");
        if (m_ca.isNull() || m_server.certificate.isNull() || m_server.key.isNull() || m_stranger.key.isNull())
            return fail(error, QStringLiteral("generated material does not load"));
        return true;
    }

    QSslCertificate ca() const { return m_ca; }
    // The file lies in the temporary folder, which is removed with this object, so the path is
    // good only while the authority lives.
    QString caFile() const { return path("ca.pem"); }
    Credentials server() const { return m_server; }
    Credentials stranger() const { return m_stranger; }

private:
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    Credentials load(const char* base) const {
        Credentials c;
        c.certificate = QSslCertificate::fromPath(path(base) + QStringLiteral(".pem")).value(0);
        QFile keyFile(path(base) + QStringLiteral(".key"));
        if (keyFile.open(QIODevice::ReadOnly)) c.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        return c;
    }
    // Returns false in every case, so that callers can record the reason and leave in one
    // statement. A null error is accepted.
    static bool fail(QString* error, const QString& text) {
        if (error) *error = text;
        return false;
    }
    static bool run(const QStringList& args, QString* error) {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        // waitForFinished() also returns false when the program could not be started, so a missing
        // openssl ends here too, though with no error output to quote.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return fail(error, QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError())));
        return true;
    }

    QTemporaryDir m_dir;
    QSslCertificate m_ca;
    Credentials m_server;
    Credentials m_stranger;
};

struct HttpRequest {
    QByteArray method;
    // The second word of the request line as sent, so a query string is still part of it.
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    // Milliseconds since the server was constructed, taken when the last byte of the request was
    // in; differences between requests give their spacing.
    qint64 receivedAtMs = 0;
};

struct HttpResponse {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    bool silent = false; // read the request, never answer
    QList<QPair<QByteArray, QByteArray>> headers = {};
    int trickleMs = 0;      // send the body one byte at a time, this far apart
    bool noLength = false;  // no Content-Length: the body ends when the connection closes
    bool held = false;      // answered only by releaseHeld()

    static HttpResponse json(const QByteArray& body, int status = 200, const QByteArray& reason = "OK") {
        // Filled by position: status, reason, body and silent must stay the first four fields in
        // this order.
        return HttpResponse{status, reason, body, false};
    }
};

// Answers every request with what the handler says (one request per connection).
class HttpsTestServer {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    explicit HttpsTestServer(const Credentials& credentials) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(credentials.certificate);
        config.setPrivateKey(credentials.key);
        // The server asks the client for no certificate; how the client checks the server is not
        // affected.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(config);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
        // Port 0 lets the system pick a free one, which host() then reports.
        m_server.listen(QHostAddress::LocalHost, 0);
        m_clock.start();
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    const QList<HttpRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Answers waiting for releaseHeld(), oldest first.
    int heldCount() const { return static_cast<int>(m_held.size()); }
    // Sends every held answer whose connection is still open.
    void releaseHeld() {
        // The list is emptied before anything is sent, so an answer held from now on waits for the
        // next release. Entries whose socket is gone are null and skipped, though heldCount()
        // included them until now.
        const auto held = std::exchange(m_held, {});
        for (const auto& [socket, response] : held)
            if (socket) write(socket, response);
    }

private:
    struct Connection {
        QByteArray buffer;
    };

    void accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // A request may arrive in several pieces. The buffer is shared with the readyRead
            // handler and lives as long as that connection does.
            auto state = std::make_shared<Connection>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] {
                state->buffer += socket->readAll();
                HttpRequest request;
                if (!parse(state->buffer, request)) return;
                state->buffer.clear();
                request.receivedAtMs = m_clock.elapsed();
                // Logged before the handler runs, so requests() already includes the current
                // request when the handler looks, and silent or held ones are listed too.
                m_requests.append(request);
                const HttpResponse response = m_handler ? m_handler(request) : HttpResponse::json("{}");
                if (response.silent) return;
                if (response.held) {
                    m_held.append({QPointer<QTcpSocket>(socket), response});
                    return;
                }
                write(socket, response);
            });
        }
    }

    static void write(QTcpSocket* socket, const HttpResponse& response) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
        out += "Content-Type: application/json\r\nConnection: close\r\n";
        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
        // Statuses 204 and 304 go without a length. With noLength the client learns the end of the
        // body only from the close.
        if (response.status != 204 && response.status != 304 && !response.noLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "\r\n";
        if (response.trickleMs > 0) {
            socket->write(out);
            trickle(socket, response.body, response.trickleMs);
            return;
        }
        if (response.status != 204) out += response.body;
        socket->write(out);
        // Closes only after the pending bytes are written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    // The first byte leaves after one interval and the close takes one more tick: 10 bytes at 20
    // ms end at 200 ms and the connection closes at 220 ms. The timer belongs to the socket, so a
    // client that hangs up early ends it as well.
    static void trickle(QTcpSocket* socket, const QByteArray& body, int intervalMs) {
        auto timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
            if (*sent >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(intervalMs);
    }

    // Returns false until headers and body are complete, and the caller tries again with more
    // bytes. With the blank line found at 100 and Content-Length 5, the body starts at 104 and 109
    // bytes are needed.
    static bool parse(const QByteArray& buffer, HttpRequest& request) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return false;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Splits at the first colon only, so a Host value keeps its port. trimmed() drops the
            // carriage return left by splitting at line feeds, and a repeated header keeps its
            // last value.
            if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < end + 4 + length) return false;
        request.body = buffer.mid(end + 4, length);
        return true;
    }

    QSslServer m_server;
    Handler m_handler;
    QList<HttpRequest> m_requests;
    QList<std::pair<QPointer<QTcpSocket>, HttpResponse>> m_held;
    QElapsedTimer m_clock;
};

// A port where nobody listens.
inline quint16 refusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), since a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace velmoro::test
