/*
 * Runs an HTTP or HTTPS server on libmicrohttpd and passes each request to the web API. Start
 * checks the settings, loads the key and certificate, builds the address and starts the daemon,
 * whose threads then call onRequest. That function is called several times per request, gathers
 * the body in a Pending, and at the end hands a TWebRequest to Handle and sends the response.
 * onCompleted frees the Pending. With several threads in the pool, Handle runs concurrently.
 */
#include "web/WebServer.h"

#include "platform/files/SafeFile.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

// Must be a size_t: the library reads this option from a variable argument list, where an int
// would have the wrong width. It bounds the connection's own memory for the headers; the body is
// gathered in Pending under MaxBody.
constexpr size_t kHeaderMemory = size_t(32) * 1024;

// One request as it arrives: the body collected up to the limit.
struct Pending {
    QByteArray body;
    bool tooLarge = false;
};

// Names are stored in lower case, so lookups must use lower case. When a header is repeated, the
// later value replaces the earlier one.
MHD_Result collectHeader(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* headers = static_cast<QHash<QByteArray, QByteArray>*>(cls);
    if (key)
        headers->insert(QByteArray(key).toLower(), QByteArray(value ? value : ""));
    return MHD_YES;
}

// An argument without "=" arrives with a null value and is stored as empty text. Unlike headers,
// names keep their case.
MHD_Result collectArgument(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* query = static_cast<QHash<QString, QString>*>(cls);
    if (key)
        query->insert(QString::fromUtf8(key), QString::fromUtf8(value ? value : ""));
    return MHD_YES;
}

QString peerOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    return QHostAddress(info->client_addr).toString();
}

// Queues either a stretch of a file or the body from memory. The library sends it after this
// returns, so nothing queued may depend on r staying alive.
MHD_Result send(MHD_Connection* connection, const TWebResponse& r)
{
    MHD_Response* response = nullptr;
    if (!r.file.isEmpty()) {
        const int fd = OpenRegularFile(r.file, O_RDONLY);
        if (fd >= 0)
            response = MHD_create_response_from_fd_at_offset64(uint64_t(r.length), fd, uint64_t(r.offset));
        // Once a response is made from the descriptor, the library owns and closes it; it is
        // closed here only when that failed. This path returns early, so the status and headers
        // meant for the file are not sent with the error.
        if (!response) {
            if (fd >= 0)
                ::close(fd);
            static const char kGone[] = "{\"error\":\"no-sound\",\"message\":\"the sound file went away\"}";
            response =
                MHD_create_response_from_buffer(sizeof kGone - 1, const_cast<char*>(kGone), MHD_RESPMEM_PERSISTENT);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
            const MHD_Result ok = MHD_queue_response(connection, 500, response);
            MHD_destroy_response(response);
            return ok;
        }
    } else {
        // The body belongs to r, which is gone before sending ends, hence the copy; the static
        // text above needs none.
        response = MHD_create_response_from_buffer(size_t(r.body.size()), const_cast<char*>(r.body.constData()),
                                                   MHD_RESPMEM_MUST_COPY);
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.contentType.constData());
    for (const auto& [name, value] : r.headers)
        MHD_add_response_header(response, name.constData(), value.constData());
    const MHD_Result ok = MHD_queue_response(connection, unsigned(r.status), response);
    // Queuing takes a reference of its own, so this only gives up ours.
    MHD_destroy_response(response);
    return ok;
}

MHD_Result onRequest(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                     const char* uploadData, size_t* uploadSize, void** state)
{
    auto* server = static_cast<TWebServer*>(cls);
    // The first call comes with the headers alone. It sets up the state and returns without a
    // response, so that the body can follow.
    if (!*state) {
        *state = new Pending;
        return MHD_YES;
    }
    auto* pending = static_cast<Pending*>(*state);
    // Setting the size to 0 tells the library the chunk was consumed, even when it was dropped.
    // The flag stays set: with a limit of 100 and 90 bytes held, a chunk of 20 is dropped, and a
    // later one of 5 must not be joined on after the gap.
    if (*uploadSize > 0) {
        if (!pending->tooLarge && pending->body.size() + qint64(*uploadSize) <= server->MaxBody())
            pending->body.append(uploadData, qsizetype(*uploadSize));
        else
            pending->tooLarge = true;
        *uploadSize = 0;
        return MHD_YES;
    }
    // Reached when no upload data is left, so the refusal goes out after the whole body has been
    // read.
    if (pending->tooLarge)
        return send(connection,
                    ErrorResponse(413, QStringLiteral("too-large"), QStringLiteral("the request body is too large")));
    TWebRequest r;
    r.method = QByteArray(method);
    r.path = QString::fromUtf8(url);
    r.body = pending->body;
    r.peer = peerOf(connection);
    r.tls = server->Tls();
    MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &r.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, collectArgument, &r.query);
    return send(connection, server->Api().Handle(r));
}

// Percent-decoding of the path and the arguments in place, as the library does, except that "%00" stays as it
// is: a decoded NUL would end the C string the library hands on, so "/x/0%00/audio" would arrive cut to "/x/0".
// Left encoded, it makes the parameter fail its check instead.
size_t unescape(void*, MHD_Connection*, char* s)
{
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    char* out = s;
    // Writing in place works because the output never overtakes the input. The tests run left to
    // right and stop at the terminating NUL, so a "%" at the end reads nothing beyond it.
    // "a%2Fb%00" becomes "a/b%00", with 6 returned.
    for (const char* in = s; *in;) {
        if (in[0] == '%' && hex(in[1]) >= 0 && hex(in[2]) >= 0 && (hex(in[1]) | hex(in[2])) != 0) {
            *out++ = char(hex(in[1]) * 16 + hex(in[2]));
            in += 3;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return size_t(out - s);
}

// Also runs for requests that break off early. The state may still be null, which delete accepts.
void onCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode)
{
    delete static_cast<Pending*>(*state);
    *state = nullptr;
}

} // namespace

TWebServer::TWebServer(const TWebSettings& settings, TWebApi& api)
    : settings_(settings)
    , api_(api)
{
}

TWebServer::~TWebServer()
{
    // The daemon's threads use this object, so they must end before its members are destroyed.
    Stop();
}

bool TWebServer::Start(QString* error)
{
    if (const QString refusal = ListenRefusal(settings_); !refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
    if (settings_.Tls()) {
        QString why;
        if (!ReadRegularFile(settings_.tlsCert, &cert_, &why, 1 << 20)
            || !ReadRegularFile(settings_.tlsKey, &key_, &why, 1 << 20)) {
            *error = why;
            return false;
        }
        // The library takes both as NUL-terminated strings. They are members so that the buffers
        // outlast this function.
        cert_.append('\0');
        key_.append('\0');
        flags |= MHD_USE_TLS;
    }
    // QHostAddress parses numeric addresses and looks up no names, so "localhost" is translated by
    // hand.
    const QString host = settings_.host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : settings_.host;
    const QHostAddress address(host);
    sockaddr_storage storage{};
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
        a6->sin6_family = AF_INET6;
        a6->sin6_port = htons(settings_.port);
        const Q_IPV6ADDR raw = address.toIPv6Address();
        // The IPv6 bytes are already in network order; the IPv4 address below is a host-order
        // number and needs htonl.
        memcpy(&a6->sin6_addr, &raw, sizeof raw);
        flags |= MHD_USE_IPv6;
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
        a4->sin_family = AF_INET;
        a4->sin_port = htons(settings_.port);
        a4->sin_addr.s_addr = htonl(address.toIPv4Address());
    }
    // Without TLS the first item is the end mark, so the library stops there and never looks at
    // the key or certificate.
    MHD_OptionItem tls[] = {
        {settings_.Tls() ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, key_.data()},
        {MHD_OPTION_HTTPS_MEM_CERT, 0, cert_.data()},
        {MHD_OPTION_END, 0, nullptr},
    };
    // The socket address option decides where to listen, in place of the port argument. The list
    // must finish with MHD_OPTION_END.
    daemon_ = MHD_start_daemon(flags, settings_.port, nullptr, nullptr, &onRequest, this, MHD_OPTION_SOCK_ADDR,
                               reinterpret_cast<sockaddr*>(&storage), MHD_OPTION_THREAD_POOL_SIZE,
                               unsigned(settings_.threads), MHD_OPTION_CONNECTION_LIMIT,
                               unsigned(settings_.maxConnections), MHD_OPTION_CONNECTION_TIMEOUT,
                               unsigned(settings_.connectionTimeout), MHD_OPTION_CONNECTION_MEMORY_LIMIT, kHeaderMemory,
                               MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr, MHD_OPTION_UNESCAPE_CALLBACK,
                               &unescape, nullptr, MHD_OPTION_ARRAY, tls, MHD_OPTION_END);
    if (!daemon_) {
        *error =
            QStringLiteral("cannot listen on %1:%2 (address in use, not this machine's, or a bad certificate or key)")
                .arg(settings_.host)
                .arg(settings_.port);
        return false;
    }
    return true;
}

void TWebServer::Stop()
{
    if (daemon_) {
        // Returns once the daemon's threads have ended. Clearing the pointer makes a second Stop,
        // such as the destructor's, do nothing.
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
    }
}

quint16 TWebServer::Port() const
{
    if (!daemon_)
        return 0;
    // Asks for the port really bound, which differs from the setting when that is 0 and the system
    // picks one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : 0;
}
