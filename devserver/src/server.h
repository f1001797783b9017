// The five HTTPS listeners, fault injection, the request log, media and the auxiliary pages.
#pragma once

#include "tls.h"
#include "util.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

class Api;
class Catalog;
class Listener;

struct Fault {
    // down, slow, status, stall, trickle, cut, malformed, shape, huge, unauthorized, redirect
    std::string kind;
    int arg = 0;         // milliseconds for slow and trickle, HTTP status for status, seconds for stall
    std::string variant; // shape: array, text or null
};

struct FaultSpec {
    std::string port; // a number, api1..api4 / aux, or "" for every port
    std::string path; // one path ("/Pc/Home/discover", "/index/v1App"), or "" for every path
    Fault fault;
};

// Parses "TARGET:KIND[:ARG]" where TARGET is a port, a path, or a port followed by a path
// ("api2/Pc/Discover/GetIndex"); returns an error text or "".
std::string parseFaultSpec(const std::string& text, FaultSpec& out);
// Checks a target and a fault given apart (the admin path); returns an error text or "".
std::string checkFault(const FaultSpec& spec);

struct HubOptions {
    std::vector<int> apiPorts;
    int auxPort = 0;
    std::string mediaDir;
    std::string requestLog;
    TlsFiles tls;
    int appStatus = 1;
    int downloadChunkDelayMs = 0; // pause after every 64 KiB of a /download/ answer
};

class Hub {
public:
    explicit Hub(HubOptions options);
    ~Hub();

    // Binds the auxiliary port first: the catalogue's addresses need its number.
    bool bindAux(std::string& error);
    int auxPort() const;
    void attach(const Catalog* catalog, Api* api);
    // Binds the API ports and starts every listener not marked down.
    bool start(const std::vector<FaultSpec>& faults, std::string& error);
    void stop();

    std::vector<int> apiPorts() const;
    std::string portsJson() const;

    // Fault injection; an error text or "".
    std::string setFault(const FaultSpec& spec);
    // Without port nor path everything; with one of them every rule naming it.
    std::string clearFaults(const std::optional<std::string>& port, const std::optional<std::string>& path = std::nullopt);
    Json faultsJson();

private:
    friend class Listener;
    void configureApi(Listener& listener);
    void configureAux(Listener& listener);
    void configureCommon(Listener& listener);
    // The rule for this port and path, else for the path on any port, else for the whole port.
    std::optional<Fault> faultFor(int port, const std::string& path);
    Listener* listenerFor(const std::string& port, std::string& error);
    void logRequest(const void* req, const void* res, int port);

    HubOptions m_opt;
    const Catalog* m_catalog = nullptr;
    Api* m_api = nullptr;
    std::vector<std::unique_ptr<Listener>> m_listeners; // api1..api4, then aux
    std::mutex m_faultMutex;
    std::map<std::pair<int, std::string>, Fault> m_faults; // (port or 0 for every port, path or "")
    std::mutex m_controlMutex; // serialises listener stops and restarts
    std::mutex m_logMutex;
    FILE* m_log = nullptr;
    std::atomic<int> m_appStatus{1};
};

} // namespace devserver
