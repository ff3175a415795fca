#pragma once
// An HTTP client: one asynchronous GET at a time, answered on the event loop.
// A Get while another request is running aborts that one silently (it raises no event)
// and starts the new one. Only http and https addresses are fetched; redirects are
// followed unless they lead from https to http. A body is read up to BodyLimit bytes:
// a longer one is cut there and handed on as it stands. A request that has not
// finished after the time-out (30 s unless set) ends in Error.

#include "Control.h"
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

// An http or https address with a host: what the client fetches.
bool IsWebAddress(const String& address);

class InternetHeaders {
public:
    InternetHeaders() = default;
    explicit InternetHeaders(QList<QPair<QByteArray, QByteArray>> h) : headers_(std::move(h)) {}
    String Value(const String& name) const;
    Int32 Count() const { return Int32(headers_.size()); }

private:
    QList<QPair<QByteArray, QByteArray>> headers_;
};

class HTTPSocket : public Control {
public:
    HTTPSocket();
    ~HTTPSocket() override;
    // Starts one GET of url and returns at once. Exactly one of PageReceived (the whole
    // body, whatever the status) or Error (no reply could be had) follows on the event loop.
    void Get(const String& url);

    std::function<void(const String& url, Int32 status, const InternetHeaders& headers, const String& content)>
        PageReceived;
    std::function<void(Int32 code)> Error;

    // Requests started so far by any socket (tests count them).
    static Int32 _RequestCount();
    // No request under way and no event still to come: nothing more will be reported
    // until the next Get (tests wait for this rather than for a while).
    bool _Idle() const;

    static constexpr Int32 BodyLimit = 64 * 1024;
    // The whole-request time-out in milliseconds, for requests started from now on.
    void _SetTimeout(Int32 ms) { timeoutMs_ = ms; }

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Int32 timeoutMs_ = 30000;
};
