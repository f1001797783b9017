#include "server.h"

#include "api.h"
#include "catalog.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace devserver {
namespace {

// httplib refuses a larger request body with 413, and the error handler gives that answer its
// envelope.
constexpr size_t kMaxPayload = 8 * 1024 * 1024;
// Counted in bytes, so the cut may fall inside a UTF-8 character; dumpJson then replaces the
// broken piece.
constexpr size_t kLoggedBodyLimit = 4096;
constexpr std::int64_t kDownloadSize = 8 * 1024 * 1024;

// Padding added on top of the real answer, so the body sent is larger than 10 MiB.
constexpr size_t kHugeBody = 10 * 1024 * 1024;

// httplib takes a request from pre-routing to the logger on one worker thread, so thread-locals
// can carry its state. Zero means no code was seen, and the log line then has none.
thread_local int t_envelopeCode = 0;
thread_local std::chrono::steady_clock::time_point t_start;
// A fault that works on the real answer of this request (shape, huge, stall, trickle, cut).
thread_local std::optional<Fault> t_answerFault;
// Ends stalls and trickles when the server shuts down.
std::atomic<bool> g_stopping{false};

// Invalid UTF-8 becomes a replacement character instead of an exception. The compact form has no
// line breaks, which keeps a log entry on one line.
std::string dumpJson(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The same values in the wrong form: objects as arrays of their values, numbers as text, or
// every value null.
Json reshape(const Json& j, const std::string& variant)
{
    if (j.is_object()) {
        // For {"id":7,"tags":["a"]} the variant array gives [7,["a"]], text gives
        // {"id":"7","tags":["a"]} and null gives {"id":null,"tags":[null]}.
        Json out = variant == "array" ? Json::array() : Json::object();
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (variant == "array")
                out.push_back(reshape(it.value(), variant));
            else
                out[it.key()] = reshape(it.value(), variant);
        }
        return out;
    }
    // An array keeps its type and length in all variants; only its elements change.
    if (j.is_array()) {
        Json out = Json::array();
        for (const auto& v : j)
            out.push_back(reshape(v, variant));
        return out;
    }
    if (variant == "null")
        return Json();
    // Only numbers turn into text. Strings and booleans fall through unchanged, as does a scalar
    // under the array variant.
    if (variant == "text" && j.is_number())
        return j.dump();
    return j;
}

// The app status and location answers lack one or both keys, so a shape fault reshapes them whole.
bool isEnvelope(const Json& j) { return j.is_object() && j.contains("code") && j.contains("data"); }

// Waits in short steps so that a shutdown or a vanished client ends the wait.
bool pause(std::chrono::milliseconds total, httplib::DataSink& sink)
{
    const auto until = std::chrono::steady_clock::now() + total;
    while (std::chrono::steady_clock::now() < until) {
        // The false goes back through the content provider to httplib, which then gives up on the
        // answer and drops the connection.
        if (g_stopping || !sink.is_writable())
            return false;
        // A wait shorter than 100 ms sleeps only its own length: 30 ms sleeps once for 30. A wait
        // of 250 ms sleeps three times 100 and so ends a little late.
        std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(std::chrono::milliseconds(100), total));
    }
    return true;
}

// Sends a JSON answer with this request's answer fault applied to it.
void sendFaulty(httplib::Response& res, Json body, const Fault& fault)
{
    if (fault.kind == "shape") {
        // The envelope stays readable; only what it carries is in the wrong form.
        if (isEnvelope(body))
            body["data"] = reshape(body["data"], fault.variant);
        else
            body = reshape(body, fault.variant);
    } else if (fault.kind == "huge") {
        // This local string is moved into the body, so the padding is not held twice at this
        // point.
        std::string padding(kHugeBody, 'x');
        // An object gains one unknown key and stays readable. Any other body is wrapped in a
        // two-element array, because it has no place for a key.
        if (body.is_object())
            body["padding"] = std::move(padding);
        else
            body = Json::array({body, std::move(padding)});
    }
    // httplib calls the provider after this function has returned, so the text is kept alive by
    // the shared pointer inside the lambda.
    auto text = std::make_shared<std::string>(dumpJson(body));
    const char* type = "application/json; charset=utf-8";
    // These two faults have already changed the body, which now goes out complete and at normal
    // speed.
    if (fault.kind == "shape" || fault.kind == "huge") {
        res.set_content(*text, type);
        return;
    }
    // The full size is announced although the answer may stop here. With 101 bytes, half is 50,
    // and after a cut the client is still waiting for 51.
    const size_t half = text->size() / 2;
    // httplib calls this again with a growing offset until the announced length is written, or
    // until it returns false.
    res.set_content_provider(text->size(), type, [text, half, fault](size_t offset, size_t length, httplib::DataSink& sink) {
        if (fault.kind == "trickle") {
            // The wait comes before each byte, so 100 bytes at 50 ms take at least 5 seconds.
            if (!pause(std::chrono::milliseconds(fault.arg), sink))
                return false;
            return sink.write(text->data() + offset, 1);
        }
        // Limiting the write to half minus offset keeps the first part from running past the
        // middle, which would skip the stall or cut.
        if (offset < half)
            return sink.write(text->data() + offset, std::min(length, half - offset));
        // Half the answer is out; the rest never comes (cut) or comes late (stall).
        if (fault.kind == "cut" || !pause(std::chrono::seconds(fault.arg), sink))
            return false;
        // Everything left goes out in one write, so a stall waits only once.
        return sink.write(text->data() + offset, length);
    });
}

void setJson(httplib::Response& res, int status, const Json& body)
{
    res.status = status;
    if (t_answerFault) {
        // A copy, because the reset destroys the stored fault while sendFaulty still needs it.
        const Fault fault = *t_answerFault;
        t_answerFault.reset(); // once per request, also when an error handler answers again
        sendFaulty(res, body, fault);
    } else {
        res.set_content(dumpJson(body), "application/json; charset=utf-8");
    }
    // The code is read from the body as the route built it, not from the faulted text, so the log
    // shows what the service meant to answer. A text code such as "401" is logged as 401; a code
    // of another type counts as 0 and is left out.
    if (body.is_object() && body.contains("code")) {
        const Json& code = body["code"];
        t_envelopeCode = code.is_number_integer() ? code.get<int>() : std::atoi(code.is_string() ? code.get<std::string>().c_str() : "0");
    }
}

// Without data the key is still present with null, so isEnvelope recognises the result.
Json envelope(int code, const std::string& msg, Json data = nullptr) { return Json{{"code", code}, {"msg", msg}, {"data", std::move(data)}}; }

std::string lowerCase(std::string s)
{
    // The parameter is unsigned because std::tolower is undefined for negative values, which a
    // plain char can give for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A free loopback port for a listener that starts out down.
int reservePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose, and getsockname reads the chosen number back. The function
    // returns 0 when the bind fails.
    addr.sin_port = 0;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

// ---- placeholder pictures for media that was not generated ----

std::uint32_t crc32(const std::string& data, size_t from)
{
    static std::uint32_t table[256] = {};
    if (!table[1])
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    // The register starts as all ones and is inverted at the end, as PNG expects. The start index
    // lets pngChunk checksum just the tail of the picture it is building.
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < data.size(); ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put32(std::string& s, std::uint32_t v)
{
    // Highest byte first: 0x01020304 is appended as 01 02 03 04. PNG fields and the checksum at
    // the end of a zlib stream both use this order.
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
}

void pngChunk(std::string& png, const char* type, const std::string& data)
{
    // The length counts only the data, while the checksum covers type and data. That is why the
    // start position is taken after the length has been written.
    put32(png, static_cast<std::uint32_t>(data.size()));
    size_t start = png.size();
    png += type;
    png += data;
    put32(png, crc32(png, start));
}

// An uncompressed PNG: a diagonal gradient in a colour derived from the name.
std::string placeholderPng(int w, int h, std::uint32_t hash)
{
    std::string raw;
    // Each row has one filter byte and three bytes per pixel: 240 by 336 gives 721 * 336 = 242256
    // bytes.
    raw.reserve(static_cast<size_t>((w * 3 + 1) * h));
    // Each channel takes seven bits of the hash, so red and green start between 40 and 167 and
    // blue between 60 and 187.
    int r0 = 40 + static_cast<int>(hash & 0x7F), g0 = 40 + static_cast<int>((hash >> 8) & 0x7F), b0 = 60 + static_cast<int>((hash >> 16) & 0x7F);
    for (int y = 0; y < h; ++y) {
        // Filter type 0: the row is stored as plain pixel values.
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            // Runs from 0 in the top left corner to at most 99 in the bottom right one, since x +
            // y stays below w + h.
            int t = (x + y) * 100 / (w + h);
            bool stripe = ((x + y) / 24) % 2 == 0;
            // Red can reach 167 + 99 + 12 = 278 and would wrap to a dark value without the limit.
            // Green ends at 228 and blue at 232 at most.
            raw += static_cast<char>(std::min(255, r0 + t + (stripe ? 12 : 0)));
            raw += static_cast<char>(std::min(255, g0 + t / 2 + (stripe ? 12 : 0)));
            raw += static_cast<char>(std::min(255, b0 + t / 3 + (stripe ? 12 : 0)));
        }
    }
    // The two-byte zlib header; a reader checks that 0x7801 is a multiple of 31.
    std::string z = "\x78\x01";
    // Adler-32 over the unpacked bytes. Both sums stay below 65521 and so fit in 16 bits each,
    // which lets them be joined into one number after the blocks.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored deflate block has a 16-bit length, so the data is split: 242256 bytes become three
    // blocks of 65535 and one of 45651. Each header has the last-block flag, the length with its
    // low byte first, and the inverted length. The final one here is 01 53 B2 AC 4D.
    for (size_t pos = 0; pos < raw.size(); pos += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        z += static_cast<char>(pos + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
    }
    put32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    put32(ihdr, static_cast<std::uint32_t>(w));
    put32(ihdr, static_cast<std::uint32_t>(h));
    // The explicit length is needed because the literal contains zero bytes. The values mean 8
    // bits per channel, RGB, default compression and filtering, and no interlacing.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", "");
    return png;
}

std::string mimeOf(const std::string& path)
{
    // Only the extension counts, in upper or lower case, so the type is known even for a file that
    // does not exist.
    std::string ext = lowerCase(std::filesystem::path(path).extension().string());
    if (ext == ".mp4")
        return "video/mp4";
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".webp")
        return "image/webp";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".bmp")
        return "image/bmp";
    if (ext == ".html")
        return "text/html; charset=utf-8";
    return "application/octet-stream";
}

bool isImage(const std::string& path)
{
    // Accepts any image type that mimeOf knows; an unknown extension is not an image.
    return mimeOf(path).rfind("image/", 0) == 0;
}

// Streams a file in pieces so that range requests (seeking) never load it whole.
void serveFile(const std::string& path, const httplib::Request& req, httplib::Response& res)
{
    // The error code overload reports a missing file here instead of throwing. A missing file and
    // an empty one get the same empty body.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size == 0) {
        res.set_content("", mimeOf(path));
        return;
    }
    // A range starting past the end cannot be served.
    for (const auto& [first, last] : req.ranges) {
        // For a file of 1000 bytes, "bytes=999-" is served and "bytes=1000-" is refused. httplib
        // gives a range without a start, such as "bytes=-500", a first value of -1, which passes.
        if (first >= 0 && static_cast<std::uintmax_t>(first) >= size) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            res.set_content("", "text/plain");
            return;
        }
    }
    // Shared because the provider outlives this call and must be copyable, which an ifstream is
    // not.
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_content_provider(static_cast<size_t>(size), mimeOf(path), [in](size_t offset, size_t length, httplib::DataSink& sink) {
        char buf[64 * 1024];
        // A short read at the end of the file leaves the stream failed, and the next seek would do
        // nothing without this.
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        // At most 64 KiB per call; httplib asks again from the new offset for the rest.
        in->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
        std::streamsize got = in->gcount();
        // Nothing to read at an offset inside the announced size means the file shrank or became
        // unreadable, so the answer is abandoned.
        if (got <= 0)
            return false;
        return sink.write(buf, static_cast<size_t>(got));
    });
}

// Only plain relative names below the root: no "..", no absolute paths.
std::optional<std::string> safeJoin(const std::string& root, const std::string& relative)
{
    // Two dots are refused anywhere in the name, so "a..b.png" is rejected as well.
    if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos || relative.find('\\') != std::string::npos)
        return std::nullopt;
    return root + "/" + relative;
}

std::string page(const std::string& title, const std::string& body)
{
    return "<!doctype html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{background:#15161b;color:#e8e8ea;font-family:'Noto Sans CJK SC',sans-serif;"
           "display:flex;flex-direction:column;align-items:center;justify-content:center;height:100vh;margin:0}"
           "h1{color:#2fe6af}a{color:#2fe6af}</style></head><body><h1>" +
           title + "</h1>" + body + "</body></html>";
}

} // namespace

// ---- listeners ----

// Gives access to the listening socket, so that a bound but never started listener can be closed.
class DevSslServer : public httplib::SSLServer {
public:
    using httplib::SSLServer::SSLServer;
    void closeSocket()
    {
        // The exchange leaves INVALID_SOCKET behind, so a second call finds nothing to close.
        auto sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }
};

// One port with its own TLS server and thread. Each bind builds a new server and stop discards it,
// but the port number stays, so a listener that was down comes back at the same address.
class Listener {
public:
    Listener(Hub& hub, std::string name, int port, bool aux) : m_hub(hub), m_name(std::move(name)), m_port(port), m_aux(aux) {}
    ~Listener() { stop(); }

    const std::string& name() const { return m_name; }
    int port() const { return m_port; }
    bool aux() const { return m_aux; }
    bool running() const { return m_server && m_server->is_running(); }
    // Usable only between bind and stop; outside that time there is no server to refer to.
    httplib::Server& server() { return *m_server; }

    bool bind(std::string& error)
    {
        m_server = std::make_unique<DevSslServer>(m_hub.m_opt.tls.serverCert.c_str(), m_hub.m_opt.tls.serverKey.c_str());
        if (!m_server->is_valid()) {
            error = "TLS set-up failed for " + m_name;
            return false;
        }
        // A worker stays with its connection until that closes, also during a stall or a slow
        // fault, so this number caps the connections served at once.
        size_t threads = m_aux ? 32 : 16;
        m_server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        m_server->set_payload_max_length(kMaxPayload);
        m_server->set_keep_alive_max_count(1000);
        // Headers and body go out in separate writes; without this each answer waits for a delayed ACK (~40 ms).
        m_server->set_tcp_nodelay(true);
        // No SO_REUSEPORT (httplib's default): a second service on a busy port must fail to
        // start, not share the port and answer half of another run's requests.
        m_server->set_socket_options([](socket_t sock) {
            // The callback replaces httplib's default options, so address reuse has to be set
            // here. It lets a restart bind while old connections on the port are still timing out.
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
        });
        // The routes are registered on the server object just created, before it can accept a
        // connection.
        if (m_aux)
            m_hub.configureAux(*this);
        else
            m_hub.configureApi(*this);
        m_hub.configureCommon(*this);
        // The port the kernel picks is stored, so a later bind after stop asks for that same
        // number.
        if (m_port == 0) {
            m_port = m_server->bind_to_any_port("127.0.0.1");
            if (m_port <= 0) {
                error = "cannot bind " + m_name + " to a free port";
                return false;
            }
        } else if (!m_server->bind_to_port("127.0.0.1", m_port)) {
            error = "cannot bind " + m_name + " to 127.0.0.1:" + std::to_string(m_port) + " (in use?)";
            return false;
        }
        return true;
    }

    void reservePortOnly()
    {
        // Fault keys and the port list need a real number even while nothing listens. A port that
        // is already set stays as it is.
        if (m_port == 0)
            m_port = reservePort();
    }

    void run()
    {
        // Needs a successful bind. The thread blocks in the accept loop until stop, and the loop
        // below waits up to 200 * 5 ms, one second, for it to begin, because stop chooses its way
        // by whether the server is running.
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        for (int i = 0; i < 200 && !m_server->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    bool start(std::string& error)
    {
        // Used by clearFaults to bring a listener back: the complete set-up is repeated, routes
        // included.
        if (!bind(error))
            return false;
        run();
        return true;
    }

    void stop()
    {
        // httplib's own stop only acts on a running server. One that was bound but never run has
        // its socket closed directly, and with no server at all nothing happens, so repeated calls
        // do no harm.
        if (m_server && m_server->is_running())
            m_server->stop();
        else if (m_server)
            m_server->closeSocket();
        // The thread still uses the server object, so it has to end before the reset.
        if (m_thread.joinable())
            m_thread.join();
        m_server.reset();
    }

private:
    Hub& m_hub;
    std::string m_name;
    // Stays 0 for an automatic port until bind or reservePortOnly fills it in.
    int m_port;
    bool m_aux;
    std::unique_ptr<DevSslServer> m_server;
    std::thread m_thread;
};

// ---- faults ----

namespace {
// Text for the error message only. The list in knownKind decides what is accepted, so both need
// the same kinds.
const char* const kFaultKinds =
    "down, slow:MS, status:CODE, stall:S, trickle:MS, cut, malformed, shape:array|text|null, huge, unauthorized, redirect";

bool knownKind(const std::string& k)
{
    for (const char* known : {"down", "slow", "status", "stall", "trickle", "cut", "malformed", "shape", "huge", "unauthorized", "redirect"})
        if (k == known)
            return true;
    return false;
}

bool parseArg(const std::string& arg, long& v)
{
    char* end = nullptr;
    // The end pointer must reach the terminator, so "12x" fails, and empty text is refused
    // separately. strtol clamps a number that is too large, and the later range checks refuse it.
    v = std::strtol(arg.c_str(), &end, 10);
    return !arg.empty() && !*end;
}
} // namespace

// An empty result means the spec is valid; parseFaultSpec, setFault and clearFaults report success
// in the same way.
std::string checkFault(const FaultSpec& spec)
{
    const Fault& f = spec.fault;
    const std::string& k = f.kind;
    if (!knownKind(k))
        return "unknown fault kind '" + k + "' (" + kFaultKinds + ")";
    if (spec.port.empty() && spec.path.empty())
        return "a fault needs a port, a path or both";
    if (!spec.path.empty() && spec.path.front() != '/')
        return "a fault path starts with '/': " + spec.path;
    // This rule and the one that demands a port or a path together guarantee that a down fault
    // names a port. setFault relies on that when it uses the listener without a null check.
    if (k == "down" && !spec.path.empty())
        return "down takes a whole port, not a path";
    if (k == "status" && (f.arg < 400 || f.arg > 599))
        return "fault status needs an HTTP error status (400-599)";
    if (k == "slow" && (f.arg < 0 || f.arg > 600000))
        return "fault slow needs 0..600000 ms";
    // Seconds here, while slow and trickle count in milliseconds.
    if (k == "stall" && (f.arg < 1 || f.arg > 600))
        return "fault stall needs 1..600 s";
    if (k == "trickle" && (f.arg < 1 || f.arg > 60000))
        return "fault trickle needs 1..60000 ms between bytes";
    if (k == "shape" && f.variant != "array" && f.variant != "text" && f.variant != "null")
        return "fault shape needs array, text or null";
    return "";
}

std::string parseFaultSpec(const std::string& text, FaultSpec& out)
{
    // "api1/Pc/user:slow:500" gives port api1, path /Pc/user, kind slow and argument 500.
    // "/Pc/user:cut" has an empty port and so applies to all ports. The target ends at the first
    // colon, so a path cannot contain one.
    size_t a = text.find(':');
    if (a == std::string::npos)
        return "fault must be TARGET:KIND[:ARG]: " + text;
    std::string target = text.substr(0, a);
    size_t slash = target.find('/');
    out.port = target.substr(0, slash);
    out.path = slash == std::string::npos ? "" : target.substr(slash);
    std::string rest = text.substr(a + 1);
    size_t b = rest.find(':');
    // Starts from a fresh fault so that nothing left in the caller's object survives.
    out.fault = Fault{};
    out.fault.kind = rest.substr(0, b);
    std::string arg = b == std::string::npos ? "" : rest.substr(b + 1);
    const std::string& k = out.fault.kind;
    if (k == "slow" || k == "status" || k == "stall" || k == "trickle") {
        long v = 0;
        // The range test comes before the cast to int, which could otherwise change the value.
        if (!parseArg(arg, v) || v < INT32_MIN || v > INT32_MAX)
            return "fault " + k + " needs a number: " + text;
        out.fault.arg = static_cast<int>(v);
    } else if (k == "shape") {
        out.fault.variant = arg;
    }
    // Kinds outside the two branches above ignore an argument, so "aux:cut:5" passes as a plain
    // cut.
    std::string error = checkFault(out);
    return error.empty() ? "" : error + ": " + text;
}

Hub::Hub(HubOptions options) : m_opt(std::move(options))
{
    m_appStatus = m_opt.appStatus;
    for (size_t i = 0; i < m_opt.apiPorts.size(); ++i)
        m_listeners.push_back(std::make_unique<Listener>(*this, "api" + std::to_string(i + 1), m_opt.apiPorts[i], false));
    // The auxiliary listener must stay last, since bindAux and auxPort take the back of the list.
    m_listeners.push_back(std::make_unique<Listener>(*this, "aux", m_opt.auxPort, true));
    if (!m_opt.requestLog.empty()) {
        // A failed open leaves the pointer null, which start reports as an error.
        m_log = m_opt.requestLog == "-" ? stdout : std::fopen(m_opt.requestLog.c_str(), "a");
    }
}

Hub::~Hub()
{
    // The listeners stop first, so no worker can still write to the log when it is closed.
    stop();
    if (m_log && m_log != stdout)
        std::fclose(m_log);
}

// A separate step from start, so that auxPort can already give the real number before the other
// listeners are bound.
bool Hub::bindAux(std::string& error) { return m_listeners.back()->bind(error); }

int Hub::auxPort() const { return m_listeners.back()->port(); }

void Hub::attach(const Catalog* catalog, Api* api)
{
    // Plain pointers that the Hub does not free; both objects have to outlive the last request.
    m_catalog = catalog;
    m_api = api;
}

bool Hub::start(const std::vector<FaultSpec>& faults, std::string& error)
{
    if (!m_opt.requestLog.empty() && !m_log) {
        error = "cannot open request log " + m_opt.requestLog;
        return false;
    }
    // Works on the raw specs because the fault map is still empty. A listener with an automatic
    // port has no number yet, so only its name can match.
    auto downRequested = [&](Listener& l) {
        for (const FaultSpec& f : faults)
            if (f.fault.kind == "down" && f.path.empty() && (f.port == l.name() || (l.port() != 0 && f.port == std::to_string(l.port()))))
                return true;
        return false;
    };
    // All ports are bound before any listener runs, so a busy port makes start fail before a
    // request is answered.
    for (auto& l : m_listeners) {
        if (l->aux())
            continue;
        if (downRequested(*l))
            l->reservePortOnly();
        else if (!l->bind(error))
            return false;
    }
    // Names become port numbers only now, when each listener has its number. Port 0 in a key
    // stands for all ports, and a later fault with the same key replaces the earlier one.
    for (const FaultSpec& f : faults) {
        Listener* l = f.port.empty() ? nullptr : listenerFor(f.port, error);
        if (!f.port.empty() && !l)
            return false;
        std::lock_guard lock(m_faultMutex);
        m_faults[{l ? l->port() : 0, f.path}] = f.fault;
    }
    for (auto& l : m_listeners) {
        auto fault = faultFor(l->port(), "");
        if (fault && fault->kind == "down")
            l->stop(); // closes the auxiliary port's socket, bound before the catalogue was built
        else
            l->run();
    }
    return true;
}

void Hub::stop()
{
    // Set first because stopping a listener waits for its workers, and a stall could hold one of
    // them for up to 600 seconds.
    g_stopping = true;
    std::lock_guard lock(m_controlMutex);
    for (auto& l : m_listeners)
        l->stop();
}

std::vector<int> Hub::apiPorts() const
{
    std::vector<int> ports;
    for (const auto& l : m_listeners)
        if (!l->aux())
            ports.push_back(l->port());
    return ports;
}

std::string Hub::portsJson() const { return dumpJson(Json{{"api", apiPorts()}, {"aux", auxPort()}}); }

Listener* Hub::listenerFor(const std::string& port, std::string& error)
{
    // Accepts either form, "api1" or the number as text. The returned pointer stays valid as long
    // as the Hub, because the list is filled only in the constructor.
    for (auto& l : m_listeners)
        if (l->name() == port || std::to_string(l->port()) == port)
            return l.get();
    error = "no listener on port " + port;
    return nullptr;
}

std::string Hub::setFault(const FaultSpec& spec)
{
    if (std::string error = checkFault(spec); !error.empty())
        return error;
    const Fault& fault = spec.fault;
    std::string error;
    Listener* l = spec.port.empty() ? nullptr : listenerFor(spec.port, error);
    if (!spec.port.empty() && !l)
        return error;
    const std::pair<int, std::string> key{l ? l->port() : 0, spec.path};
    if (fault.kind == "down") {
        // Stopping the auxiliary listener from its own handler would wait for itself.
        if (l->aux() && l->running())
            return "the auxiliary port can only start down (command line), not be taken down at run time";
        // The control mutex is taken before the fault mutex here and in clearFaults; keeping that
        // order prevents a deadlock between the two.
        std::lock_guard control(m_controlMutex);
        {
            // Held only for the entry. Stopping the listener waits for its workers, and one of
            // them may be waiting for this mutex in faultFor.
            std::lock_guard lock(m_faultMutex);
            m_faults[key] = fault;
        }
        // A port that is already down stays as it is, so repeating the command succeeds.
        if (l->running())
            l->stop();
        return "";
    }
    std::lock_guard lock(m_faultMutex);
    if (l) {
        // A fault for the whole port has the same key as the down entry and would overwrite it;
        // clearFaults would then no longer know that this listener has to be started. A fault
        // without a port skips this test.
        auto it = m_faults.find({l->port(), ""});
        if (it != m_faults.end() && it->second.kind == "down")
            return "port " + std::to_string(l->port()) + " is down; clear it first";
    }
    m_faults[key] = fault;
    return "";
}

std::string Hub::clearFaults(const std::optional<std::string>& port, const std::optional<std::string>& path)
{
    std::lock_guard control(m_controlMutex);
    // A missing filter matches everything: a port alone clears all its entries, a path alone
    // clears that path on each port, and neither clears the whole map.
    std::optional<int> portNumber;
    if (port) {
        std::string error;
        Listener* l = listenerFor(*port, error);
        if (!l)
            return error;
        portNumber = l->port();
    }
    std::vector<int> broughtUp;
    {
        std::lock_guard lock(m_faultMutex);
        for (auto it = m_faults.begin(); it != m_faults.end();) {
            bool match = (!portNumber || it->first.first == *portNumber) && (!path || it->first.second == *path);
            if (!match) {
                ++it;
                continue;
            }
            // Noted before the erase, since the entry is the only record that this port was taken
            // down.
            if (it->second.kind == "down")
                broughtUp.push_back(it->first.first);
            it = m_faults.erase(it);
        }
    }
    // The fault mutex is free again here, so requests on the other ports go on. The control mutex
    // is still held, so no stop can come in between.
    for (auto& l : m_listeners) {
        if (l->running() || std::find(broughtUp.begin(), broughtUp.end(), l->port()) == broughtUp.end())
            continue;
        std::string error;
        if (!l->start(error))
            return error;
    }
    return "";
}

Json Hub::faultsJson()
{
    std::lock_guard lock(m_faultMutex);
    Json list = Json::array();
    for (const auto& [key, f] : m_faults) {
        // The key for all ports, 0, is shown as null.
        Json entry{{"port", key.first ? Json(key.first) : Json()}, {"kind", f.kind}, {"arg", f.arg}};
        if (!key.second.empty())
            entry["path"] = key.second;
        if (!f.variant.empty())
            entry["variant"] = f.variant;
        list.push_back(entry);
    }
    return list;
}

std::optional<Fault> Hub::faultFor(int port, const std::string& path)
{
    std::lock_guard lock(m_faultMutex);
    // The most specific entry wins: port and path, then the path on any port, then the whole port.
    // With api1 slow and /Pc/login cut, a login on api1 is cut and its other calls are slow. Paths
    // must match exactly. The result is a copy, so it can be used after the lock is gone.
    for (const auto& key : {std::pair<int, std::string>{port, path}, {0, path}, {port, ""}}) {
        auto it = m_faults.find(key);
        if (it != m_faults.end())
            return it->second;
    }
    return std::nullopt;
}

// ---- routes ----

void Hub::configureCommon(Listener& listener)
{
    httplib::Server& s = listener.server();
    int port = listener.port();
    (void)port;
    // The handlers ask the listener for its port on each request, because bind calls this function
    // before an automatic port has been chosen.
    Listener* self = &listener;
    s.set_pre_routing_handler([this, self](const httplib::Request& req, httplib::Response& res) {
        // Workers are reused, so whatever the previous request left on this thread is cleared
        // first.
        t_start = std::chrono::steady_clock::now();
        t_envelopeCode = 0;
        t_answerFault.reset();
        // Admin calls stay reachable so that a fault can be lifted again, and the target of a
        // redirect is not redirected a second time.
        if (req.path.rfind("/admin/", 0) == 0 || req.path.rfind("/redirected/", 0) == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        auto fault = faultFor(self->port(), req.path);
        if (!fault)
            return httplib::Server::HandlerResponse::Unhandled;
        // Only the start is delayed; the route then runs and answers as usual.
        if (fault->kind == "slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->arg));
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (fault->kind == "shape" || fault->kind == "huge" || fault->kind == "stall" || fault->kind == "trickle" || fault->kind == "cut") {
            // The route still runs with all its effects, and setJson changes the answer
            // afterwards. Files, downloads and HTML pages do not go through setJson and stay as
            // they are.
            t_answerFault = fault;
            return httplib::Server::HandlerResponse::Unhandled;
        }
        // Answered before the body was read: the connection cannot carry another request (its
        // next bytes are this body), so it closes after the answer.
        res.set_header("Connection", "close");
        if (fault->kind == "redirect") {
            // Another host name for the same machine: a client that follows it shows up in the log
            // under /redirected/, with whatever headers it carried along.
            res.status = 302;
            // A call to /Pc/a is sent to /redirected/Pc/a on the auxiliary port.
            res.set_header("Location", "https://localhost:" + std::to_string(auxPort()) + "/redirected" + req.path);
            res.set_content("", "text/plain");
        } else if (fault->kind == "status") {
            // This body has "message" and no data, so unlike the output of envelope() it is not in
            // the usual form.
            setJson(res, fault->arg, Json{{"code", fault->arg}, {"message", "服务暂不可用 (故障注入)"}});
        } else if (fault->kind == "malformed") {
            res.status = 200;
            // Status and content type look right, but the text is HTML followed by unfinished
            // JSON, so parsing it fails.
            res.set_content("<html>502 Bad Gateway</html>{\"code\":200,\"data\":[", "application/json");
        } else if (fault->kind == "unauthorized") {
            setJson(res, 401, envelope(401, "登录已失效，请重新登录"));
        } else {
            // Reached by a down fault in the short time between its entry in the map and the stop
            // of the listener.
            return httplib::Server::HandlerResponse::Unhandled;
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        // An answer that already has a body is kept. Stall, trickle and cut send theirs through a
        // provider, which leaves the body string empty, so the content length has to be checked
        // too.
        if (!res.body.empty() || res.content_length_ > 0)
            return httplib::Server::HandlerResponse::Unhandled;
        std::string msg = res.status == 413 ? "请求体过大" : res.status == 404 ? "路径不存在: " + req.path : "请求无法处理";
        setJson(res, res.status, envelope(res.status, msg));
        return httplib::Server::HandlerResponse::Handled;
    }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            // An exception pointer can only be examined by throwing it again; anything not derived
            // from std::exception is reported as "unknown".
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        setJson(res, 500, envelope(500, "服务内部错误: " + what));
    });
    s.set_logger([this, self](const httplib::Request& req, const httplib::Response& res) { logRequest(&req, &res, self->port()); });
}

void Hub::configureApi(Listener& listener)
{
    httplib::Server& s = listener.server();
    s.Post("/Pc/.*", [this](const httplib::Request& req, httplib::Response& res) {
        ApiRequest r;
        // Drops "/Pc" but keeps the slash: "/Pc/user/login" becomes "/user/login".
        r.path = req.path.substr(3);
        r.body = req.body;
        // Names are stored in lower case so that lookups do not depend on the client's spelling.
        // When a header is repeated, the last value stays.
        for (const auto& [k, v] : req.headers)
            r.headers[lowerCase(k)] = v;
        r.multipart = req.is_multipart_form_data();
        // For a multipart request httplib puts the parts here, plain form fields included, instead
        // of in the body.
        for (const auto& [name, f] : req.files)
            r.files.push_back({f.name, f.filename, f.content_type, f.content});
        // Workers of all API listeners can call this at the same time, and no lock is held here.
        ApiResponse out = m_api->handle(r);
        setJson(res, out.httpStatus, out.envelope);
    });
    // Without this route a GET would end as 404 and look like a wrong path.
    s.Get("/Pc/.*", [](const httplib::Request&, httplib::Response& res) { setJson(res, 405, envelope(405, "只支持 POST 请求")); });
}

void Hub::configureAux(Listener& listener)
{
    httplib::Server& s = listener.server();

    // One handler for both methods. It reads the current value on each call, so a change through
    // /admin/app-status shows at once.
    auto status = [this](const httplib::Request&, httplib::Response& res) {
        setJson(res, 200, Json{{"status", m_appStatus.load()}, {"msg", m_appStatus.load() ? "ok" : "closed"}});
    };
    s.Get("/index/v1App", status);
    s.Post("/index/v1App", status);

    s.Get("/ip/location", [](const httplib::Request&, httplib::Response& res) {
        Json loc;
        loc["status"] = "success";
        loc["country"] = "中国";
        loc["countryCode"] = "CN";
        loc["region"] = "GD";
        loc["regionName"] = "广东省";
        loc["city"] = "深圳";
        loc["zip"] = "518000";
        loc["lat"] = 22.5431;
        loc["lon"] = 114.0579;
        loc["timezone"] = "Asia/Shanghai";
        loc["isp"] = "Velmoro Demo Network";
        loc["org"] = "Velmoro Dev";
        loc["as"] = "AS64500 Velmoro Dev";
        loc["query"] = "127.0.0.1";
        setJson(res, 200, loc);
    });

    s.Get("/media/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string rel = req.matches[1];
        auto path = safeJoin(m_opt.mediaDir, rel);
        if (!path) {
            setJson(res, 400, envelope(400, "非法的媒体路径"));
            return;
        }
        std::error_code ec;
        if (std::filesystem::is_regular_file(*path, ec)) {
            serveFile(*path, req, res);
            return;
        }
        if (isImage(*path)) {
            // Not generated yet: a placeholder keeps the screens readable.
            std::uint32_t hash = 2166136261u;
            for (unsigned char c : rel)
                hash = (hash ^ c) * 16777619u;
            bool wide = rel.rfind("banners/", 0) == 0 || rel.find("ad_image_3") != std::string::npos;
            bool bar = rel.find("ad_image_4") != std::string::npos;
            // The bar size is tested first, so a name that fits both rules becomes 320 by 50, not
            // 504 by 200.
            int w = bar ? 320 : wide ? 504 : 240, h = bar ? 50 : wide ? 200 : 336;
            // Real files may be cached for an hour, but a stored placeholder would hide the
            // picture once it is generated.
            res.set_header("Cache-Control", "no-store");
            res.set_content(placeholderPng(w, h, hash), "image/png");
            return;
        }
        setJson(res, 404, envelope(404, "媒体文件不存在: " + rel + " (运行 scripts/gen-media 生成)"));
    });

    s.Get("/uploads/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        auto path = safeJoin(m_api->uploadsDir(), req.matches[1]);
        std::error_code ec;
        // The path is tested first because a refused name leaves nothing to dereference. Refused
        // and missing names get the same answer.
        if (!path || !std::filesystem::is_regular_file(*path, ec)) {
            setJson(res, 404, envelope(404, "文件不存在"));
            return;
        }
        serveFile(*path, req, res);
    });

    s.Get("/download/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
        std::string name = req.matches[1];
        res.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
        res.set_header("Accept-Ranges", "bytes");
        const int delayMs = m_opt.downloadChunkDelayMs;
        res.set_content_provider(static_cast<size_t>(kDownloadSize), "application/octet-stream", [delayMs](size_t offset, size_t length, httplib::DataSink& sink) {
            // The first piece goes out at once. The 8 MiB are 128 pieces of 64 KiB, so a full
            // download waits 127 times, about 2.5 seconds at 20 ms each.
            if (delayMs > 0 && offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            char buf[64 * 1024];
            size_t n = std::min(length, sizeof buf);
            for (size_t i = 0; i < n; ++i)
                buf[i] = static_cast<char>((offset + i) * 31 % 251);
            return sink.write(buf, n);
        });
    });

    // The handlers capture this helper by value because they run long after configureAux has
    // returned.
    auto html = [](httplib::Response& res, const std::string& title, const std::string& body) {
        res.set_content(page(title, body), "text/html; charset=utf-8");
    };
    s.Get("/home", [html](const httplib::Request&, httplib::Response& res) {
        html(res, "Velmoro 永久地址", "<p>收藏本页，随时找到回家的路。</p><p>这是本地演示服务的页面。</p>");
    });
    s.Get("/game/guide", [html](const httplib::Request&, httplib::Response& res) {
        html(res, "游戏中心", "<p>精选小游戏即将上线，敬请期待。</p>");
    });
    s.Get("/game/one", [html](const httplib::Request&, httplib::Response& res) {
        html(res, "小游戏", "<p>点击下方开始游戏</p><p><button onclick=\"this.textContent='得分: '+Math.floor(Math.random()*100)\">开始</button></p>");
    });
    s.Get("/promo/(.*)", [html](const httplib::Request& req, httplib::Response& res) {
        html(res, "Velmoro 活动", "<p>活动编号 " + std::string(req.matches[1]) + "</p><p>这是本地演示服务的活动页。</p>");
    });
    s.Get("/invite", [html](const httplib::Request& req, httplib::Response& res) {
        std::string code = req.has_param("vlinviteCode") ? req.get_param_value("vlinviteCode") : "";
        html(res, "邀请你来 Velmoro", "<p>好友邀请码：<b>" + code + "</b></p><p>下载客户端并填写邀请码即可绑定。</p>");
    });

    // Administration, loopback only.
    auto loopback = [](const httplib::Request& req) { return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1"; };
    auto body = [](const httplib::Request& req) {
        // An empty body counts as an empty object. Parsing does not throw; broken JSON or a value
        // that is not an object comes back as null.
        Json j = Json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
        return j.is_object() ? j : Json();
    };
    auto portText = [](const Json& j) -> std::optional<std::string> {
        auto it = j.find("port");
        if (it == j.end() || it->is_null())
            return std::nullopt;
        // A port can be sent as a number or as text, so 8443, "8443" and "api1" all reach
        // listenerFor as text.
        return it->is_string() ? it->get<std::string>() : it->dump();
    };
    auto pathText = [](const Json& j) -> std::optional<std::string> {
        auto it = j.find("path");
        // A path that is empty or not a string is treated as if it had not been sent.
        if (it == j.end() || !it->is_string() || it->get<std::string>().empty())
            return std::nullopt;
        return it->get<std::string>();
    };
    s.Post("/admin/fault", [=, this](const httplib::Request& req, httplib::Response& res) {
        Json j = body(req);
        auto port = j.is_object() ? portText(j) : std::nullopt;
        auto path = j.is_object() ? pathText(j) : std::nullopt;
        // For a body that is not an object, port and path are both empty, so the test ends before
        // it looks up the kind.
        if (!loopback(req) || (!port && !path) || !j.contains("kind") || !j["kind"].is_string()) {
            setJson(res, 400, envelope(400, "需要 JSON {\"port\":..,\"path\":..,\"kind\":..,\"arg\":..}"));
            return;
        }
        // Puts the fields back into the text form, for example "api1/Pc/x:slow:500", so that the
        // same parser and limits apply here too.
        std::string spec = port.value_or("") + path.value_or("") + ":" + j["kind"].get<std::string>();
        if (j.contains("arg") && !j["arg"].is_null())
            spec += ":" + (j["arg"].is_string() ? j["arg"].get<std::string>() : j["arg"].dump());
        FaultSpec f;
        std::string error = parseFaultSpec(spec, f);
        if (error.empty())
            error = setFault(f);
        if (!error.empty())
            setJson(res, 400, envelope(400, error));
        else
            setJson(res, 200, envelope(200, "success", faultsJson()));
    });
    s.Post("/admin/clear", [=, this](const httplib::Request& req, httplib::Response& res) {
        Json j = body(req);
        if (!loopback(req)) {
            setJson(res, 403, envelope(403, "forbidden"));
            return;
        }
        // With no usable object both filters are empty, so an empty or unreadable body clears all
        // faults.
        std::string error = clearFaults(j.is_object() ? portText(j) : std::nullopt, j.is_object() ? pathText(j) : std::nullopt);
        if (!error.empty())
            setJson(res, 400, envelope(400, error));
        else
            setJson(res, 200, envelope(200, "success", faultsJson()));
    });
    auto redirected = [](const httplib::Request& req, httplib::Response& res) {
        // Tells a client that followed the redirect whether it carried its token header to the
        // other host name.
        setJson(res, 200, envelope(200, "success", Json{{"redirected", true}, {"token_seen", req.has_header("token")}}));
    };
    s.Get("/redirected/.*", redirected);
    s.Post("/redirected/.*", redirected);
    s.Get("/admin/faults", [this](const httplib::Request&, httplib::Response& res) { setJson(res, 200, envelope(200, "success", faultsJson())); });
    s.Post("/admin/revoke", [=, this](const httplib::Request& req, httplib::Response& res) {
        Json j = body(req);
        if (!loopback(req) || !j.is_object()) {
            setJson(res, 400, envelope(400, "需要 JSON {\"token\":..} 或 {\"user_id\":..}"));
            return;
        }
        int n = 0;
        // The token wins when both fields are sent; the user is looked at only without a text
        // token.
        if (j.contains("token") && j["token"].is_string())
            n = m_api->revokeToken(j["token"].get<std::string>());
        else if (j.contains("user_id"))
            n = m_api->revokeUser(j["user_id"].is_string() ? j["user_id"].get<std::string>() : j["user_id"].dump());
        else {
            setJson(res, 400, envelope(400, "需要 token 或 user_id"));
            return;
        }
        setJson(res, 200, envelope(200, "success", Json{{"revoked", n}}));
    });
    s.Post("/admin/app-status", [=, this](const httplib::Request& req, httplib::Response& res) {
        Json j = body(req);
        if (!loopback(req) || !j.is_object() || !j.contains("status") || !j["status"].is_number_integer()) {
            setJson(res, 400, envelope(400, "需要 JSON {\"status\": 0|1}"));
            return;
        }
        m_appStatus = j["status"].get<int>();
        setJson(res, 200, envelope(200, "success", Json{{"status", m_appStatus.load()}}));
    });
    s.Get("/admin/summary", [this](const httplib::Request&, httplib::Response& res) {
        Json s = m_api->summary();
        // portsJson returns text, so it is parsed again to be nested as an object instead of a
        // string.
        s["ports"] = Json::parse(portsJson());
        s["faults"] = faultsJson();
        setJson(res, 200, envelope(200, "success", s));
    });
}

// ---- request log ----

namespace {
void redact(Json& j)
{
    // Changes the value in place at any depth. The caller passes its own parsed copy, so the
    // request itself is untouched.
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if ((k == "token" || k == "passcode") && v.is_string())
                v = Api::shortenSecret(v.get<std::string>());
            else
                redact(v);
        }
    } else if (j.is_array()) {
        for (auto& v : j)
            redact(v);
    }
}
} // namespace

void Hub::logRequest(const void* reqPtr, const void* resPtr, int port)
{
    if (!m_log)
        return;
    // The logger passes httplib's request and response as untyped pointers, so these casts must
    // match what configureCommon hands over.
    const auto& req = *static_cast<const httplib::Request*>(reqPtr);
    const auto& res = *static_cast<const httplib::Response*>(resPtr);
    // The logger runs after the body was sent, so slow, stall and trickle waits are part of this
    // time.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t_start).count();

    Json line;
    line["time"] = isoUtcMillis(nowMillis());
    line["port"] = port;
    line["method"] = req.method;
    line["path"] = req.path;
    if (!req.params.empty()) {
        Json q = Json::object();
        for (const auto& [k, v] : req.params)
            q[k] = v;
        line["query"] = q;
    }
    Json headers = Json::object();
    for (const auto& [k, v] : req.headers) {
        // httplib adds these four entries to the headers itself; the client did not send them.
        if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT")
            continue;
        headers[lowerCase(k)] = lowerCase(k) == "token" ? Api::shortenSecret(v) : v;
    }
    line["headers"] = headers;
    if (req.is_multipart_form_data()) {
        Json parts = Json::array();
        // Only the size of a part is logged, not its content.
        for (const auto& [name, f] : req.files)
            parts.push_back({{"name", f.name}, {"filename", f.filename}, {"content_type", f.content_type}, {"size", f.content.size()}});
        line["body"] = Json{{"multipart", parts}};
    } else if (!req.body.empty()) {
        // A body over 256 KiB is not parsed. It is marked as discarded, like broken JSON, and both
        // end up as shortened text.
        Json body = req.body.size() <= 256 * 1024 ? Json::parse(req.body, nullptr, false) : Json(Json::value_t::discarded);
        if (!body.is_discarded()) {
            redact(body);
            line["body"] = body;
        } else {
            line["body"] = req.body.substr(0, kLoggedBodyLimit) + (req.body.size() > kLoggedBodyLimit ? "…" : "");
        }
    }
    line["status"] = res.status;
    if (t_envelopeCode)
        line["code"] = t_envelopeCode;
    // Cut, not rounded, to one decimal: 12.37 becomes 123 and then 12.3.
    line["ms"] = static_cast<double>(static_cast<std::int64_t>(ms * 10)) / 10;
    // Things the client is expected to send on every service call.
    if (req.path.rfind("/Pc/", 0) == 0) {
        Json warnings = Json::array();
        if (!req.has_header("code") || req.get_header_value("code") != "QZ001")
            warnings.push_back("header code QZ001 missing");
        // Multipart uploads carry their own content type. The prefix test also accepts
        // "application/json; charset=utf-8".
        if (!req.is_multipart_form_data() && req.get_header_value("Content-Type").rfind("application/json", 0) != 0)
            warnings.push_back("content-type is not application/json");
        if (!warnings.empty())
            line["warnings"] = warnings;
    }
    t_envelopeCode = 0;
    std::string text = dumpJson(line) + "\n";
    // The line is built before the lock, which covers only the write, so lines from different
    // workers do not mix. The flush lets a reader of the file see each line at once.
    std::lock_guard lock(m_logMutex);
    std::fwrite(text.data(), 1, text.size(), m_log);
    std::fflush(m_log);
}

} // namespace devserver
