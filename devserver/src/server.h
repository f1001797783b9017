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
    std::string kind; // down, slow, status, malformed, unauthorized
    int arg = 0;      // milliseconds for slow, HTTP status for status
};

struct FaultSpec {
    std::string port; // a number, or api1..api4 / aux
    Fault fault;
};

// Parses "PORT:KIND[:ARG]"; returns an error text or "".
std::string parseFaultSpec(const std::string& text, FaultSpec& out);

struct HubOptions {
    std::vector<int> apiPorts;
    int auxPort = 0;
    std::string mediaDir;
    std::string requestLog;
    TlsFiles tls;
    int appStatus = 1;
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
    std::string setFault(const std::string& port, const Fault& fault);
    std::string clearFaults(const std::optional<std::string>& port);
    Json faultsJson();

private:
    friend class Listener;
    void configureApi(Listener& listener);
    void configureAux(Listener& listener);
    void configureCommon(Listener& listener);
    std::optional<Fault> faultFor(int port);
    Listener* listenerFor(const std::string& port, std::string& error);
    void logRequest(const void* req, const void* res, int port);

    HubOptions m_opt;
    const Catalog* m_catalog = nullptr;
    Api* m_api = nullptr;
    std::vector<std::unique_ptr<Listener>> m_listeners; // api1..api4, then aux
    std::mutex m_faultMutex;
    std::map<int, Fault> m_faults;
    std::mutex m_controlMutex; // serialises listener stops and restarts
    std::mutex m_logMutex;
    FILE* m_log = nullptr;
    std::atomic<int> m_appStatus{1};
};

} // namespace devserver
