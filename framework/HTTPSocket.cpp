#include "HTTPSocket.h"

// Placeholder until the network client lands: a request fails at once.
struct HTTPSocket::Impl {};
static Int32 g_requests = 0;

String InternetHeaders::Value(const String& name) const
{
    for (const auto& h : headers_)
        if (QString::fromLatin1(h.first).compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(h.second);
    return {};
}

HTTPSocket::HTTPSocket() = default;
HTTPSocket::~HTTPSocket() = default;
Int32 HTTPSocket::_RequestCount() { return g_requests; }

void HTTPSocket::Get(const String&)
{
    ++g_requests;
}
