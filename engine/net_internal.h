// net_internal.h - what the two HttpClient implementations share: request checks, header text,
// the registry of live clients and the delivery of finished requests. net.cpp (libcurl, the
// desktops) and net_fetch.cpp (the browser's Fetch API) include it; nothing else does.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log.h"
#include "engine/net.h"

namespace eng::net_detail {

bool EqualsNoCase(std::string_view a, std::string_view b);
// RFC 9110 token characters: what a method or a header name may consist of.
bool IsToken(std::string_view s);
bool IsSafeHeaderValue(std::string_view s);

void RegisterClient(HttpClient* client);
void UnregisterClient(HttpClient* client);

// Runs the callbacks of the finished requests `ready` in order, each once, on the caller's
// thread; a request cancelled by an earlier callback is skipped. A callback that throws is
// logged and the others still run.
template <class Transfers>
void DeliverReady(Transfers& transfers, const std::vector<RequestId>& ready) {
    for (RequestId id : ready) {
        auto it = transfers.find(id);
        if (it == transfers.end()) continue;
        auto t = std::move(it->second);
        transfers.erase(it);
        if (!t->done) continue;
        try {
            t->done(t->response);
        } catch (const std::exception& ex) {
            LogError(std::string("http: a completion callback failed: ") + ex.what());
        } catch (...) {
            LogError("http: a completion callback failed");
        }
    }
}

}  // namespace eng::net_detail
