// testservice: a local SOAP service on 127.0.0.1 for tests and the demo.
//
//   testservice [--port N] [--scenario FILE] [--record DIR] [--port-file FILE]
//
// Prints "PORT <n>" on its first output line once it accepts connections, and
// stops cleanly on SIGTERM or SIGINT. See README.md.
#include <httplib.h>
#include <libxml/parser.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "testservice/recorder.h"
#include "testservice/scenario.h"
#include "testservice/service.h"
#include "testservice/wsdl.h"

namespace {

// Room in the listen queue for every caller a test or benchmark starts at once.
constexpr int kListenBacklog = 128;

struct Options {
  int port = 0;
  std::string scenario;
  std::string record;
  std::string portFile;
};

[[noreturn]] void Usage(int code) {
  std::fprintf(code ? stderr : stdout,
               "usage: testservice [--port N] [--scenario FILE] [--record DIR] [--port-file FILE]\n"
               "  --port N         listen on 127.0.0.1:N (default: a free port)\n"
               "  --scenario FILE  scenario to play (default: default-scenario.ini beside the program)\n"
               "  --record DIR     write every SOAP request received into DIR\n"
               "  --port-file FILE also write the port number into FILE\n");
  std::exit(code);
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(2);
      return argv[++i];
    };
    if (a == "--port") {
      try {
        o.port = std::stoi(value());
      } catch (const std::exception&) {
        Usage(2);
      }
      if (o.port < 0 || o.port > 65535) Usage(2);
    } else if (a == "--scenario") o.scenario = value();
    else if (a == "--record") o.record = value();
    else if (a == "--port-file") o.portFile = value();
    else if (a == "--help" || a == "-h") Usage(0);
    else Usage(2);
  }
  if (o.scenario.empty())
    o.scenario = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "default-scenario.ini").string();
  return o;
}

// Lets a slow answer end early when the service stops.
class Stopper {
 public:
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    cv_.notify_all();
  }
  void Sleep(int ms) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopped_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool stopped_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  testservice::Scenario scenario;
  try {
    scenario = testservice::LoadScenario(options.scenario);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "testservice: %s\n", e.what());
    return 2;
  }
  if (!options.record.empty()) std::filesystem::create_directories(options.record);
  xmlInitParser();

  // Signals are taken by one thread with sigwait, never by a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  httplib::Server server;
  // Every connection on a thread of its own: a slow answer blocks nobody else.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // The library waits this long for every request of a connection, the
  // first one included: a caller on a loaded machine may send its request
  // seconds after it connected, and a short wait answers it with a closed
  // connection ("Empty reply from server"). A stop does not wait for it.
  server.set_keep_alive_timeout(60);
  // Answers go out at once: with Nagle's algorithm a small answer written in
  // pieces waits for the client's delayed acknowledgement (about 40 ms).
  server.set_tcp_nodelay(true);

  // Tests and benchmarks put 16 and more callers on the service at once; the
  // library listens with a backlog of 5 (fixed when it was built), so a burst
  // of them overflows the listen queue and waits a second for the SYN to be
  // sent again. A second listen() on the socket gives it room for them all.
  int listening = -1;
  server.set_socket_options([&](socket_t sock) {
    httplib::default_socket_options(sock);
    listening = sock;
  });
  int port = options.port;
  if (port == 0) port = server.bind_to_any_port("127.0.0.1");
  else if (!server.bind_to_port("127.0.0.1", port)) port = -1;
  if (port <= 0 || listening < 0 || ::listen(listening, kListenBacklog) != 0) {
    std::fprintf(stderr, "testservice: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(port) + "/service";
  const std::string wsdl = testservice::Wsdl(endpoint);
  testservice::Recorder recorder(options.record);
  Stopper stopper;

  auto serveWsdl = [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(wsdl, "text/xml; charset=utf-8");
  };
  server.Get("/service", serveWsdl);
  server.Get("/service.wsdl", serveWsdl);
  server.Post("/service", [&](const httplib::Request& req, httplib::Response& res) {
    testservice::Request parsed = testservice::ParseRequest(req.body);
    std::vector<std::pair<std::string, std::string>> headers(req.headers.begin(), req.headers.end());
    recorder.Record(req.method + " " + req.target + " " + req.version, headers, parsed.operation, req.body);
    testservice::Reply reply = testservice::Answer(scenario, parsed);
    if (reply.delayMs > 0) stopper.Sleep(reply.delayMs);
    res.status = reply.status;
    res.set_content(reply.body, "text/xml; charset=utf-8");
  });

  std::atomic<bool> stopping{false}, listenEnded{false};
  std::thread signals([&] {
    int sig = 0;
    sigwait(&stopSignals, &sig);
    stopping = true;
    stopper.Stop();
    // A stop that comes before the accept loop has begun is lost (the
    // library ignores it): ask again until the loop has ended.
    while (!listenEnded) {
      server.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  std::printf("PORT %d\n", port);
  std::fflush(stdout);
  if (!options.portFile.empty()) std::ofstream(options.portFile) << port << "\n";

  const bool ok = server.listen_after_bind();
  listenEnded = true;
  if (!stopping) kill(getpid(), SIGTERM);  // wake the signal thread
  signals.join();
  return ok ? 0 : 1;
}
