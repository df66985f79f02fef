// settings.cpp - reading the settings file with defaults and named complaints.
#include "engine/settings.h"

#include <nlohmann/json.hpp>

#include "engine/json_read.h"
#include "engine/log.h"
#include "engine/paths.h"

namespace eng {

namespace {

const char* TypeName(const nlohmann::json& v) { return v.type_name(); }

// `where` names the source in log lines ("settings file \"x.json\"" or "settings").
Settings Parse(const nlohmann::json& json, const std::string& where) {
    Settings s;
    if (!json.is_object()) {
        LogError(where + ": expected a JSON object, got " + TypeName(json) + "; using defaults");
        return s;
    }
    // The type check comes before get, which would throw on a mismatch; out is then left untouched
    // and still holds the default.
    auto text = [&](const std::string& key, const nlohmann::json& v, std::string& out) {
        if (v.is_string()) out = v.get<std::string>();
        else
            LogWarning(where + ": key \"" + key + "\" must be a string, got " + TypeName(v) +
                       "; keeping the default");
    };
    auto flag = [&](const std::string& key, const nlohmann::json& v, bool& out) {
        if (v.is_boolean()) out = v.get<bool>();
        else
            LogWarning(where + ": key \"" + key + "\" must be a boolean, got " + TypeName(v) +
                       "; keeping the default");
    };
    // Walks the keys that are present instead of looking up known ones, which is how misspelled
    // keys get noticed. Absent keys keep their defaults without a log line. A new setting needs a
    // branch here and an entry in ToJson.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        if (key == "liveServerUrl") text(key, v, s.liveServerUrl);
        else if (key == "testServerUrl") text(key, v, s.testServerUrl);
        else if (key == "networkTimeUrl") text(key, v, s.networkTimeUrl);
        else if (key == "supportMail") text(key, v, s.supportMail);
        else if (key == "termsUrl") text(key, v, s.termsUrl);
        else if (key == "privacyUrl") text(key, v, s.privacyUrl);
        else if (key == "projectUrl") text(key, v, s.projectUrl);
        else if (key == "caBundle") text(key, v, s.caBundle);
        else if (key == "debug") flag(key, v, s.debug);
        else if (key == "deleteAll") flag(key, v, s.deleteAll);
        else if (key == "nativeLayer") {
            // Goes through a copy so that an unsupported string never reaches s. The match is
            // exact: "Simulated" gets a warning and s.nativeLayer stays as it was. A non-string
            // leaves the copy at the default, which then goes through the same check.
            std::string layer = s.nativeLayer;
            text(key, v, layer);
            if (layer == "fallback" || layer == "simulated") s.nativeLayer = layer;
            else
                LogWarning(where + ": key \"nativeLayer\" must be \"fallback\" or \"simulated\", got \"" +
                           layer + "\"; keeping the default");
        } else {
            LogWarning(where + ": unknown key \"" + key + "\" ignored");
        }
    }
    return s;
}

}  // namespace

Settings Settings::FromJson(const nlohmann::json& json) { return Parse(json, "settings"); }

// Does not report failure to the caller: a missing, refused or malformed file yields defaults, and
// only the log tells the last two apart.
Settings Settings::Load(const std::string& path) {
    const std::string where = "settings file \"" + path + "\"";
    std::string text, why;
    switch (ReadRegularFile(path, kMaxFileBytes, &text, &why)) {
        case FileRead::Missing: return Settings{};  // no file: defaults
        case FileRead::Refused:
            LogError(where + " " + why + "; using defaults");
            return Settings{};
        case FileRead::Read: break;
    }
    std::string error;
    std::optional<nlohmann::json> json = ParseJson(text, &error);
    if (!json) {
        LogError(where + " is not valid JSON (" + error + "); using defaults");
        return Settings{};
    }
    return Parse(*json, where);
}

// Key spellings must match those in Parse, or a saved value would come back as an unknown key and
// be dropped. The library builds an object here because each entry is a pair starting with a
// string; one entry of another shape would turn the whole result into an array, which Parse
// rejects.
nlohmann::json Settings::ToJson() const {
    return nlohmann::json{
        {"liveServerUrl", liveServerUrl}, {"testServerUrl", testServerUrl},
        {"networkTimeUrl", networkTimeUrl}, {"supportMail", supportMail},
        {"termsUrl", termsUrl}, {"privacyUrl", privacyUrl}, {"projectUrl", projectUrl}, {"debug", debug},
        {"deleteAll", deleteAll}, {"nativeLayer", nativeLayer}, {"caBundle", caBundle}};
}

}  // namespace eng
