// net_fetch.cpp - HttpClient in the browser: each request is one emscripten Fetch (the
// browser's XMLHttpRequest underneath), with the same interface and checks as the libcurl
// client. What the browser decides by itself: TLS is the browser's, redirects are followed by
// it, requests to another origin need the server's CORS headers, and headers the browser
// reserves (User-Agent, Content-Length, ...) are not ours to set, so they are left out.
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "engine/net_internal.h"
#include "engine/strings.h"

namespace eng {

using namespace net_detail;

struct HttpClient::Transfer {
    RequestId id = 0;
    HttpClient* client = nullptr;
    emscripten_fetch_t* fetch = nullptr;
    std::string body;                  // the request body; Fetch reads it in place
    std::vector<std::string> headerText;  // names and values, alternating
    std::vector<const char*> headerPtrs;  // the same as Fetch takes them, null-terminated
    std::string url;
    size_t limit = 0;
    HttpResponse response;
    std::function<void(const HttpResponse&)> done;
    uint64_t token = 0;  // the fetch's userData: InFlight finds the transfer by it

    static void Done(emscripten_fetch_t* fetch);
};

namespace {

// Fetches in flight, by token, and the transfer each belongs to. A transfer that was cancelled
// or whose client is gone is no longer here, so a late callback finds nothing and does nothing.
std::map<uint64_t, HttpClient::Transfer*>& InFlight() {
    static auto* m = new std::map<uint64_t, HttpClient::Transfer*>();
    return *m;
}
uint64_t next_token = 1;

uint64_t TokenOf(emscripten_fetch_t* f) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(f->userData)); }

bool BrowserReserved(std::string_view name) {
    static const char* kReserved[] = {"accept-charset", "accept-encoding", "connection", "content-length",
                                      "cookie", "date", "expect", "host", "keep-alive", "referer", "te",
                                      "trailer", "transfer-encoding", "upgrade", "user-agent", "via"};
    for (const char* r : kReserved)
        if (EqualsNoCase(name, r)) return true;
    return false;
}

void ParseHeaders(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (size_t colon = line.find(':'); colon != std::string_view::npos)
            out.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
    }
}

}  // namespace

namespace {
void OnSuccess(emscripten_fetch_t* f) { HttpClient::Transfer::Done(f); }
void OnError(emscripten_fetch_t* f) { HttpClient::Transfer::Done(f); }
}  // namespace

// A fetch ended (answer, network failure, timeout): the answer is copied into its transfer,
// which the next Poll delivers, and the fetch is closed.
void HttpClient::Transfer::Done(emscripten_fetch_t* f) {
    auto it = InFlight().find(TokenOf(f));
    if (it == InFlight().end()) return;  // cancelled: emscripten_fetch_close reports the abort here
    HttpClient::Transfer* t = it->second;
    InFlight().erase(it);
    HttpResponse& r = t->response;
    // XMLHttpRequest reports status 0 when no answer arrived (refused, CORS, timeout).
    if (f->status != 0 && f->readyState >= 2) {
        r.transportOk = true;
        r.status = f->status;
        size_t headerLength = emscripten_fetch_get_response_headers_length(f);
        if (t->limit && headerLength > t->limit) {
            r.transportOk = false;
            r.status = 0;
            r.error = "answer headers larger than " + std::to_string(t->limit) + " bytes";
        } else {
            std::string headers(headerLength + 1, '\0');
            emscripten_fetch_get_response_headers(f, headers.data(), headers.size());
            headers.resize(headerLength);
            ParseHeaders(headers, r.headers);
            size_t n = static_cast<size_t>(f->numBytes);
            size_t room = t->limit ? (t->limit > headerLength ? t->limit - headerLength : 0) : n;
            if (n > room) {
                LogWarning("http: the answer of " + t->url + " is larger than " + std::to_string(t->limit) +
                           " bytes; stopped reading it");
                n = room;
                r.truncated = true;
                r.error = "answer larger than " + std::to_string(t->limit) + " bytes";
            }
            if (f->data && n) r.body.assign(f->data, n);
        }
    } else {
        r.transportOk = false;
        r.status = 0;
        r.error = "no answer from " + t->url + " (unreachable, refused by the browser's CORS check, or timed out)";
    }
    t->fetch = nullptr;
    t->client->readyIds_.push_back(t->id);
    emscripten_fetch_close(f);
}

HttpClient::HttpClient() { RegisterClient(this); }

HttpClient::~HttpClient() {
    UnregisterClient(this);
    for (auto& [id, t] : transfers_) {
        if (emscripten_fetch_t* f = t->fetch) {
            InFlight().erase(t->token);
            emscripten_fetch_close(f);
        }
    }
    transfers_.clear();
}

void HttpClient::Fail(Transfer& t, std::string error) {
    LogError("http: " + t.response.error.assign(std::move(error)));
    readyIds_.push_back(t.id);
}

RequestId HttpClient::Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    RequestId id = nextId_++;
    auto owned = std::make_unique<Transfer>();
    Transfer& t = *owned;
    t.id = id;
    t.client = this;
    t.done = std::move(done);
    transfers_.emplace(id, std::move(owned));

    if (!IsToken(request.method) || request.method.size() >= 32) {
        Fail(t, "request refused: invalid method \"" + request.method + "\"");
        return id;
    }
    std::string_view url = request.url;
    if (url.substr(0, 7) != "http://" && url.substr(0, 8) != "https://") {
        Fail(t, "request refused: only http and https addresses are fetched (" + request.url + ")");
        return id;
    }
    for (const auto& [name, value] : request.headers) {
        if (!IsToken(name) || !IsSafeHeaderValue(value)) {
            Fail(t, "request refused: invalid header \"" + name + "\"");
            return id;
        }
        if (BrowserReserved(name)) continue;
        t.headerText.push_back(name);
        t.headerText.push_back(value);
    }
    for (const std::string& s : t.headerText) t.headerPtrs.push_back(s.c_str());
    t.headerPtrs.push_back(nullptr);
    t.url = request.url;
    t.limit = request.maxAnswerBytes;
    t.body = std::move(request.body);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.requestHeaders = t.headerPtrs.data();
    if (request.method != "GET" && request.method != "HEAD") {
        attr.requestData = t.body.data();
        attr.requestDataSize = t.body.size();
    }
    if (request.timeoutSeconds > 0)
        attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, request.timeoutSeconds * 1000.0));
    // The callbacks find the transfer through InFlight, registered before any can run (a fetch
    // that fails at once reports inside emscripten_fetch).
    t.token = next_token++;
    attr.userData = reinterpret_cast<void*>(static_cast<uintptr_t>(t.token));
    InFlight()[t.token] = &t;
    emscripten_fetch_t* f = emscripten_fetch(&attr, t.url.c_str());
    if (!InFlight().count(t.token)) return id;  // already done
    if (!f) {
        InFlight().erase(t.token);
        Fail(t, "cannot start the transfer to " + t.url);
        return id;
    }
    t.fetch = f;
    return id;
}

void HttpClient::Cancel(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    if (emscripten_fetch_t* f = it->second->fetch) {
        InFlight().erase(it->second->token);
        emscripten_fetch_close(f);  // aborts it; its error callback finds nothing
    }
    transfers_.erase(it);
    readyIds_.erase(std::remove(readyIds_.begin(), readyIds_.end(), id), readyIds_.end());
}

void HttpClient::Poll() {
    if (polling_ || transfers_.empty()) return;
    polling_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{polling_};
    std::vector<RequestId> ready;
    ready.swap(readyIds_);
    DeliverReady(transfers_, ready);
}

// The browser's network runs between frames; there is nothing to wait on here.
void HttpClient::WaitAndPoll(int) { Poll(); }

}  // namespace eng
