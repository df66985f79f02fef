// prismora-artgen OUTDIR [--doc FILE]
//   Draws every sprite into OUTDIR/sprites/GROUP/NAME.png (with nine-slice sidecars) and the
//   tube-set templates into OUTDIR/layouts/GameTube_N.json. With --doc it also writes the
//   sprite catalogue (docs/ASSETS.md) from what it drew. Output is the same on every run.
// prismora-artgen --sheet ASSETSDIR OUT.png
//   Composes a preview sheet of the generated art (for looking at it, not committed).
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "art.h"

namespace {

int usage() {
  std::cerr << "usage: prismora-artgen OUTDIR [--doc FILE]\n"
               "       prismora-artgen --sheet ASSETSDIR OUT.png [GROUP...]\n";
  return 2;
}

bool write_doc(const art::Output& out, const std::string& file);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string first = argv[1];
  if (first == "--sheet") {
    if (argc < 4) return usage();
    return art::make_sheet(argv[2], argv[3], std::vector<std::string>(argv + 4, argv + argc));
  }
  std::string doc;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--doc" && i + 1 < argc) {
      doc = argv[++i];
    } else {
      return usage();
    }
  }
  art::Output out(first);
  art::gen_balls(out);
  art::gen_tubes(out);
  art::gen_scenes(out);
  art::gen_ui(out);
  art::gen_faces(out);
  art::gen_spin(out);
  art::gen_daily(out);
  art::gen_home(out);
  art::gen_effects(out);
  if (!doc.empty() && !write_doc(out, doc)) {
    std::cerr << "artgen: cannot write " << doc << "\n";
    return 1;
  }
  if (!out.ok()) return 1;
  std::cout << "artgen: wrote " << out.entries().size() << " files under " << first << "\n";
  return 0;
}

#include "doc_head.inc"

namespace {

bool write_doc(const art::Output& out, const std::string& file) {
  std::ostringstream md;
  md << kDocHead;
  std::string group;
  for (const auto& e : out.entries()) {
    if (e.group == "layouts") continue;
    if (e.group != group) {
      group = e.group;
      md << "\n### " << group << "\n\n| Sprite | Size | What it is |\n|---|---|---|\n";
    }
    md << "| " << e.group << "/" << e.name << " | " << e.w << " x " << e.h << " | " << e.what;
    if (e.slice) {
      md << "; nine-slice [" << (*e.slice)[0] << ", " << (*e.slice)[1] << ", " << (*e.slice)[2]
         << ", " << (*e.slice)[3] << "]";
    }
    md << " |\n";
  }
  md << "\n## Templates\n\n| Template | What it is |\n|---|---|\n";
  for (const auto& e : out.entries())
    if (e.group == "layouts") md << "| layouts/" << e.name << ".json | " << e.what << " |\n";
  md << kDocTail;
  std::ofstream f(file, std::ios::binary);
  f << md.str();
  return static_cast<bool>(f);
}

}  // namespace
