// HttpClient against servers started inside the test: a cpp-httplib server on loopback
// and, for certificate checks, `openssl s_server` with a certificate made on the spot.
#include "engine/net.h"
#include "engine/log.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Polls the client (as the frame loop would) until nothing is pending or time runs out.
bool Drain(eng::HttpClient& client, std::chrono::milliseconds limit = 5000ms) {
    // The deadline uses the steady clock, which a change of the system time can't move. Callbacks
    // run on the calling thread, inside WaitAndPoll, so tests can write to plain locals from them.
    auto end = std::chrono::steady_clock::now() + limit;
    while (client.Pending() > 0 && std::chrono::steady_clock::now() < end) client.WaitAndPoll(10);
    // False means that time ran out with requests still pending.
    return client.Pending() == 0;
}

// A loopback HTTP server with a few routes, running on its own thread.
class TestServer {
public:
    // All routes and the counting hook are in place before the server thread starts, so no request
    // can meet a half-built server. The constructor returns only once the server accepts
    // connections.
    TestServer() {
        server_.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Date", "Tue, 05 Mar 2024 10:20:30 GMT");
            res.set_header("X-Reply", "yes");
            res.set_content("player=" + req.get_header_value("X-Player") +
                                " lang=" + req.get_header_value("Accept-Language"),
                            "text/plain");
        });
        // One handler serves three methods and sends back method, content type and body joined by
        // "|", so a single string comparison checks all that arrived. Status 201 differs from the
        // usual 200, which shows that the status is really read from the answer.
        auto echoBody = [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_content(req.method + "|" + req.get_header_value("Content-Type") + "|" + req.body,
                            "text/plain");
        };
        server_.Post("/body", echoBody);
        server_.Put("/body", echoBody);
        server_.Delete("/body", echoBody);
        server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content(R"({"status":{"code":500}})", "application/json");
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/echo");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Waits up to 300 * 10 ms = 3 s, but in short steps that watch stopping_, so that the
            // destructor isn't held up by a request the client has given up.
            for (int i = 0; i < 300 && !stopping_; ++i) std::this_thread::sleep_for(10ms);
            res.set_content("late", "text/plain");
        });
        // An endless answer: 64 KiB chunks for as long as the client reads.
        server_.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink& sink) {
                static const std::string chunk(64 * 1024, '[');
                // Returning false ends the answer. The limit of 4000 chunks keeps a client that
                // fails to stop from reading for ever, and the count tells the test how far the
                // sending got.
                if (stopping_ || ++chunksSent_ > 4000) return false;
                return sink.write(chunk.data(), chunk.size());
            });
        });
        server_.Get("/fat-headers", [](const httplib::Request&, httplib::Response& res) {
            // The header values alone come to 40 * 1000 = 40000 bytes, well over a 16384 byte cap,
            // while the body has only five.
            for (int i = 0; i < 40; ++i) res.set_header("X-Filler-" + std::to_string(i), std::string(1000, 'f'));
            res.set_content("small", "text/plain");
        });
        // Counted before the handler runs, so a request is counted before its answer is sent.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++requests_;
            // Unhandled passes the request on to its route; Handled would end it here.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Binding comes before the thread starts, so the port the system picked is known by the
        // time a test calls Url().
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() is ignored until the accept loop runs, so wait for it.
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~TestServer() {
        // The flag goes first so that handlers still waiting or sending come to an end, then the
        // accept loop is stopped. The join has to come last but can't be left out: destroying a
        // joinable std::thread terminates the program.
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int Requests() const { return requests_; }
    int ChunksSent() const { return chunksSent_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because the server's threads and the test's thread both use these three without a
    // lock.
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> chunksSent_{0};
};

// A request built field by field (designated initialisers would trip -Wextra here).
eng::HttpRequest Req(std::string url, std::string method = "GET",
                     std::vector<std::pair<std::string, std::string>> headers = {},
                     double timeoutSeconds = 15) {
    eng::HttpRequest r;
    r.url = std::move(url);
    r.method = std::move(method);
    r.headers = std::move(headers);
    r.timeoutSeconds = timeoutSeconds;
    return r;
}

// Sends one request and waits for its answer.
eng::HttpResponse Fetch(eng::HttpClient& client, eng::HttpRequest request) {
    std::optional<eng::HttpResponse> got;
    client.Send(std::move(request), [&](const eng::HttpResponse& r) { got = r; });
    EXPECT_TRUE(Drain(client));
    // Without an answer the test has already failed at the line above, and the default response
    // only lets it run on without reading an empty optional.
    return got.value_or(eng::HttpResponse{});
}

TEST(HttpClient, GetSendsHeadersAndReadsResponseHeaders) {
    TestServer server;
    eng::HttpClient client;
    eng::HttpRequest req;
    req.url = server.Url("/echo");
    req.headers = {{"X-Player", "abc123"}, {"Accept-Language", "en"}};
    eng::HttpResponse r = Fetch(client, req);
    EXPECT_TRUE(r.transportOk) << r.error;
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.body, "player=abc123 lang=en");
    EXPECT_EQ(r.Header("DATE"), "Tue, 05 Mar 2024 10:20:30 GMT");  // names match in any case
    EXPECT_EQ(r.Header("x-reply"), "yes");
    EXPECT_TRUE(r.HasHeader("Content-Type"));
    // A missing header reads as "", the same as an empty one, so only HasHeader can tell them
    // apart.
    EXPECT_EQ(r.Header("X-Missing"), "");
    EXPECT_FALSE(r.HasHeader("X-Missing"));
}

// Covers the awkward shapes of a body: quotes and backslashes, none at all, one on a DELETE, and
// one too big for a single write.
TEST(HttpClient, BodiesOfPostPutAndDeleteArriveIntact) {
    TestServer server;
    eng::HttpClient client;
    const std::string big(300000, 'z');  // larger than any single socket write
    struct Case {
        std::string method, body;
    } cases[] = {
        {"POST", R"({"nickname":"Player12345","level":1,"region":"US","head":1})"},
        {"PUT", R"({"level":3,"head":"2","step":100,"nickname":"a\"b\\c"})"},
        {"PUT", ""},
        {"DELETE", "x"},
        {"POST", big},
    };
    for (const auto& c : cases) {
        eng::HttpRequest req;
        req.method = c.method;
        req.url = server.Url("/body");
        req.body = c.body;
        req.headers = {{"Content-Type", "application/json;charset=utf-8"}};
        eng::HttpResponse r = Fetch(client, req);
        EXPECT_TRUE(r.transportOk) << c.method << ": " << r.error;
        EXPECT_EQ(r.status, 201);
        // The DELETE case, for instance, must come back as
        // "DELETE|application/json;charset=utf-8|x".
        EXPECT_EQ(r.body, c.method + "|application/json;charset=utf-8|" + c.body) << c.method;
    }
}

TEST(HttpClient, ErrorStatusesAndRedirectsAreAnswers) {
    TestServer server;
    eng::HttpClient client;
    eng::HttpResponse r = Fetch(client, Req(server.Url("/fail")));
    // transportOk tells whether an HTTP answer came back, whatever its status; a 500 is still an
    // answer and keeps its body.
    EXPECT_TRUE(r.transportOk);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, R"({"status":{"code":500}})");

    r = Fetch(client, Req(server.Url("/empty")));
    EXPECT_TRUE(r.transportOk);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "");

    r = Fetch(client, Req(server.Url("/moved")));  // not followed
    EXPECT_TRUE(r.transportOk);
    EXPECT_EQ(r.status, 302);
    EXPECT_EQ(r.Header("Location"), "/echo");
    // The server counts a request after its answer is out, so the count may trail the answer.
    for (int i = 0; i < 200 && server.Requests() < 3; ++i) std::this_thread::sleep_for(10ms);
    // One each for /fail, /empty and /moved. Following the redirect would have added a request to
    // /echo.
    EXPECT_EQ(server.Requests(), 3);
}

TEST(HttpClient, AnswersAreReadOnlyUpToTheirCap) {
    TestServer server;
    eng::HttpClient client;
    struct Case {
        // The value for maxAnswerBytes. Zero doesn't mean that nothing may be read: with it the
        // 40000 bytes of headers and the small body arrive uncut.
        size_t cap;
        const char* path;
        bool arrives;  // a cut body still arrives with its headers
    };
    for (const Case& c : {Case{64 * 1024, "/endless", true}, Case{16 * 1024, "/endless", true},
                          Case{0, "/fat-headers", true}, Case{16 * 1024, "/fat-headers", false}}) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.cap));
        // Made anew for each case, so a warning from an earlier case can't satisfy the check
        // below.
        eng::LogCapture log;
        eng::HttpRequest req = Req(server.Url(c.path));
        req.maxAnswerBytes = c.cap;
        eng::HttpResponse r = Fetch(client, req);
        EXPECT_EQ(r.transportOk, c.arrives);
        if (c.cap == 0) {
            EXPECT_EQ(r.body, "small");
            EXPECT_FALSE(r.truncated);
            continue;
        }
        EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, "is larger than " + std::to_string(c.cap) +
                                                             " bytes; stopped reading it"));
        // The cap is a hard upper bound for the body, even though the server sends pieces of 64
        // KiB.
        EXPECT_LE(r.body.size(), c.cap);
        if (c.arrives) {
            EXPECT_EQ(r.status, 200);
            EXPECT_TRUE(r.truncated);
            // The lower bound shows that the client read on towards the cap, more than 32768 bytes
            // for the 64 KiB case, and didn't just drop the body.
            EXPECT_GT(r.body.size(), c.cap / 2);
        } else {
            // When the headers alone break the cap there is no usable answer, so the request fails
            // and the error names the limit.
            EXPECT_NE(r.error.find("headers larger than 16384 bytes"), std::string::npos) << r.error;
        }
    }
    // Reading stopped: the endless answer was not read to its end (4000 chunks, 250 MB).
    EXPECT_LT(server.ChunksSent(), 200);
}

TEST(HttpClient, TransportFailuresCarryErrorText) {
    // A port that was just free: nothing listens there.
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which asks the system to choose a free one; getsockname then reads back
    // which it was. The socket never listens and is closed, so a connection to that port is
    // refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    close(sock);
    std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    eng::HttpClient client;
    eng::LogCapture cap;
    eng::HttpResponse r = Fetch(client, Req(refused));
    EXPECT_FALSE(r.transportOk);
    // Status 0 marks that no HTTP answer was received; the reason is in the error text.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());

    TestServer server;
    auto start = std::chrono::steady_clock::now();
    // The limit of 0.3 s runs out long before /slow answers, which takes about 3 s.
    r = Fetch(client, Req(server.Url("/slow"), "GET", {}, 0.3));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(r.transportOk);
    EXPECT_NE(r.error.find("timed out"), std::string::npos) << r.error;
    EXPECT_EQ(r.body, "");
    // Two seconds lie between the time limit and the route's own delay, so passing proves that the
    // client gave up instead of waiting for the answer.
    EXPECT_LT(took, 2s);
}

TEST(HttpClient, RefusesOtherSchemesBadMethodsAndHeaderInjection) {
    TestServer server;
    eng::HttpClient client;
    eng::LogCapture cap;
    // Two foreign schemes, then a method and a header value with line breaks that would add lines
    // to the request, a value with a NUL, and a header name with a space. The last four name the
    // live server, so its request count shows whether any of them was sent.
    std::vector<eng::HttpRequest> bad = {
        Req("file:///etc/passwd"),
        Req("ftp://127.0.0.1/x"),
        Req(server.Url("/echo"), "GET /admin HTTP/1.1\r\nX:"),
        Req(server.Url("/echo"), "GET", {{"X-Player", "id\r\nX-Admin: 1"}}),
        Req(server.Url("/echo"), "GET", {{"X-Player", std::string("a\0b", 3)}}),
        Req(server.Url("/echo"), "GET", {{"Bad Name", "v"}}),
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        eng::HttpResponse r = Fetch(client, bad[i]);
        EXPECT_FALSE(r.transportOk) << i;
        EXPECT_FALSE(r.error.empty()) << i;
    }
    EXPECT_EQ(server.Requests(), 0);  // nothing reached the wire
}

TEST(HttpClient, CallbacksRunOnlyInsidePoll) {
    eng::HttpClient client;
    eng::LogCapture cap;
    bool called = false;
    client.Send(Req("gopher://x/"), [&](const eng::HttpResponse&) { called = true; });
    EXPECT_FALSE(called);  // even a request refused at once answers later, from Poll
    // A refused request stays pending until its callback has run, so callers can wait for it like
    // any other.
    EXPECT_EQ(client.Pending(), 1u);
    client.Poll();
    EXPECT_TRUE(called);
    EXPECT_EQ(client.Pending(), 0u);
}

TEST(HttpClient, CallbackMaySendAndCancel) {
    TestServer server;
    eng::HttpClient client;
    std::vector<std::string> order;
    // The first callback captures this by reference because the id isn't known yet when that
    // callback is made. It is set before the callback can run, since callbacks wait for a poll and
    // the first poll is in Drain.
    eng::RequestId second = 0;
    client.Send(Req(server.Url("/echo")), [&](const eng::HttpResponse& r) {
        order.push_back("first");
        client.Cancel(second);  // whether or not it has finished already, it never answers
        // Sent from inside a callback, this request counts as pending as well, so Drain goes on
        // until it has answered.
        client.Send(Req(server.Url("/fail")), [&](const eng::HttpResponse& r2) {
            order.push_back("third " + std::to_string(r2.status));
        });
    });
    second = client.Send(Req(server.Url("/slow")), [&](const eng::HttpResponse&) {
        order.push_back("second");
    });
    EXPECT_EQ(client.Pending(), 2u);
    EXPECT_TRUE(Drain(client));
    // "second" must be absent, and "third 500" shows that the request sent from the callback ran
    // to its end.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third 500"}));
}

TEST(HttpClient, ThrowingCallbackIsLoggedAndOthersStillRun) {
    TestServer server;
    eng::HttpClient client;
    eng::LogCapture cap;
    int ran = 0;
    client.Send(Req(server.Url("/echo")), [&](const eng::HttpResponse&) {
        // Counted before the throw, so the total of 2 shows that both callbacks were entered.
        ++ran;
        throw std::runtime_error("handler bug");
    });
    client.Send(Req(server.Url("/echo")), [&](const eng::HttpResponse&) { ++ran; });
    // The exception must not come out of the poll; it ends up in the log as an error with its own
    // text.
    EXPECT_TRUE(Drain(client));
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(cap.Contains(eng::LogLevel::Error, "handler bug"));
}

TEST(HttpClient, DestroyingTheClientCancelsWithoutCallbacks) {
    // Declared outside the block, so the server outlives the client and the slow request is still
    // open when the client goes.
    TestServer server;
    int called = 0;
    {
        eng::HttpClient client;
        client.Send(Req(server.Url("/slow")), [&](const eng::HttpResponse&) { ++called; });
        // The space in the header name gets this one refused, so its answer is ready for the first
        // poll without any connection.
        client.Send(Req("http://127.0.0.1/", "GET", {{"Bad Name", "v"}}),
                    [&](const eng::HttpResponse&) { ++called; });
        client.Poll();  // the slow one is under way; the refused one has answered
        EXPECT_EQ(called, 1);
        EXPECT_EQ(client.Pending(), 1u);
    }
    // Still 1 after the client is gone: the pending request was dropped without a call to its
    // callback.
    EXPECT_EQ(called, 1);
}

// --- certificate checks, against `openssl s_server` ---------------------------------

class TlsServer {
public:
    // Makes a self-signed certificate for the given subjectAltName and serves it.
    explicit TlsServer(const std::string& altName) {
        cert_ = dir_.File("cert.pem");
        std::string key = dir_.File("key.pem");
        // -nodes leaves the key without a passphrase, so the server can start with nobody there to
        // type one. The subjectAltName is what the client compares with the host in the URL.
        std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=prismora-test"
                          " -addext subjectAltName=" + altName + " -keyout " + key + " -out " + cert_ +
                          " >/dev/null 2>&1";
        // On failure port_ stays 0 and pid_ stays -1, so Listening() is false, which stops the
        // test at its ASSERT, and the destructor has no process to end.
        if (std::system(cmd.c_str()) != 0) return;

        // s_server is told its port on the command line, so a free one is found first by binding
        // to port 0, reading the number back and closing the socket.
        int sock = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
        close(sock);
        port_ = ntohs(addr.sin_port);

        pid_ = fork();
        if (pid_ == 0) {
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            std::string accept = "127.0.0.1:" + std::to_string(port_);
            execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
                   "-cert", cert_.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Gives the new process up to 300 * 10 ms = 3 s to open its port.
        for (int i = 0; i < 300 && !Listening(); ++i) std::this_thread::sleep_for(10ms);
    }
    ~TlsServer() {
        // The test for a positive pid matters, as kill(-1, ...) would signal every process the
        // user may signal. waitpid then collects the child, so that no zombie is left and its
        // files are no longer in use when dir_ is removed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Only tries a plain TCP connection, without a TLS handshake, so it says nothing about the
    // certificate.
    bool Listening() const {
        int sock = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(sock);
        return ok;
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& Cert() const { return cert_; }

private:
    testdirs::TempDir dir_{"tls"};  // removed after the server stopped
    std::string cert_;
    int port_ = 0;
    pid_t pid_ = -1;
};

TEST(HttpClient, CertificatesAreAlwaysVerified) {
    if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl program";
    eng::LogCapture cap;
    {
        // The name in the certificate matches the address in Url(), so trust is the only thing
        // that can fail here.
        TlsServer server("IP:127.0.0.1");
        ASSERT_TRUE(server.Listening());
        eng::HttpClient client;
        // Self-signed: not trusted by the system store.
        eng::HttpResponse r = Fetch(client, Req(server.Url()));
        EXPECT_FALSE(r.transportOk);
        EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
        // Trusted once the CA bundle setting names it.
        client.SetCaBundle(server.Cert());
        // The same client and server as before: the new setting alone turns the refusal into a
        // 200.
        r = Fetch(client, Req(server.Url()));
        EXPECT_TRUE(r.transportOk) << r.error;
        EXPECT_EQ(r.status, 200);
    }
    {
        // A trusted certificate for another host name is still refused.
        TlsServer server("DNS:elsewhere.example");
        ASSERT_TRUE(server.Listening());
        eng::HttpClient client;
        // The certificate is trusted this time, which leaves the wrong host name as the reason for
        // the refusal.
        client.SetCaBundle(server.Cert());
        eng::HttpResponse r = Fetch(client, Req(server.Url()));
        EXPECT_FALSE(r.transportOk);
        EXPECT_FALSE(r.error.empty());
    }
}

}  // namespace
