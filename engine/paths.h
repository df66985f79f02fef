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
#pragma once

#include <string>

namespace eng {

std::string DefaultDataDir();
std::string DefaultAssetsDir();
bool EnsureDir(const std::string& dir);
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace eng
