#pragma once
// The HTTP(S) server of the web service: libmicrohttpd carries requests to TWebApi and its responses back.
// The library parses HTTP, speaks TLS (GnuTLS) from the certificate and key, sends files from a descriptor
// (range answers too) and serves many connections from a small pool of threads with epoll, so a slow client
// that sends one byte a second holds only its own connection, until the idle timeout ends it.
//
// Limits: at most MaxConnections at once, ConnectionTimeout seconds of silence per connection, 32 KiB for the
// request line and headers (more: the library answers with an error), MaxBodyBytes for a body (413).
//
// Threads: Start and Stop on one thread; requests are handled on the pool's threads.

#include "web/WebApi.h"
#include "web/WebSettings.h"

#include <QString>

struct MHD_Daemon;

class TWebServer {
public:
    TWebServer(const TWebSettings& settings, TWebApi& api);
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    // Binds and starts listening. False with *error (address in use, no such address, unreadable certificate).
    bool Start(QString* error);
    void Stop();
    // The port it listens on (the one chosen by the system for port 0).
    quint16 Port() const;

    // The API of a request, for the library's callbacks.
    TWebApi& Api() { return api_; }
    qint64 MaxBody() const { return settings_.maxBodyBytes; }
    bool Tls() const { return settings_.Tls(); }

private:
    TWebSettings settings_;
    TWebApi& api_;
    MHD_Daemon* daemon_ = nullptr;
    QByteArray cert_, key_;
};
