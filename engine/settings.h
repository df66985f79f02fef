// settings.h - the settings file (JSON object; every key optional, defaults built in).
//
//   Settings::Load(path)   missing file -> defaults, no log line; not a regular file, over
//                          1 MiB, unreadable or not JSON ->
//                          error line naming the file, defaults; otherwise FromJson.
//   Settings::FromJson(j)  starts from the defaults; an unknown key -> warning naming it;
//                          a value of the wrong type -> warning naming the key and the
//                          expected type, default kept; nativeLayer other than "fallback"
//                          or "simulated" -> warning, default kept. Never throws.
//   ToJson()               every key with its current value (a complete settings file).
//
// Keys: liveServerUrl, testServerUrl (player server base URLs, no trailing slash),
// networkTimeUrl (https page whose Date header gives network time), supportMail,
// termsUrl, privacyUrl, projectUrl (the game's page, where a rating goes without a store), debug, deleteAll, nativeLayer, caBundle (CA file for TLS;
// empty = the system's CA store).
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace eng {

struct Settings {
    // The built-in values are placeholders for servers we do not run yet (".example" is
    // reserved and never resolves), except the network-time page, a real public server.
    std::string liveServerUrl = "https://api.prismora.example";
    std::string testServerUrl = "https://test-api.prismora.example";
    std::string networkTimeUrl = "https://www.google.com/";
    std::string supportMail = "support@prismora.example";
    std::string termsUrl = "https://prismora.example/terms";
    std::string privacyUrl = "https://prismora.example/privacy";
    std::string projectUrl = "https://prismora.example/";
    bool debug = false;
    bool deleteAll = false;
    std::string nativeLayer = "fallback";  // "fallback" or "simulated"
    std::string caBundle;                  // empty = system default

    // Only a regular file of at most kMaxFileBytes is read (a FIFO or a device is refused).
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    static Settings Load(const std::string& path);
    static Settings FromJson(const nlohmann::json& json);
    nlohmann::json ToJson() const;
};

}  // namespace eng
