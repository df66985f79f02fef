// Small general helpers: HostHelper (files, hashes, time, text), AppUtils (version, UUID, MD5)
// and Rotate (spins the node it is attached to). MD5 and Base64 come from OpenSSL's libcrypto.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/node.h"

namespace prismora {

using Bytes = std::vector<uint8_t>;

class HostHelper {
 public:
  // Milliseconds from 0001-01-01 to 1970-01-01 (UTC).
  static const int64_t unixStartTime;

  // The app's persistent data folder (default: the engine's default data dir).
  static void SetPersistentDataPath(std::string dir);
  static const std::string& PersistentDataPath();
  // The data folder, the last clipboard text and the last opened address back to their start.
  static void ResetForTests();

  // ---- files ----
  // Inside the persistent data folder: whether the file exists; any other path: true.
  static bool FileExist(const std::string& path);
  // Creates the folder that would hold filePath.
  static void MakeDir(const std::string& filePath);
  static void CreateDirectory(const std::string& directoryPath);
  // Replaces an existing destination.
  static bool MoveFile(const std::string& srcPath, const std::string& destPath);
  // An existing destination is an error (false, logged).
  static bool CopyFile(const std::string& srcPath, const std::string& destPath);
  static void DeleteFile(const std::string& file);
  // MoveDirectory when srcPath exists; errors are logged and swallowed.
  static void MoveDir(const std::string& srcPath, const std::string& destPath);
  // Moves every file below srcPath to the same place below destPath (replacing existing ones),
  // then deletes srcPath. Errors are logged; false when something was not moved.
  static bool MoveDirectory(const std::string& srcPath, const std::string& destPath);
  // Deletes every file below dir; the folders stay.
  static void DeleteDirectory(const std::string& dir);
  static bool WriteBytesToFile(const std::string& path, const Bytes& bytes);
  static bool WriteStringToFile(const std::string& path, const std::string& str);
  // nullopt (logged) when the file cannot be read.
  static std::optional<Bytes> ReadBytesToFile(const std::string& filePath);
  // A packaged text asset ("tables/Level.json"; "tables/Level" finds the .json too), or nullopt.
  static std::optional<std::string> ResourcesLoadText(const std::string& filename);

  // ---- hashes and text ----
  // nullopt when the file is missing or unreadable; else lower-case hex MD5 of its contents.
  static std::optional<std::string> GetFileMD5(const std::string& fileName);
  static std::string ByteToHexString(const Bytes& buf);
  static std::string EncodeBase64(const Bytes& buf);
  static std::string MD5String(const std::string& str);
  static std::string MD5Buf(const Bytes& buf);
  // UTF-8 decoding: invalid sequences become U+FFFD.
  static std::string ByteToString(const Bytes& buff);
  // The first path alone when there is one; else joined (a later absolute path starts afresh).
  static std::string CombinePath(const std::vector<std::string>& paths);

  // ---- platform ----
  // Asks the desktop to open the URL (http, https and mailto only; others are refused and logged).
  static bool OpenURL(const std::string& url);
  static void CopyToClipboard(const std::string& str);
  // The last text put on the clipboard by CopyToClipboard, and the last URL OpenURL accepted.
  static const std::string& LastClipboardText();
  static const std::string& LastOpenedURL();
  // Regular-expression search (ECMAScript); an invalid pattern gives false (logged).
  static bool RegexMatch(const std::string& str, const std::string& reg, bool isMultiLine);
  static constexpr const char* platform = "android";
  static constexpr const char* hotfix_language = "en";

  // ---- time ----
  // Milliseconds from 0001-01-01 to now, UTC.
  static int64_t CurrentTicks();
  static int64_t GetUnixTime(int64_t currentTicks) { return currentTicks - unixStartTime; }
  // Unix time in milliseconds.
  static int64_t CurrentUnixTime() { return GetUnixTime(CurrentTicks()); }
  // A 32-bit id from the local clock's ticks (bytes reversed, halves xor'ed) and the
  // milliseconds since the game started.
  static int64_t GenerateId6w();
};

class AppUtils {
 public:
  static std::string UserId;
  // "1.9.0" on desktops (the Android version name on a device).
  static std::string GetAppVersion();
  // 32 lower-case hex digits, no hyphens (a random version-4 UUID).
  static std::string CreateUUID();
  static std::string GetMD5Data(const std::string& source);
};

// Spins the node it is a child of at 100 degrees per second about the vertical axis, without end.
// `angle` holds Euler angles in degrees (x, y, z), taken from the node when it starts. The 2D scene
// shows the turn as an orthographic projection: rotation = z, horizontal scale = cos(y),
// vertical scale = cos(x) (times the node's scale at the start). In a layout: a child
// {"name": "Rotate", "type": "rotate"} of the node that spins.
class Rotate : public eng::Node {
 public:
  struct Vec3 {
    float x = 0, y = 0, z = 0;
  };
  static constexpr float kDegreesPerSecond = 100.f;

  explicit Rotate(std::string name = "Rotate");
  const char* type_name() const override { return "rotate"; }
  void Update(float dt) override;
  Vec3 angle;
  bool started() const { return started_; }

 private:
  bool started_ = false;
  eng::Vec2 baseScale_{1, 1};
};

// Registers the "rotate" node type for layouts (idempotent).
void RegisterUtilsNodeTypes();

}  // namespace prismora
