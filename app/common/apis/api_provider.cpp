/*
 * Sends service calls over HTTPS and moves to another host when one fails. The post functions pack
 * their content into a Body; execute() then loops over attempts, taking the host from ApiUrl, the
 * headers from AuthInterceptor and one Attempt from send() each time. It reports the outcome for
 * the host and returns, retries, or triggers the session renewal. The cached base url, the extra
 * certificates and the network manager are shared by all calls, so a base url reset by one call
 * also moves the others.
 */
#include "common/apis/api_provider.h"

#include "build_config.h"
#include "common/apis/api_envelope.h"
#include "common/apis/api_logger.h"
#include "common/apis/auth_interceptor.h"
#include "common/apis/domain_pool.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTimer>

namespace velmoro {
namespace {
Q_LOGGING_CATEGORY(lcApi, "velmoro.api")

const QString kTimeoutMessage = QStringLiteral("请求超时");
const QString kFailureMessage = QStringLiteral("请求失败");

// Why an attempt failed. `deadline` means that the time of the whole call is used up; the other
// three timeouts are idle limits within one attempt.
enum class Failure {
    none, badResponse, connectTimeout, sendTimeout, receiveTimeout, deadline, connection, certificate, cancel,
    tooLarge, redirect, other
};

// Qt keeps at most this much of an answer the client has not read yet.
constexpr qint64 kReadChunk = 256 * 1024;

bool isTimeout(Failure f) {
    return f == Failure::connectTimeout || f == Failure::sendTimeout || f == Failure::receiveTimeout ||
           f == Failure::deadline;
}

// Asked only when no HTTP status arrived and send() did not abort the request itself, so a 404
// does not come through here. Errors mapped to `connection` or `connectTimeout` are retried on
// another host; the remaining ones end the call.
Failure classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return Failure::none;
    case QNetworkReply::TimeoutError:
        return Failure::connectTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return Failure::connection;
    case QNetworkReply::SslHandshakeFailedError:
        return Failure::certificate;
    case QNetworkReply::OperationCanceledError:
        return Failure::cancel;
    default:
        return Failure::other;
    }
}

// The stage a request has reached. It selects the watchdog's limit and, after a timeout, tells
// which limit ran out.
enum class Phase { connect, send, receive };
} // namespace

// What one call sends, built once and shared by its attempts. When partName is set, send() uploads
// filePath and ignores json.
struct ApiProvider::Body {
    QByteArray json;
    QString partName; // multipart upload when set
    QString filePath;
};

// The outcome of one trip to one host. `failure` stores a Failure as an int, which kind() turns
// back. isFinal() and isNetworkFailure() both hold for a deadline, so their order in execute()
// matters.
struct ApiProvider::Attempt {
    int status = 0; // 0: no response
    QString reason;
    QByteArray body;
    int failure = static_cast<int>(Failure::none);
    QString error;

    Failure kind() const { return static_cast<Failure>(failure); }
    // Status 500-599 or a transport failure: worth another host.
    bool isNetworkFailure() const {
        const Failure f = kind();
        return isTimeout(f) || f == Failure::connection || (f == Failure::badResponse && status >= 500 && status <= 599);
    }
    // Not worth another host: the answer is refused, or no time is left to ask anyone else.
    bool isFinal() const {
        const Failure f = kind();
        return f == Failure::tooLarge || f == Failure::redirect || f == Failure::deadline;
    }
};

// Builds the result for a call that brought no usable envelope. With a status the message comes
// from the body's "message", then from the reason phrase, then from the general text: a 404 with
// {"message":"gone"} gives code 404 and "gone". Without a status the code is -1 and timedOut
// chooses between the two general texts.
static ApiResult failureResult(int status, const QString& reason, const QByteArray& body,
                               bool timedOut) {
    ApiResult result;
    result.code = status > 0 ? status : -1;
    if (status > 0) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (doc.isObject() && doc.object().contains(QLatin1String("message"))) {
            const QJsonValue message = doc.object().value(QLatin1String("message"));
            // A message that is not text is converted: the number 5 becomes "5".
            result.msg = message.isString() ? message.toString() : message.toVariant().toString();
            return result;
        }
        if (!reason.isEmpty()) {
            result.msg = reason;
            return result;
        }
    }
    result.msg = timedOut ? kTimeoutMessage : kFailureMessage;
    return result;
}

// An extra certificate file is optional: an unset path or a missing file is passed over silently,
// and only a file that yields no certificate is logged.
ApiProvider::ApiProvider() {
    const QString extraCa = QString::fromUtf8(build::kExtraCaFile);
    if (!extraCa.isEmpty() && QFileInfo::exists(extraCa) && !addCaFile(extraCa))
        qCWarning(lcApi) << "no certificate in" << extraCa;
}

ApiProvider::~ApiProvider() = default;

ApiProvider& ApiProvider::instance() {
    // Never destroyed: requests may still be winding down while the process exits.
    static ApiProvider* provider = new ApiProvider;
    return *provider;
}

// Appends to the list that send() reads for each attempt, so certificates added later take effect
// from the next attempt on.
void ApiProvider::addCaCertificates(const QList<QSslCertificate>& certificates) { m_extraCas += certificates; }

bool ApiProvider::addCaFile(const QString& pemPath) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemPath, QSsl::Pem);
    if (certificates.isEmpty()) return false;
    addCaCertificates(certificates);
    return true;
}

// Picks a host on first use and keeps it until resetBaseUrl(). m_baseHost is filled in the same
// step, so it may be read only after this call.
QString ApiProvider::baseUrl() {
    if (m_baseUrl.isEmpty()) {
        m_baseHost = ApiUrl::currentDomain();
        m_baseUrl = QStringLiteral("https://") + m_baseHost + QLatin1Char('/') + QLatin1String(kPathPrefix);
    }
    return m_baseUrl;
}

void ApiProvider::resetBaseUrl() {
    m_baseUrl.clear();
    m_baseHost.clear();
}

QCoro::Task<ApiResult> ApiProvider::post(QString path, QJsonObject body, QHash<QByteArray, QByteArray> headers) {
    auto content = std::make_shared<Body>();
    // Serialised once, so a retry sends exactly the same bytes.
    content->json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await execute(std::move(path), std::move(content), std::move(headers));
}

QCoro::Task<ApiResult> ApiProvider::postWithoutToken(QString path, QJsonObject body) {
    auto content = std::make_shared<Body>();
    content->json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The final false reaches AuthInterceptor::applyHeaders() as withToken on every attempt.
    co_return co_await execute(std::move(path), std::move(content), {}, false);
}

QCoro::Task<ApiResult> ApiProvider::postMultipart(QString path, QString filePartName, QString filePath,
                                                  QHash<QByteArray, QByteArray> headers) {
    auto content = std::make_shared<Body>();
    content->partName = std::move(filePartName);
    content->filePath = std::move(filePath);
    co_return co_await execute(std::move(path), std::move(content), std::move(headers));
}

// Runs the attempts of one call within a single time budget. A usable answer, a refusal or an
// error that another host would not cure returns at once; other failures count against the host
// and are repeated after a delay. The shared Body is held here, which keeps it alive while send()
// works with a reference to it.
QCoro::Task<ApiResult> ApiProvider::execute(QString path, std::shared_ptr<const Body> body,
                                            QHash<QByteArray, QByteArray> headers, bool withToken) {
    ++m_inFlight;
    // The guard lowers the count on every way out, also when the coroutine is destroyed while
    // suspended. Calls are counted, not attempts.
    const auto done = qScopeGuard([this] { --m_inFlight; });
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 0;; ++attempt) {
        const QString url = baseUrl() + path;
        // The host this attempt goes to: successes and failures are counted against it.
        const QString host = m_baseHost;
        // The clock runs on through the retry delays. With a total of 30 s and 22 s gone, the next
        // attempt gets 8 s; with nothing left, no request is sent.
        const std::chrono::milliseconds remaining = m_timeouts.total - std::chrono::milliseconds(clock.elapsed());
        if (remaining <= std::chrono::milliseconds::zero()) co_return failureResult(0, {}, {}, true);
        // Per attempt: a token that changed during the retry delay goes out with the retry.
        QHash<QByteArray, QByteArray> sent = headers;
        AuthInterceptor::applyHeaders(sent, withToken);
        const Attempt answer = co_await send(url, *body, sent, remaining);
        const Failure kind = answer.kind();
        // Must come before the isNetworkFailure() test, which also holds for a deadline and would
        // start another attempt with no time left.
        if (answer.isFinal()) {
            // A host that trickles until the deadline is as good as down; a refused answer says
            // nothing about the host's health.
            if (kind == Failure::deadline) ApiUrl::manager().recordDomainFailure(host);
            ApiResult result = failureResult(0, {}, {}, kind == Failure::deadline);
            // A refused redirect reports its status, such as 302; the other final failures keep
            // -1.
            if (kind == Failure::redirect) result.code = answer.status;
            co_return result;
        }

        if (kind == Failure::none) {
            ApiUrl::manager().recordDomainSuccess(host);
            ApiResult result = ApiEnvelope::read(url, answer.status, answer.reason, answer.body);
            const QJsonDocument doc = QJsonDocument::fromJson(answer.body);
            // The code is read again as raw JSON, so isSessionExpired() sees it as the service
            // sent it, text or number. A body that is no object passes null.
            const QJsonValue bodyCode = doc.isObject() ? doc.object().value(QLatin1String("code")) : QJsonValue();
            if (AuthInterceptor::isSessionExpired(answer.status, bodyCode))
                co_await AuthInterceptor::onSessionExpired(sent.value("token"));
            co_return result;
        }
        if (!answer.isNetworkFailure()) {
            // The token handed over is the one this attempt sent; the current one may have changed
            // while the answer was on its way. The failed call itself is not repeated.
            if (answer.status == 401) co_await AuthInterceptor::onSessionExpired(sent.value("token"));
            co_return failureResult(answer.status, answer.reason, answer.body, false);
        }
        ApiUrl::manager().recordDomainFailure(host);
        // Attempts count from 0, so up to kMaxRetries + 1 requests are sent.
        if (attempt >= kMaxRetries)
            co_return failureResult(answer.status, answer.reason, answer.body, isTimeout(kind));
        co_await QCoro::sleepFor(m_retryDelay);
        // Every call sent after this one goes to the newly picked host too.
        resetBaseUrl();
    }
}

// Makes one attempt and describes its outcome without judging whether to retry. The references
// must outlive the suspension; execute() holds what they refer to while it awaits. Two timers and
// the size check can abort the reply, and each sets its own flag first, because after abort() the
// reply's error alone would not tell them apart.
QCoro::Task<ApiProvider::Attempt> ApiProvider::send(const QString& url, const Body& body,
                                                    const QHash<QByteArray, QByteArray>& headers,
                                                    std::chrono::milliseconds remaining) {
    QNetworkRequest request{QUrl(url)};
    // A redirect is a failed call: following it would hand the token to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) request.setRawHeader(it.key(), it.value());
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_extraCas.isEmpty()) ssl.addCaCertificates(m_extraCas);
    request.setSslConfiguration(ssl);

    std::unique_ptr<QHttpMultiPart> multipart;
    if (!body.partName.isEmpty()) {
        // Opened anew for each attempt, so a retry uploads from the first byte.
        auto file = std::make_unique<QFile>(body.filePath);
        if (!file->open(QIODevice::ReadOnly)) {
            qCWarning(lcApi) << "cannot read the upload" << body.filePath << file->errorString();
            Attempt failed;
            failed.failure = static_cast<int>(Failure::other);
            failed.error = file->errorString();
            co_return failed;
        }
        multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                           .arg(body.partName, QFileInfo(body.filePath).fileName()));
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        // setBodyDevice() does not take ownership. Making the multipart the parent keeps the file
        // open until the upload is deleted.
        part.setBodyDevice(file.get());
        file.release()->setParent(multipart.get());
        multipart->append(part);
        ApiLogger::request(url, headers, QByteArray());
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        ApiLogger::request(url, headers, body.json);
    }

    QElapsedTimer clock;
    clock.start();
    // Deleted through the event loop, because this coroutine may resume inside the reply's own
    // finished signal, where deleting the sender directly would crash.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        multipart ? m_network.post(request, multipart.get()) : m_network.post(request, body.json),
        [](QNetworkReply* r) { r->deleteLater(); });

    // One watchdog, re-armed per phase: connecting, sending, waiting for / reading the answer.
    QTimer watchdog;
    // Each arm() call restarts the timer with the limit of the given phase, so a slow request
    // lives as long as it keeps making progress.
    watchdog.setSingleShot(true);
    Phase phase = Phase::connect;
    bool timedOut = false;
    Phase timedOutIn = Phase::connect;
    auto arm = [&](Phase next) {
        phase = next;
        const auto limit = next == Phase::connect ? m_timeouts.connect
                           : next == Phase::send  ? m_timeouts.send
                                                  : m_timeouts.receive;
        watchdog.start(limit);
    };
    QNetworkReply* raw = reply.get();
    if (multipart) multipart.release()->setParent(raw); // the upload lives as long as its reply
    // The phase is saved because abort() can still emit signals whose handlers call arm().
    QObject::connect(&watchdog, &QTimer::timeout, raw, [&, raw] {
        timedOut = true;
        timedOutIn = phase;
        raw->abort();
    });
    // Idle limits re-arm with every byte; this one does not.
    QTimer deadline;
    deadline.setSingleShot(true);
    bool pastDeadline = false;
    QObject::connect(&deadline, &QTimer::timeout, raw, [&, raw] {
        pastDeadline = true;
        raw->abort();
    });
    deadline.start(remaining);

    // The answer is taken out as it arrives, so that nothing past the limit is ever held.
    raw->setReadBufferSize(kReadChunk);
    QByteArray received;
    bool tooLarge = false;
    auto refuse = [&, raw] {
        tooLarge = true;
        raw->abort();
    };
    auto take = [&, raw] {
        if (tooLarge || !raw->isOpen()) return; // aborted: nothing more to read
        // Checked before reading: an answer of exactly kMaxAnswerBytes is accepted, one byte more
        // is refused.
        if (received.size() + raw->bytesAvailable() > kMaxAnswerBytes) return refuse();
        received += raw->readAll();
    };
    QObject::connect(raw, &QNetworkReply::readyRead, &watchdog, take);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &watchdog, [&, raw] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        // Refuses by the announced length before the body is read. An answer without that header
        // is caught by take().
        if (length.isValid() && length.toLongLong() > kMaxAnswerBytes) refuse();
    });
    QObject::connect(raw, &QNetworkReply::encrypted, &watchdog, [&] { arm(Phase::send); });
    QObject::connect(raw, &QNetworkReply::uploadProgress, &watchdog, [&](qint64 sent, qint64) {
        // A report of zero bytes is no progress, and a late upload report must not turn the phase
        // back once the answer is awaited.
        if (sent > 0 && phase != Phase::receive) arm(Phase::send);
    });
    QObject::connect(raw, &QNetworkReply::requestSent, &watchdog, [&] { arm(Phase::receive); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &watchdog, [&] { arm(Phase::receive); });
    QObject::connect(raw, &QNetworkReply::downloadProgress, &watchdog, [&] { arm(Phase::receive); });
    arm(Phase::connect);

    // A reply that has already finished will not emit the signal again, and waiting for it would
    // suspend this call for good.
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    watchdog.stop();
    deadline.stop();
    // Fetches what arrived after the last readyRead. It has to run before the flags are read
    // below, since it can still find the answer too large.
    take();
    watchdog.disconnect();
    deadline.disconnect();
    // The lambdas refer to locals of this coroutine, so they are cut off before the outcome is put
    // together.
    raw->disconnect(&watchdog);

    Attempt answer;
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    answer.status = status.isValid() ? status.toInt() : 0;
    answer.reason = raw->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    answer.body = tooLarge ? QByteArray() : std::move(received);
    // Own aborts are judged before the HTTP status, because a reply stopped midway may already
    // carry a 200.
    Failure kind = Failure::none;
    if (tooLarge) {
        kind = Failure::tooLarge;
    } else if (pastDeadline) {
        kind = Failure::deadline;
        // Clearing the status makes the call report -1 with the timeout text instead of the code
        // of an unfinished answer. The idle timeouts below do the same.
        answer.status = 0;
    } else if (timedOut) {
        kind = timedOutIn == Phase::connect ? Failure::connectTimeout
               : timedOutIn == Phase::send  ? Failure::sendTimeout
                                            : Failure::receiveTimeout;
        answer.status = 0;
    } else if (answer.status >= 300 && answer.status <= 399) {
        kind = Failure::redirect;
    } else if (answer.status >= 200 && answer.status <= 299) {
        kind = Failure::none;
    } else if (answer.status > 0) {
        // Every other status lands here. execute() retries 500 to 599 and returns the rest, such
        // as 404, to the caller.
        kind = Failure::badResponse;
    } else {
        kind = classify(raw->error());
        // No status and no error still means no answer; left at `none`, the attempt would count as
        // a success.
        if (kind == Failure::none) kind = Failure::other;
    }
    answer.failure = static_cast<int>(kind);
    const qint64 elapsed = clock.elapsed();
    if (kind == Failure::none) {
        ApiLogger::response(url, answer.status, elapsed, answer.body);
    } else {
        answer.error = tooLarge                           ? QStringLiteral("answer over %1 bytes").arg(kMaxAnswerBytes)
                       : kind == Failure::redirect        ? QStringLiteral("redirect refused")
                       : pastDeadline                     ? QStringLiteral("past the deadline")
                       : timedOut                         ? QStringLiteral("timed out")
                                                          : raw->errorString();
        ApiLogger::failure(url, answer.status, elapsed, answer.error);
        // An error answer is logged twice: once with its reason and once with its body, which
        // often explains it.
        if (answer.status > 0) ApiLogger::response(url, answer.status, elapsed, answer.body);
    }
    co_return answer;
}

} // namespace velmoro
