#include "HTTPSocket.h"

#include "ProgramCall.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

static Int32 g_requests = 0;

struct HTTPSocket::Impl {
    explicit Impl(HTTPSocket* q) : q(q) {}
    ~Impl()
    {
        // A socket that goes away takes its request with it, without an event.
        detach();
        delete manager;
    }

    HTTPSocket* q;
    QObject context;  // events posted to the owner die with it
    QNetworkAccessManager* manager = nullptr;
    QPointer<QNetworkReply> reply;
    QTimer* deadline = nullptr;
    QByteArray body;
    quint64 generation = 0;  // the request a posted event belongs to
    int posted = 0;          // events posted and not yet delivered or dropped

    void start(const QString& address, Int32 timeoutMs);
    void readSome();
    void finished();
    void detach();
    void deliverPage(const QString& url, Int32 status, const InternetHeaders& headers, const QByteArray& content);
    void deliverError(Int32 code);
};

void HTTPSocket::Impl::detach()
{
    if (deadline)
        deadline->stop();
    if (QNetworkReply* r = reply) {
        reply = nullptr;
        QObject::disconnect(r, nullptr, &context, nullptr);
        r->abort();
        r->deleteLater();
    }
    body.clear();
}

void HTTPSocket::Impl::start(const QString& address, Int32 timeoutMs)
{
    detach();
    ++generation;
    const QUrl url(address, QUrl::StrictMode);
    if (!IsWebAddress(address)) {
        deliverError(QNetworkReply::ProtocolUnknownError);
        return;
    }
    if (!manager) {
        manager = new QNetworkAccessManager;
        // Qt's default already refuses https -> http; say so, so a later default can't change it.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    reply = manager->get(request);
    // Qt stops reading from the connection once this much waits unread.
    reply->setReadBufferSize(HTTPSocket::BodyLimit);
    QObject::connect(reply, &QNetworkReply::readyRead, &context, [this] { readSome(); });
    QObject::connect(reply, &QNetworkReply::finished, &context, [this] { finished(); });
    if (!deadline) {
        deadline = new QTimer(&context);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, &context, [this] {
            detach();
            deliverError(QNetworkReply::TimeoutError);
        });
    }
    deadline->start(timeoutMs);
}

static Int32 statusOf(QNetworkReply* r)
{
    return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void HTTPSocket::Impl::readSome()
{
    QNetworkReply* r = reply;
    if (!r)
        return;
    const qint64 room = HTTPSocket::BodyLimit - body.size();
    body += r->read(room);
    if (body.size() < HTTPSocket::BodyLimit || r->bytesAvailable() == 0)
        return;
    // Longer than anything this client is meant to fetch: stop here and hand on what came.
    const QString url = r->url().toString();
    const Int32 status = statusOf(r);
    const InternetHeaders headers(r->rawHeaderPairs());
    const QByteArray content = body;
    detach();
    deliverPage(url, status, headers, content);
}

void HTTPSocket::Impl::finished()
{
    QNetworkReply* r = reply;
    if (!r)
        return;
    readSome();
    if (reply != r)
        return;  // cut at the limit and already handed on
    const QNetworkReply::NetworkError err = r->error();
    const Int32 status = statusOf(r);
    // An HTTP error status is still a page; a broken or missing reply is not.
    const bool httpStatusError = (err >= QNetworkReply::ContentAccessDenied && err <= QNetworkReply::UnknownContentError)
                                 || (err >= QNetworkReply::InternalServerError && err <= QNetworkReply::UnknownServerError);
    if (status > 0 && (err == QNetworkReply::NoError || httpStatusError)) {
        const QString url = r->url().toString();
        const InternetHeaders headers(r->rawHeaderPairs());
        const QByteArray content = body;
        detach();
        deliverPage(url, status, headers, content);
    } else {
        detach();
        deliverError(err == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : err);
    }
}

// Events reach the owner from the event loop, never from inside Get or a Qt signal.
void HTTPSocket::Impl::deliverPage(const QString& url, Int32 status, const InternetHeaders& headers,
                                   const QByteArray& content)
{
    const quint64 gen = generation;
    ++posted;
    QTimer::singleShot(0, &context, [this, gen, url, status, headers, content] {
        --posted;
        if (gen != generation)
            return;
        auto handler = q->PageReceived;  // the handler may replace it, or close the window
        if (handler)
            _CallProgram([&] { handler(url, status, headers, QString::fromUtf8(content)); });
    });
}

void HTTPSocket::Impl::deliverError(Int32 code)
{
    const quint64 gen = generation;
    ++posted;
    QTimer::singleShot(0, &context, [this, gen, code] {
        --posted;
        if (gen != generation)
            return;
        auto handler = q->Error;
        if (handler)
            _CallProgram([&] { handler(code); });
    });
}

bool IsWebAddress(const String& address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
}

String InternetHeaders::Value(const String& name) const
{
    for (const auto& h : headers_)
        if (QString::fromLatin1(h.first).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(h.second);
    return {};
}

HTTPSocket::HTTPSocket() : d(std::make_unique<Impl>(this)) {}
HTTPSocket::~HTTPSocket() = default;
Int32 HTTPSocket::_RequestCount() { return g_requests; }
bool HTTPSocket::_Idle() const { return !d->reply && d->posted == 0; }

void HTTPSocket::Get(const String& url)
{
    ++g_requests;
    d->start(url, timeoutMs_);
}
