#pragma once
// HTTP GET for the font server: its documents and files, with the headers the server expects, three
// time-outs and a cap on the body. Runs on the thread's event loop (the UI loop); each fetch opens its own
// HTTP client and closes it at the end, cancelling what is still open.

#include "l10n/failure.h"
#include "platform/font_manifest.h"

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>

namespace velumo {

// A fetch that gave no usable answer: "HTTP " and the status, msgFileTooLarge, a refused address, or the
// network's own reason.
VELUMO_FAILURE(HttpError);
// A connection, response or body that took too long.
VELUMO_FAILURE(TimeoutError);

// Called with the number of body bytes received so far.
using FetchProgress = std::function<void(qint64 received)>;

struct FetchLimits {
    // Until the connection is up. Qt 5 reports an https connection once its TLS handshake is done; a plain
    // http connection is reported only with the response, so there this bounds the wait for the response.
    std::chrono::milliseconds connect{15000};
    // From sending the request until the status and headers arrive.
    std::chrono::milliseconds response{30000};
    // Between two chunks of the body.
    std::chrono::milliseconds idle{60000};
    // The largest body accepted; reaching it exactly is fine.
    qint64 maxBytes = kMaxFontFileSize;
};

// The body of a GET of `address`, which must answer 200. Every request carries the user agent "Velumo" and
// "X-Font-Client: velumo-<client token>". Only https addresses (with certificate verification) are fetched;
// plain http is allowed for a loopback host only. Up to five redirects (301, 302, 303, 307, 308) are
// followed while they stay on https, or on plain http from one loopback host to another; each hop has the
// same headers and time-outs. Throws HttpError (also for a sixth redirect, msgTooManyRedirects, or one that leaves
// https) or TimeoutError.
QCoro::Task<QByteArray> httpFontFetch(QString address, FetchProgress onProgress = {}, FetchLimits limits = {});

} // namespace velumo
