// net.cpp - HttpClient: one curl easy handle per request inside one multi handle.
#include "engine/net.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "engine/log.h"
#include "engine/net_internal.h"
#include "engine/strings.h"

namespace eng {

namespace {

using namespace net_detail;

void GlobalInit() {
    // curl_global_init is meant to run once per process, however many clients are created.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// One request from Send to delivery. It is held through a unique_ptr because curl keeps raw
// pointers to it and to its body and error buffer, so its address must not change.
struct HttpClient::Transfer {
    RequestId id = 0;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::string body;  // request body; curl reads it in place, so it lives here
    HttpResponse response;
    std::function<void(const HttpResponse&)> done;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string url;
    size_t limit = 0;       // maxAnswerBytes of the request
    size_t received = 0;    // header and body bytes so far
    bool overLimit = false;

    // Frees only the header list. The easy handle uses that list, so it has to be cleaned up
    // before the Transfer goes.
    ~Transfer() { curl_slist_free_all(headerList); }

    // False once the answer would pass the limit: reading stops there.
    bool Take(size_t n) {
        // A limit of 0 means no limit. Headers and body share it: with a limit of 1000 and 300
        // bytes of headers, 700 remain for the body. A refused piece is not counted, which OnBody
        // relies on.
        if (limit && received + n > limit) {
            overLimit = true;
            return false;
        }
        received += n;
        return true;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        if (!t->Take(n)) {
            // Keep what fits and stop: returning short makes curl end the transfer.
            size_t room = t->limit > t->received ? t->limit - t->received : 0;
            // With a limit of 1000, 900 received and a piece of 300, the first 100 bytes are kept.
            t->response.body.append(data, std::min(room, n));
            t->received = t->limit;
            t->response.truncated = true;
            return 0;
        }
        t->response.body.append(data, n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        // Sets overLimit but not truncated; Poll tells oversized headers from a cut body by that
        // difference.
        if (!t->Take(size * count)) return 0;
        std::string_view line(data, size * count);
        auto& headers = t->response.headers;
        if (line.substr(0, 5) == "HTTP/") {
            headers.clear();  // a new response begins (after a 1xx): keep only the final one
        } else if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (!headers.empty()) {  // obsolete folded continuation line
                headers.back().second += ' ';
                headers.back().second += Trim(line);
            }
        } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
            // Splits at the first colon, so a value may contain more of them. Repeated names stay
            // separate entries, and the blank line that ends the headers has no colon and is
            // dropped.
            headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                 std::string(Trim(line.substr(colon + 1))));
        }
        return size * count;
    }
};

HttpClient::HttpClient() {
    RegisterClient(this);
    GlobalInit();
    multi_ = curl_multi_init();
    if (!multi_) LogError("http: cannot start the HTTP client (curl_multi_init failed)");
}

// Each easy handle leaves the multi handle before either is cleaned up. Requests still open are
// dropped without calling their done.
HttpClient::~HttpClient() {
    UnregisterClient(this);
    for (auto& [id, t] : transfers_) {
        if (t->easy) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
            curl_easy_cleanup(t->easy);
        }
    }
    transfers_.clear();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// Stores and logs the error, then queues the id for the next Poll. It cleans up the easy handle
// without removing it from the multi handle, so it may be used only while the handle has not been
// added there.
void HttpClient::Fail(Transfer& t, std::string error) {
    LogError("http: " + t.response.error.assign(std::move(error)));
    if (t.easy) {
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }
    readyIds_.push_back(t.id);
}

// Every outcome returns an id: a refused request also reports through done, at a later Poll. Send
// only sets the transfer up; Poll moves it forward.
RequestId HttpClient::Send(HttpRequest request, std::function<void(const HttpResponse&)> done) {
    RequestId id = nextId_++;
    auto owned = std::make_unique<Transfer>();
    Transfer& t = *owned;
    t.id = id;
    t.done = std::move(done);
    // Registered before the first check, so that a failed request can still be found by its id at
    // delivery.
    transfers_.emplace(id, std::move(owned));

    if (!multi_) {
        Fail(t, "the HTTP client is not available");
        return id;
    }
    if (!IsToken(request.method)) {
        Fail(t, "request refused: invalid method \"" + request.method + "\"");
        return id;
    }
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        if (!IsToken(name) || !IsSafeHeaderValue(value)) {
            Fail(t, "request refused: invalid header \"" + name + "\"");
            return id;
        }
        // A caller's own Expect header, in whatever case, takes precedence over the empty one
        // added below.
        hasExpect = hasExpect || EqualsNoCase(name, "Expect");
        // "Name;" is curl's way of sending a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t.headerList = curl_slist_append(t.headerList, line.c_str());
    }
    // Without this curl would wait for "100 Continue" before sending larger bodies.
    if (!hasExpect) t.headerList = curl_slist_append(t.headerList, "Expect:");

    t.easy = curl_easy_init();
    if (!t.easy) {
        Fail(t, "cannot create a transfer (curl_easy_init failed)");
        return id;
    }
    CURL* e = t.easy;
    t.url = request.url;
    t.limit = request.maxAnswerBytes;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    // Lets Poll get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 3xx answer is delivered with its own status and headers.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle_.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caBundle_.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headerList);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Prismora");
    if (request.timeoutSeconds > 0) {
        // At least 1 ms, because curl reads 0 as "use the default": 0.0004 seconds would otherwise
        // truncate to 0 and lift the limit.
        long ms = std::max(1L, static_cast<long>(request.timeoutSeconds * 1000.0));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, ms);
    }

    // Moved to its final place before its address is taken, since CURLOPT_POSTFIELDS does not
    // copy. The explicit size lets the body contain zero bytes.
    t.body = std::move(request.body);
    const std::string& m = request.method;
    auto attachBody = [&] {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
    };
    if (m == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (m == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        attachBody();
    } else {
        // The body options turn the request into a POST, and CUSTOMREQUEST then replaces only the
        // method word. PUT and PATCH attach even an empty body, so a length of 0 is sent; a DELETE
        // without a body sends none.
        if (!t.body.empty() || m == "PUT" || m == "PATCH") attachBody();
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());  // curl copies the text
    }

    if (CURLMcode rc = curl_multi_add_handle(static_cast<CURLM*>(multi_), e); rc != CURLM_OK) {
        Fail(t, std::string("cannot start the transfer: ") + curl_multi_strerror(rc));
        return id;
    }
    return id;
}

void HttpClient::Cancel(RequestId id) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    if (CURL* e = it->second->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), e);
        curl_easy_cleanup(e);
    }
    transfers_.erase(it);
    // The id may already be queued by Fail, so it is taken out there too.
    readyIds_.erase(std::remove(readyIds_.begin(), readyIds_.end(), id), readyIds_.end());
}

void HttpClient::Poll() {
    // A done callback that calls Poll returns here at once instead of starting a nested delivery.
    if (polling_ || transfers_.empty()) return;
    polling_ = true;
    // Clears the flag on every way out, including an exception.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{polling_};

    std::vector<RequestId> ready;
    // The swap empties readyIds_, so a Send that fails inside a callback waits for the next Poll.
    ready.swap(readyIds_);  // failed at Send: delivered now, never inside Send itself

    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* e = msg->easy_handle;
        // Copied before the handle is removed, because removal invalidates msg.
        CURLcode result = msg->data.result;
        Transfer* t = nullptr;
        curl_easy_getinfo(e, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
        curl_multi_remove_handle(multi, e);
        if (!t) {
            curl_easy_cleanup(e);
            continue;
        }
        HttpResponse& r = t->response;
        if (t->overLimit)
            LogWarning("http: the answer of " + t->url + " is larger than " + std::to_string(t->limit) +
                       " bytes; stopped reading it");
        // The short return from OnBody makes curl report a write error, so truncated is tested as
        // well as the result.
        if (result == CURLE_OK || r.truncated) {
            // A body cut at the limit still came with complete headers and a status.
            r.transportOk = true;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &r.status);
            if (r.truncated) r.error = "answer larger than " + std::to_string(t->limit) + " bytes";
        } else if (t->overLimit) {
            r.transportOk = false;
            r.status = 0;
            r.body.clear();
            r.headers.clear();
            r.error = "answer headers larger than " + std::to_string(t->limit) + " bytes";
        } else {
            // No complete answer: nothing partial reaches the caller.
            r.transportOk = false;
            r.status = 0;
            r.body.clear();
            r.headers.clear();
            // The buffer holds the more detailed text but may be empty; then the general text for
            // the code is used.
            r.error = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(result);
        }
        curl_easy_cleanup(e);
        // Keeps Cancel and the destructor from cleaning up the handle a second time.
        t->easy = nullptr;
        ready.push_back(t->id);
    }

    // Delivered after the loop, so callbacks that send or cancel do not disturb the reading of
    // curl's messages. Requests that failed in Send come first in the list.
    DeliverReady(transfers_, ready);
}

void HttpClient::WaitAndPoll(int maxMilliseconds) {
    // Waits only when a transfer is open and no result is ready; a negative time counts as 0.
    if (multi_ && readyIds_.empty() && !transfers_.empty())
        curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, std::max(0, maxMilliseconds), nullptr);
    Poll();
}

}  // namespace eng
