#pragma once
// HttpRequest: one request of HttpClient as it goes out (method, address, body, limits and the
// two handlers), and the choice of what carries it.
//
// Plain http goes over our own connections (HttpSocketTransfer): Qt's access manager spends
// more of the main thread on setting up each request, and on handing its body to its network
// thread and back, than the rest of a request costs. https, and any request that a proxy is to
// carry, goes through Qt's access manager (HttpTransfer), which brings TLS and proxies.

#include "HttpClient.h"

#include <QByteArray>
#include <QUrl>

struct HttpHandlers {
    HttpResponseSerialization serialization;
    HttpClient::SuccessBlock success;
    HttpClient::FailureBlock failure;
};

struct HttpRequest {
    // As many redirects as Qt's access manager follows by default.
    static constexpr int kMaxRedirects = 50;

    QByteArray method;
    QUrl url;
    QByteArray contentType;  // empty: no Content-Type
    QByteArray body;
    NSTimeInterval timeout = 60;  // seconds without a byte moving; 0 or less: none
    qint64 maximumResponseSize = HttpClient::kDefaultMaximumResponseSize;
    int redirectsLeft = kMaxRedirects;
    HttpHandlers handlers;

    // Sends the request from the main thread (at once when called there); exactly one handler
    // runs later, on the main thread.
    static void start(HttpRequest request);
};
