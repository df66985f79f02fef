// net.h - HTTP(S) client on libcurl's multi interface, polled once per frame.
//
//   Send(request, done)  starts a request and returns at once; `done` runs later, inside
//                        Poll(), exactly once (unless the request is cancelled or the client
//                        destroyed first). Never blocks the calling thread.
//   Cancel(id)           drops a request; its callback never runs. Unknown ids are ignored.
//   Poll()               advances every transfer and runs the completion callbacks of the
//                        finished ones on the caller's thread. A callback may Send or Cancel.
//   Pending()            requests started and not yet delivered or cancelled.
//   SetCaBundle(file)    CA file for requests sent afterwards; empty = the system store.
//   WaitAndPoll(ms)      for tools and tests only: waits up to ms for network activity,
//                        then polls. Never call it on the game's main thread.
//
// Policy, fixed for every request: TLS peer and host name are always verified; only http
// and https URLs are accepted; redirects are not followed (a 3xx is the answer). A header
// name or value holding CR, LF or NUL, or a method that is not a plain token, fails the
// request (transportOk false, error text) instead of reaching the wire.
// A response's transportOk is true when an HTTP answer arrived, whatever its status.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

struct HttpRequest {
    std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD, PATCH, ...
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;              // sent for every method except GET and HEAD
    double timeoutSeconds = 15;    // whole transfer; 0 or less = no limit
    // The most of an answer (headers and body) that is read; 0 = no limit. Past it reading
    // stops with a warning: over-long headers fail the request; a body is cut there and the
    // answer arrives with `truncated` set (its headers and status are complete).
    size_t maxAnswerBytes = 1 << 20;
};

struct HttpResponse {
    bool transportOk = false;  // an HTTP answer arrived (any status)
    long status = 0;           // HTTP status, 0 without an answer
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
    std::string error;         // transport error text; when transportOk only why a body was cut
    bool truncated = false;    // the body was cut at the request's maxAnswerBytes
    // Value of the first header of that name, compared without regard to case; "" if none.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

using RequestId = uint64_t;

class HttpClient {
public:
    HttpClient();
    ~HttpClient();  // cancels everything; no callback runs
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    RequestId Send(HttpRequest request, std::function<void(const HttpResponse&)> done);
    void Cancel(RequestId id);
    void Poll();
    size_t Pending() const { return transfers_.size(); }
    // Requests in flight in every client of the process (scripts wait for the network with it).
    static size_t PendingInAll();
    void SetCaBundle(std::string file) { caBundle_ = std::move(file); }
    const std::string& CaBundle() const { return caBundle_; }
    void WaitAndPoll(int maxMilliseconds);

    struct Transfer;  // one request in flight (net.cpp)

private:
    void Fail(Transfer& t, std::string error);

    void* multi_ = nullptr;  // CURLM*
    RequestId nextId_ = 1;
    std::string caBundle_;
    std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
    std::vector<RequestId> readyIds_;  // failed before reaching curl; delivered by Poll
    bool polling_ = false;
};

}  // namespace eng
