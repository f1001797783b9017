// velmoro-devserver: the local HTTPS stand-in of the service API with a demo catalogue.

#include "api.h"
#include "catalog.h"
#include "server.h"
#include "tls.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

using namespace devserver;

namespace {

// The only thing the signal handler touches. Flushing streams or saving state is not allowed
// inside a handler, so it just sets this flag and main's loop does the real shutdown work.
std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

const char* kUsage = R"(usage: velmoro-devserver [options]

The local HTTPS stand-in of the service API: four API ports, one auxiliary port
(status, IP location, media, pages, /admin), a demo catalogue made from a seed.

  --data-dir DIR          CA (ca.pem, ca.key), server certificate, token key and
                          uploads; created at first start  [build/devserver-data]
  --media-dir DIR         media served under /media/ on the auxiliary port, from
                          scripts/gen-media  [build/media]
  --ports P1,P2,P3,P4     the four API ports; 0 picks a free one
                          [18441,18442,18443,18444]
  --aux-port P            status, location, media, admin; 0 picks one  [18440]
  --port-file FILE        once every listener is up, write
                          {"api":[p1,p2,p3,p4],"aux":p} to FILE
  --request-log FILE      every request as one JSON line ("-" for stdout)
  --sms-code CODE         an SMS code that is always accepted (codes really
                          "sent" are printed on stdout)
  --state FILE            keep what clients wrote in FILE: loaded at start,
                          saved within a second of a change and on exit
  --seed N                catalogue seed  [1]
  --latest-version X.Y.Z  what /VersionInfo/newIndex offers  [1.0.0]
  --force-update          mark that version as a mandatory update
  --download-delay MS     pause after every 64 KiB of an installer download, so
                          that its progress can be watched  [0]
  --app-status N          what /index/v1App answers as status  [1]
  --fault TARGET:KIND[:ARG]
                          inject a fault; TARGET is a port (a number or
                          api1..api4/aux), a path (/Pc/Discover/GetIndex,
                          /index/v1App, /ip/location: on every port) or both
                          (api2/Pc/Discover/GetIndex); KIND is down (ports
                          only), slow:MS, status:CODE, stall:S, trickle:MS,
                          cut, malformed, shape:array|text|null, huge,
                          unauthorized or redirect; may be repeated
  --help                  this text

Administration on the auxiliary port (loopback only), JSON bodies:
  POST /admin/fault {"port":18442|"api2","path":"/Pc/..","kind":"slow","arg":800}
  POST /admin/clear {"port":..,"path":..} (everything without either)
  GET  /admin/faults   GET /admin/summary
  POST /admin/revoke {"token":".."} or {"user_id":".."}
  POST /admin/app-status {"status":0}
)";

// Replaces whatever defaults the vector held. After a false return it may be left cleared or
// partly filled, so the caller must not go on using it.
bool parsePorts(const std::string& text, std::vector<int>& ports)
{
    std::stringstream ss(text);
    std::string part;
    ports.clear();
    while (std::getline(ss, part, ',')) {
        char* end = nullptr;
        long v = std::strtol(part.c_str(), &end, 10);
        // The emptiness test is needed because strtol turns "" into 0 with end at the terminator,
        // so "1,,3,4" would otherwise pass as port 0. A leftover such as the "x" in "80x" fails on
        // *end, and an overflowing number saturates and fails the range check.
        if (part.empty() || *end || v < 0 || v > 65535)
            return false;
        ports.push_back(static_cast<int>(v));
    }
    return ports.size() == 4;
}

// Accepts only text that is a number to its last character and lies within lo..hi, both inclusive.
// The result is written to out even when the check fails, so out is meaningful only after true.
bool parseInt(const std::string& text, long lo, long hi, long& out)
{
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && !*end && out >= lo && out <= hi;
}

// Needs exactly three groups of digits. "1.0.0" ends with dots = 2 and digit = true; "1..0" fails
// at the second dot because the first one reset digit, and "1.0." fails at the end for the same
// reason.
bool validVersion(const std::string& v)
{
    int dots = 0;
    bool digit = false;
    for (char c : v) {
        if (c == '.') {
            if (!digit)
                return false;
            ++dots;
            digit = false;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return dots == 2 && digit;
}

// Returns the exit status, so main can report and leave in one statement. Messages go to stderr,
// apart from the notices and status lines on stdout.
int fail(const std::string& message)
{
    std::cerr << "velmoro-devserver: " << message << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    HubOptions hub;
    hub.apiPorts = {18441, 18442, 18443, 18444};
    hub.auxPort = 18440;
    hub.mediaDir = "build/media";
    ApiOptions api;
    api.dataDir = "build/devserver-data";
    std::string portFile;
    // A long because parseInt writes into it directly; the accepted range 0..0x7fffffff makes the
    // later cast to uint32_t lossless.
    long seed = 1;
    std::vector<FaultSpec> faults;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it: for "--seed 7"
        // at i = 1 it reads argv[2], and the loop continues at 3. The next argument is taken as it
        // is, even if it starts with "--".
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        // Options without a value must be tested before the value(v) branch, which consumes the
        // following argument for everything that reaches it.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--force-update") {
            api.forceUpdate = true;
        } else if (!value(v)) {
            // Reached only when nothing follows the argument, before its name is checked: a final
            // "--bogus" reports a missing value, while "--bogus x" falls through to the unknown
            // option message.
            return fail(a.rfind("--", 0) == 0 ? "missing value for " + a : "unknown argument " + a + " (see --help)");
        } else if (a == "--data-dir") {
            api.dataDir = v;
        } else if (a == "--media-dir") {
            hub.mediaDir = v;
        } else if (a == "--ports") {
            if (!parsePorts(v, hub.apiPorts))
                return fail("--ports needs four ports, e.g. 18441,18442,18443,18444 (0 = any)");
        } else if (a == "--aux-port") {
            if (!parseInt(v, 0, 65535, n))
                return fail("--aux-port needs a port number");
            hub.auxPort = static_cast<int>(n);
        } else if (a == "--port-file") {
            portFile = v;
        } else if (a == "--request-log") {
            hub.requestLog = v;
        } else if (a == "--sms-code") {
            api.smsCode = v;
        } else if (a == "--state") {
            api.stateFile = v;
        } else if (a == "--seed") {
            if (!parseInt(v, 0, 0x7fffffff, seed))
                return fail("--seed needs a non-negative integer");
        } else if (a == "--latest-version") {
            if (!validVersion(v))
                return fail("--latest-version needs X.Y.Z");
            api.latestVersion = v;
        } else if (a == "--download-delay") {
            if (!parseInt(v, 0, 10000, n))
                return fail("--download-delay needs milliseconds");
            hub.downloadChunkDelayMs = static_cast<int>(n);
        } else if (a == "--app-status") {
            if (!parseInt(v, -1000, 1000, n))
                return fail("--app-status needs an integer");
            hub.appStatus = static_cast<int>(n);
        } else if (a == "--fault") {
            FaultSpec f;
            std::string error = parseFaultSpec(v, f);
            if (!error.empty())
                return fail(error);
            faults.push_back(f);
        } else {
            return fail("unknown option " + a + " (see --help)");
        }
    }

    // Without this, writing to a connection the client has closed could end the whole process;
    // ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    try {
        // Has to follow option parsing, which may change dataDir, and precede the Hub, which is
        // constructed from these options.
        hub.tls = ensureCertificates(api.dataDir);
    } catch (const std::exception& e) {
        return fail(e.what());
    }

    Hub server(hub);
    std::string error;
    // The auxiliary port is bound ahead of the rest because the catalogue builds its addresses
    // from the port really in use, which with --aux-port 0 is known only now.
    if (!server.bindAux(error))
        return fail(error);

    Catalog catalog(static_cast<std::uint32_t>(seed), "https://127.0.0.1:" + std::to_string(server.auxPort()));
    // Set before the Api is constructed from these options. std::endl flushes each notice, so it
    // shows at once even when stdout is a pipe.
    api.notice = [](const std::string& text) {
        std::cout << "velmoro-devserver: " << text << std::endl;
    };
    Api service(catalog, api);
    // Saved state is loaded before the server starts, so that the first request already sees it.
    service.load();
    // The hub receives pointers to two locals, which must stay alive while it serves;
    // server.stop() below runs before they go out of scope.
    server.attach(&catalog, &service);
    if (!server.start(faults, error))
        return fail(error);

    // Written only after start() has succeeded, so a program waiting for the file does not read
    // ports from a start that failed.
    if (!portFile.empty() && !writeFileAtomic(portFile, server.portsJson() + "\n"))
        return fail("cannot write port file " + portFile);
    std::cout << "velmoro-devserver: api " << server.portsJson() << ", CA " << hub.tls.caCert << ", media " << hub.mediaDir << "\n";
    std::cout << "velmoro-devserver ready" << std::endl;

    int ticks = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Ten sleeps of 100 ms make about one save check per second, while a stop signal is still
        // noticed within roughly a tenth of a second.
        if (++ticks % 10 == 0)
            service.saveIfDirty();
    }
    server.stop();
    // Picks up changes made since the last periodic check; it comes after stop() so that late
    // requests are included.
    service.saveIfDirty();
    std::cout << "velmoro-devserver stopped" << std::endl;
    return 0;
}
