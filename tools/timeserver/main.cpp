// prismora-timeserver --date TEXT --settings-out FILE -- COMMAND [ARGS...]
//   Serves every GET on 127.0.0.1 (a free port) with status 200 and the header "Date: TEXT",
//   writes a settings file whose networkTimeUrl points at it, runs COMMAND, and exits with the
//   command's exit status once it ends. Window checks use it so the game's network time is the
//   date the check chose, never the machine's date or the internet.
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage() {
  std::cerr << "usage: prismora-timeserver --date TEXT --settings-out FILE -- COMMAND [ARGS...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string date, settingsOut;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--date" && i + 1 < argc) {
      date = argv[++i];
    } else if (a == "--settings-out" && i + 1 < argc) {
      settingsOut = argv[++i];
    } else {
      return usage();
    }
  }
  if (date.empty() || settingsOut.empty() || i >= argc) return usage();
  for (char c : date)
    if (c == '\r' || c == '\n') {
      std::cerr << "prismora-timeserver: the date must be one line\n";
      return 2;
    }

  httplib::Server server;
  server.Get(R"(/.*)", [&date](const httplib::Request&, httplib::Response& res) {
    res.set_header("Date", date);
    res.set_content("<html></html>", "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::cerr << "prismora-timeserver: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::thread listener([&server] { server.listen_after_bind(); });

  {
    std::ofstream out(settingsOut, std::ios::binary | std::ios::trunc);
    out << "{\"networkTimeUrl\": \"http://127.0.0.1:" << port << "/\"}\n";
    if (!out) {
      std::cerr << "prismora-timeserver: cannot write " << settingsOut << "\n";
      server.stop();
      listener.join();
      return 1;
    }
  }

  std::vector<char*> args(argv + i, argv + argc);
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execvp(args[0], args.data());
    std::perror("prismora-timeserver: exec");
    _exit(127);
  }
  int status = 1;
  if (child < 0 || waitpid(child, &status, 0) < 0) {
    std::perror("prismora-timeserver");
    status = 1 << 8;
  }
  server.stop();
  listener.join();
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 1;
}
