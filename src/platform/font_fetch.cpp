/*
 * Downloads a font file over HTTP as a coroutine, following redirects by hand. httpFontFetch
 * checks an address, runs one FetchJob for it and waits for done(); a redirect answer leads to
 * another check and a new job, any other outcome is returned or thrown by takeResult. Within a
 * job, the reply's signals and three timers compete, and the first to reach finish settles the
 * outcome. m_done guards that: once it is set, later signals change nothing.
 */
#include "platform/font_fetch.h"

#include "platform/font_server_config.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>

namespace velumo {

namespace {

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Five redirects are followed, which makes at most six requests; a redirect in the sixth answer
// throws.
constexpr int kMaxRedirects = 5;

// Only https reaches a font server; plain http stays possible for a server on this machine, and a
// redirect reaches plain http only from a server on this machine (never from one elsewhere).
void checkAddress(const QUrl& url, const QUrl* redirectedFrom = nullptr)
{
    // User name and password are cut from the address, because this text goes into the error
    // message.
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
    if (!url.isValid() || url.host().isEmpty())
        throw HttpError(&L::msgInvalidAddress, shown);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return;
    // A first address has no origin and passes this part. After a redirect the origin must itself
    // be plain http on this machine, so a step from https to http is refused even between two
    // local addresses.
    const bool fromLoopback = !redirectedFrom || (redirectedFrom->scheme().toLower() == QLatin1String("http")
                                                  && isLoopbackHost(redirectedFrom->host()));
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()) && fromLoopback)
        return;
    throw HttpError(&L::msgFontServerHttpsOnly, shown);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One GET from start to end. Qt delivers the reply through signals; the job turns them into one
// outcome (the body or a failure) and announces it with done(). It is deleted later, never inside a
// signal of its own reply.
class FetchJob : public QObject {
    Q_OBJECT
public:
    FetchJob(const QUrl& url, FetchProgress onProgress, const FetchLimits& limits)
        : m_onProgress(std::move(onProgress)), m_limits(limits)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Velumo"));
        request.setRawHeader("X-Font-Client", "velumo-" + fontClientToken().toUtf8());
        // Qt must not follow redirects itself, or the new address would be requested without going
        // through checkAddress.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

        // Both timers start together, before the request, so the response limit includes the time
        // spent connecting. The idle timer starts only with the headers.
        startTimer(m_connectTimer, m_limits.connect, &L::msgConnectTimeout);
        startTimer(m_responseTimer, m_limits.response, &L::msgResponseTimeout);
        m_idleTimer.setSingleShot(true);
        m_idleTimer.setInterval(m_limits.idle);
        connect(&m_idleTimer, &QTimer::timeout, this, [this] { fail(TimeoutError(&L::msgReceiveTimeout)); });

        m_reply = m_manager.get(request);
        // Ends the connect limit for https once the TLS handshake is done; over plain http the
        // limit runs until the headers arrive.
        connect(m_reply, &QNetworkReply::encrypted, this, [this] { m_connectTimer.stop(); });
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &FetchJob::onHeaders);
        connect(m_reply, &QNetworkReply::readyRead, this, &FetchJob::onChunk);
        connect(m_reply, &QNetworkReply::finished, this, &FetchJob::onFinished);
    }

    bool isDone() const { return m_done; }
    // Where a redirect answer sent the request (resolved against the request's address), if it was one.
    const std::optional<QUrl>& redirect() const { return m_redirect; }

    // The body, or the failure thrown.
    QByteArray takeResult()
    {
        if (m_error)
            std::rethrow_exception(m_error);
        return std::move(m_body);
    }

Q_SIGNALS:
    void done();

private:
    void startTimer(QTimer& timer, std::chrono::milliseconds interval, const Message& message)
    {
        timer.setSingleShot(true);
        timer.setInterval(interval);
        connect(&timer, &QTimer::timeout, this, [this, message] { fail(TimeoutError(message)); });
        timer.start();
    }

    int status() const { return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); }

    // Called on metaDataChanged and once more from onFinished, but it acts only once, when a
    // status code is present. It settles redirects and any status other than 200; after a 200 the
    // job goes on to collect the body.
    void onHeaders()
    {
        if (m_done || m_headersSeen || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        m_headersSeen = true;
        m_connectTimer.stop();
        m_responseTimer.stop();
        const QUrl location(QString::fromUtf8(m_reply->rawHeader("Location")).trimmed());
        if (isRedirect(status()) && location.isValid() && !location.isEmpty()) {
            m_redirect = m_reply->url().resolved(location);
            finish();
            return;
        }
        if (status() != 200) {
            fail(HttpError(Message::verbatim(QStringLiteral("HTTP ") + QString::number(status()))));
            return;
        }
        // The announced length only saves reallocations. The limit itself is enforced in take, on
        // the bytes that really arrive.
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > 0 && announced <= m_limits.maxBytes)
            m_body.reserve(int(announced));
        m_idleTimer.start();
    }

    void onChunk()
    {
        // Bytes that arrive before the headers were handled stay in the reply and are fetched by a
        // later readAll.
        if (m_done || !m_headersSeen)
            return;
        // Each chunk restarts the idle time, so a slow download may go on as long as data keeps
        // coming.
        m_idleTimer.start();
        take(m_reply->readAll());
    }

    // Adds a chunk to the body; false when the fetch failed on it.
    bool take(const QByteArray& chunk)
    {
        if (chunk.isEmpty())
            return true;
        // Tested before appending, so the body never grows past maxBytes; a body of exactly
        // maxBytes is accepted.
        if (qint64(m_body.size()) + chunk.size() > m_limits.maxBytes) {
            fail(HttpError(&L::msgFileTooLarge));
            return false;
        }
        m_body += chunk;
        if (m_onProgress) {
            // An exception must not travel through Qt's signal delivery, so it is kept here and
            // thrown again by takeResult.
            try {
                m_onProgress(m_body.size());
            } catch (...) {
                fail(std::current_exception());
                return false;
            }
        }
        return true;
    }

    void onFinished()
    {
        if (m_done)
            return;
        // The headers come before the reply's error, so a 404 is reported as "HTTP 404" and not
        // with Qt's own error text.
        onHeaders();
        if (m_done)
            return;
        if (m_reply->error() != QNetworkReply::NoError) {
            fail(HttpError(Message::verbatim(m_reply->errorString())));
            return;
        }
        if (!m_headersSeen) {
            fail(HttpError(&L::msgNoAnswer));
            return;
        }
        // Fetches what arrived since the last readyRead; if it breaks the limit, take has already
        // ended the job.
        if (take(m_reply->readAll()))
            finish();
    }

    // An exception_ptr selects the overload below, since a non-template wins on an equal match; so
    // this call does not recurse.
    template <typename Failure>
    void fail(const Failure& failure)
    {
        fail(std::make_exception_ptr(failure));
    }

    void fail(std::exception_ptr error)
    {
        if (m_done)
            return;
        m_error = std::move(error);
        m_body.clear();
        finish();
    }

    // The steps depend on their order: m_done first, then no more timers or reply signals, and
    // done() last, because its receiver may resume the waiting coroutine and take the result at
    // once.
    void finish()
    {
        m_done = true;
        m_connectTimer.stop();
        m_responseTimer.stop();
        m_idleTimer.stop();
        // Whatever is still open is cancelled, once the reply has left the signal that brought us here
        // (Qt warns when a reply is aborted while it reports its own error status).
        m_reply->disconnect(this);
        if (m_reply->isRunning()) {
            QNetworkReply* reply = m_reply;
            // The reply is the context object of the queued call, so the call is dropped if the
            // reply is destroyed first.
            QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
        }
        Q_EMIT done();
    }

    QNetworkAccessManager m_manager{this};
    QNetworkReply* m_reply = nullptr;
    FetchProgress m_onProgress;
    FetchLimits m_limits;
    QTimer m_connectTimer;
    QTimer m_responseTimer;
    QTimer m_idleTimer;
    bool m_headersSeen = false;
    bool m_done = false;
    std::optional<QUrl> m_redirect;
    QByteArray m_body;
    std::exception_ptr m_error;
};

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

// The parameters are taken by value because the coroutine outlives the caller's expression;
// references could dangle after the first wait. Each redirect gets a new job, so the time limits
// start afresh.
QCoro::Task<QByteArray> httpFontFetch(QString address, FetchProgress onProgress, FetchLimits limits)
{
    QUrl url(address, QUrl::StrictMode);
    checkAddress(url);
    for (int redirects = 0;; ++redirects) {
        const std::unique_ptr<FetchJob, DeleteLater> job(new FetchJob(url, onProgress, limits));
        // A job that is already finished has emitted done() before anyone listened, and waiting
        // for it would never end.
        if (!job->isDone()) {
            FetchJob* running = job.get();
            co_await qCoro(running, &FetchJob::done);
        }
        if (!job->redirect())
            co_return job->takeResult();
        if (redirects == kMaxRedirects)
            throw HttpError(&L::msgTooManyRedirects);
        // Checked against the address it came from, so `url` may be replaced only afterwards.
        checkAddress(*job->redirect(), &url);
        url = *job->redirect();
    }
}

} // namespace velumo

#include "font_fetch.moc"
