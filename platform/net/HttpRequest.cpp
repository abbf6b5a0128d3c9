/*
 * Off the main thread the request is posted there and this call returns at once; on the main
 * thread, HttpSocketTransfer takes it when its carries() accepts the address, and HttpTransfer
 * takes it otherwise.
 */
#include "HttpRequest.h"

#include "HttpSocketTransfer.h"
#include "HttpTransfer.h"
#include "NSRunLoop.h"

void HttpRequest::start(HttpRequest request) {
    if (!isMainThread()) {
        dispatch_async_main([request = std::move(request)]() mutable { start(std::move(request)); });
        return;
    }
    if (HttpSocketTransfer::carries(request.url)) {
        HttpSocketTransfer::start(std::move(request));
    } else {
        HttpTransfer::start(std::move(request));
    }
}
