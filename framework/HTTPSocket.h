#pragma once
// An HTTP client: one asynchronous GET at a time, answered on the event loop.

#include "Control.h"
#include <QList>
#include <QPair>
#include <functional>
#include <memory>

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
    String Address() const { return address_; }
    void SetAddress(const String& a) { address_ = a; }
    Int32 Port() const { return port_; }
    void SetPort(Int32 p) { port_ = p; }
    void SetYield(bool on) { yield_ = on; }

    // Starts one GET of url and returns at once. Exactly one of PageReceived (the whole
    // body, whatever the status) or Error (no reply could be had) follows on the event loop.
    void Get(const String& url);

    std::function<void(const String& url, Int32 status, const InternetHeaders& headers, const String& content)>
        PageReceived;
    std::function<void(Int32 code)> Error;

    // Requests started so far by any socket (tests count them).
    static Int32 _RequestCount();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    String address_;
    Int32 port_ = 0;
    bool yield_ = false;
};
