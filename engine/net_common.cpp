// net_common.cpp - the parts of HttpClient that do not depend on the transport.
#include <algorithm>
#include <cctype>

#include "engine/net_internal.h"

namespace eng {

namespace net_detail {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsToken(std::string_view s) {
    if (s.empty()) return false;
    for (unsigned char c : s) {
        if (std::isalnum(c)) continue;
        if (std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    }
    return true;
}

bool IsSafeHeaderValue(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

namespace {
// Every live client, for PendingInAll (main thread only, like the clients themselves). Never
// destroyed: clients owned by other static objects unregister during exit, in any order.
std::vector<HttpClient*>& LiveClients() {
    static auto* clients = new std::vector<HttpClient*>();
    return *clients;
}
}  // namespace

void RegisterClient(HttpClient* client) { LiveClients().push_back(client); }

void UnregisterClient(HttpClient* client) {
    auto& live = LiveClients();
    live.erase(std::remove(live.begin(), live.end(), client), live.end());
}

}  // namespace net_detail

std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (net_detail::EqualsNoCase(n, name)) return v;
    return {};
}

bool HttpResponse::HasHeader(std::string_view name) const {
    for (const auto& h : headers)
        if (net_detail::EqualsNoCase(h.first, name)) return true;
    return false;
}

size_t HttpClient::PendingInAll() {
    size_t n = 0;
    for (HttpClient* c : net_detail::LiveClients()) n += c->Pending();
    return n;
}

}  // namespace eng
