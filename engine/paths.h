// paths.h - where the game keeps its files.
//
//   DefaultDataDir()   $XDG_DATA_HOME/prismora when XDG_DATA_HOME is an absolute path,
//                      else $HOME/.local/share/prismora (home from the password database
//                      when HOME is unset), else "./prismora-data" as a last resort.
//   DefaultAssetsDir() the packaged resources: "assets" beside the program, else
//                      ../share/prismora/assets from it (an installed game), else "assets";
//                      "/assets" in the browser build.
//   EnsureDir(dir)     creates dir and its parents; true when it exists as a directory
//                      afterwards; an error line names the directory otherwise.
//   JoinPath(a, b)     a + "/" + b without doubling the separator; b absolute -> b.
//   ReadRegularFile(path, maxBytes, &text)
//                      reads a small file from outside: only a regular file of at most
//                      maxBytes (a FIFO, a device or a directory is never opened for reading);
//                      Missing when there is none, else Refused with *why ("is not a regular
//                      file", "is larger than 1 MiB", "cannot be read").
#pragma once

#include <cstddef>
#include <string>

namespace eng {

std::string DefaultDataDir();
std::string DefaultAssetsDir();
bool EnsureDir(const std::string& dir);
std::string JoinPath(const std::string& a, const std::string& b);

enum class FileRead { Read, Missing, Refused };
FileRead ReadRegularFile(const std::string& path, size_t maxBytes, std::string* text, std::string* why);

}  // namespace eng
