// zt-chart --serve.
#include "serve/web_server.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/host_memory.h"
#include "platform/host_sockets.h"
#include "platform/signal_cleanup.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "render/chart_checks.h"
#include "render/chart_formats.h"
#include "render/chart_options.h"
#include "render/chart_session.h"
#include "serve/chart_query.h"
#include "serve/web_pages.h"

namespace zt::serve {
namespace {

constexpr std::size_t kMostHeaderBytes = 16 * 1024;
constexpr std::size_t kMostMatches = 200;
// One worker stays with one connection until that connection closes, so this is the number of
// connections served at the same moment. How many charts are drawn at once is limited separately,
// by ChartTurns.
constexpr int kWorkers = 32;
constexpr int kBacklog = 1024;

// Decides only whether ParseServeArgs warns and holds back the living; it plays no part in which
// requests are answered.
bool IsLoopback(const std::string& address) {
  return address.rfind("127.", 0) == 0 || address == "::1" || address == "localhost";
}

// Digits only: no sign, no space, no empty text. Nine digits at most keeps the value within an
// int, as 999999999 is below 2147483647. Note that out is written before the range is checked, so
// a caller must not use it after false.
bool ReadCount(std::string_view text, int least, int most, int& out) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  out = static_cast<int>(WholeNumber(text));
  return out >= least && out <= most;
}

bool ChartHasOption(std::string_view name) {
  const auto table = render::ChartOptionTable();
  return std::any_of(table.begin(), table.end(),
                     [&](const render::OptionSpec& spec) { return spec.name == name; });
}

// The connections being served: a fixed set of workers, a bounded line of connections waiting
// for one, and past that a thread of its own that only answers 503 (the library hands every
// accepted connection to its queue, and only running it closes the connection).
class ConnectionQueue final : public httplib::TaskQueue {
 public:
  // All threads start here. They touch only members that are already initialised, because the body
  // of a constructor runs after every member has been set up.
  explicit ConnectionQueue(std::size_t most_waiting) : most_waiting_(most_waiting) {
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { Work(jobs_); });
    refuser_ = std::thread([this] { Work(refused_); });
  }
  // The library may have called shutdown already; the second call returns at once.
  ~ConnectionQueue() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mutex_);
      // Counts only connections that no worker has taken yet. Those being served have left the
      // line.
      if (jobs_.size() < most_waiting_) {
        jobs_.push_back(std::move(fn));
      } else {
        // This line has no limit of its own. It stays short only as long as its one thread has
        // little to do for each connection, which is why Refuse tests for that thread before
        // anything else.
        refused_.push_back(std::move(fn));
      }
    }
    // Workers and refuser sleep on the same condition but wait for different lines. Waking just
    // one could wake the wrong thread, which would go back to sleep and leave the connection
    // waiting.
    wake_.notify_all();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      // A thread can be joined only once, so a repeated call must not reach the joins below.
      if (stopping_) return;
      stopping_ = true;
    }
    wake_.notify_all();
    // Joined without holding the mutex, since each thread needs it to empty its line and to see
    // that it should stop.
    for (std::thread& worker : workers_) worker.join();
    refuser_.join();
  }

  // Whether the calling thread answers only 503.
  bool Refusing() const { return std::this_thread::get_id() == refuser_.get_id(); }

 private:
  // The loop of every thread, over the line it was given. The mutex is held to take a job but not
  // to run it, or one slow connection would stop all the others.
  void Work(std::deque<std::function<void()>>& line) {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        // Stopping alone does not end the loop: while the line still has jobs the thread goes on
        // taking them.
        wake_.wait(lock, [&] { return stopping_ || !line.empty(); });
        if (line.empty()) return;  // stopping, and every connection taken has been served
        job = std::move(line.front());
        line.pop_front();
      }
      job();
    }
  }

  const std::size_t most_waiting_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_, refused_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::thread refuser_;
};

// Turns at drawing a chart: a few at once, a bounded number waiting.
class ChartTurns {
 public:
  // With at_once 4 and most_waiting 8, four charts are drawn, eight requests wait, and the
  // thirteenth is turned away at once.
  ChartTurns(int at_once, int most_waiting) : free_(at_once), most_waiting_(most_waiting) {}
  enum class Turn { kGiven, kTooMany, kTimedOut };
  // Only kGiven takes a turn, and each one must be matched by exactly one Give. The other two
  // results take nothing and must not be followed by Give.
  Turn Take() {
    std::unique_lock lock(mutex_);
    // Both conditions are needed: with a turn free nobody has to wait, so the length of the queue
    // does not matter then. With most_waiting 0 a request is turned away whenever no turn is free.
    if (free_ == 0 && waiting_ >= most_waiting_) return Turn::kTooMany;
    ++waiting_;
    // Returns at once if a turn is free. Otherwise the mutex is released while waiting, and the
    // condition is tested again on every wake-up, because another request may have taken the turn
    // first.
    const bool given = freed_.wait_for(lock, std::chrono::seconds(30), [&] { return free_ > 0; });
    --waiting_;
    if (!given) return Turn::kTimedOut;
    --free_;
    return Turn::kGiven;
  }
  void Give() {
    {
      std::lock_guard lock(mutex_);
      ++free_;
    }
    // One is enough here: all waiters want the same thing and only one turn has become free.
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  int free_;
  int waiting_ = 0;
  const int most_waiting_;
};

// The base64 SHA-256 of a block, as a Content-Security-Policy source names it.
std::string HashSource(std::string_view block) {
  // Room for the longest digest the library has. SHA-256 fills 32 bytes of it, and size tells how
  // many to encode.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(block.data(), block.size(), digest, &size, EVP_sha256(), nullptr);
  // Base64 writes 4 characters for every 3 bytes begun, and EVP_EncodeBlock adds a closing zero
  // byte, hence the 1. The returned length leaves that byte out; for 32 bytes it is 44.
  unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(text, digest, static_cast<int>(size));
  return "'sha256-" + std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length)) +
         "'";
}

// The hashes of every block that opens exactly so (a <script> with no type is a script to
// run; the JSON data block is not).
std::string BlockHashes(std::string_view page, std::string_view open, std::string_view close) {
  std::string sources;
  // The hash must cover exactly the bytes between the tags, line breaks included, because the
  // browser hashes the same stretch. One changed byte and the block is not run or applied.
  for (std::size_t at = page.find(open); at != std::string_view::npos; at = page.find(open, at)) {
    at += open.size();
    const std::size_t end = page.find(close, at);
    // A block that is never closed gets no hash.
    if (end == std::string_view::npos) break;
    sources += " " + HashSource(page.substr(at, end - at));
    at = end;
  }
  return sources;
}

// Nothing runs but our scripts, nothing is fetched from elsewhere, no page frames ours.
std::string Policy(std::string_view page = {}) {
  // Without a page this allows only what is loaded from the server itself. With one, each inline
  // block is added by its hash, so the page must be passed in its final form.
  return "default-src 'none'; script-src 'self'" + BlockHashes(page, "<script>", "</script>") +
         "; style-src 'self'" + BlockHashes(page, "<style>", "</style>") +
         "; img-src 'self' data:; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
}

std::string MediaType(const std::string& format, const render::ChartArgs& args) {
  // cp437 output is in another character set, so the header has to name it or a browser would show
  // wrong letters.
  if (format == "txt")
    return args.cp437 ? "text/plain; charset=ibm437" : "text/plain; charset=utf-8";
  if (format == "svg") return "image/svg+xml";
  if (format == "pdf") return "application/pdf";
  if (format == "png") return "image/png";
  if (format == "html") return "text/html; charset=utf-8";
  if (format == "csv") return "text/csv; charset=utf-8";
  return "application/json";
}

// Copies the library's parameters into the list that ChartFromQuery and the link builders work on.
// Repeated names are kept, so that ChartFromQuery can refuse them.
QueryParameters QueryOf(const httplib::Request& req) {
  QueryParameters query(req.params.begin(), req.params.end());
  return query;
}

class Server {
 public:
  // The options are held by reference and must outlive the server. hardware_concurrency may answer
  // 0 when it does not know, and then one chart is drawn at a time.
  explicit Server(const ServeOptions& options)
      : options_(options),
        charts_at_once_(options.mostCharts > 0
                            ? options.mostCharts
                            : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))),
        turns_(charts_at_once_, options.mostWaiting) {
    defaults_.dir = options.dir;
    defaults_.options = options.chartOptions;
    defaults_.mostRows = options.mostRows;
    // The search and the details are pages: they keep the living as a web page of the chart
    // does, unless the server was told otherwise.
    render::ChartArgs probe;
    // An output and a PERSON complete the command line, so that the parser accepts it and the
    // chart options can be read from the result.
    std::vector<std::string> words = {"-o", "-", "1"};
    words.insert(words.end(), options.chartOptions.begin(), options.chartOptions.end());
    std::vector<std::string_view> views(words.begin(), words.end());
    (void)render::ParseChartArgs(views, probe);
    living_ = probe.livingGiven ? probe.session.living : render::LivingDefault("html");
  }

  int Run();

 private:
  void Routes();
  bool Refuse(const httplib::Request& req, httplib::Response& res);
  void Answer(httplib::Response& res, int status, const std::string& message, bool json);
  void Chart(const httplib::Request& req, httplib::Response& res, bool json);
  void Search(const httplib::Request& req, httplib::Response& res, bool json);
  void Person(const httplib::Request& req, httplib::Response& res, bool json);

  const ServeOptions& options_;
  ChartDefaults defaults_;
  // Must stay declared before turns_: members are initialised in this order, and turns_ is built
  // from this value.
  const int charts_at_once_;
  ChartTurns turns_;
  chart::LivingMode living_ = chart::LivingMode::kNames;
  httplib::Server http_;
  // Set when listening begins and the library asks for its queue. Refuse uses it to learn which
  // kind of thread it is running on.
  ConnectionQueue* queue_ = nullptr;  // owned by http_
  std::mutex picture_mutex_;          // one PDF or PNG surface at a time
};

// A JSON answer with every "<" escaped: no text of it can ever be read as markup.
void SetJson(httplib::Response& res, const std::string& json) {
  std::string safe;
  safe.reserve(json.size());
  for (const char c : json) {
    if (c == '<') {
      safe += "\\u003c";
    } else {
      safe += c;
    }
  }
  res.set_content(std::move(safe), "application/json");
}

// The one way errors are answered in both forms: json selects the shape of the body, while status
// and message stay the same.
void Server::Answer(httplib::Response& res, int status, const std::string& message, bool json) {
  res.status = status;
  if (json) {
    SetJson(res, ErrorJson(status, message));
  } else {
    res.set_content(ErrorPage(status, message), "text/html; charset=utf-8");
  }
}

// Whatever the route: refused before it is looked at. True when answered.
bool Server::Refuse(const httplib::Request& req, httplib::Response& res) {
  // Decided by the path alone, before routing, so that a refusal under /api/ is JSON as well.
  const bool json = req.path.rfind("/api/", 0) == 0;
  // First of all the checks, to keep the refusing thread quick. Every request on such a connection
  // gets this answer, whatever it asks for.
  if (queue_ != nullptr && queue_->Refusing()) {
    res.set_header("Retry-After", "2");
    // Tells the client not to keep the connection for another request, which would get the same
    // answer.
    res.set_header("Connection", "close");
    Answer(res, 503, "the server is busy: too many connections at once", json);
    return true;
  }
  if (req.method != "GET" && req.method != "HEAD") {
    res.set_header("Allow", "GET, HEAD");
    Answer(res, 405, "only GET and HEAD are answered", json);
    return true;
  }
  std::size_t header_bytes = 0;
  // Each header counts its name, its value and 4 more, so many short headers add up as well as one
  // long one. Exactly 16384 still passes.
  for (const auto& [name, value] : req.headers) header_bytes += name.size() + value.size() + 4;
  if (header_bytes > kMostHeaderBytes) {
    Answer(res, 431, "the request's headers are too large", json);
    return true;
  }
  // The Host a browser sends must name this server, so that a page of another site whose
  // name has been pointed at this address (DNS rebinding) cannot read the family.
  std::string host = req.get_header_value("Host");
  // "[::1]:8437" becomes "::1". An opening bracket without a closing one gives an empty name,
  // which is refused below. For other names the part from the last colon is cut, so
  // "localhost:8437" becomes "localhost" and the port plays no part.
  if (!host.empty() && host.front() == '[') {
    host = host.substr(1, host.find(']') == std::string::npos ? 0 : host.find(']') - 1);
  } else if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
    host = host.substr(0, colon);
  }
  // Host names do not depend on letter case. ParseServeArgs stores the allowed names in small
  // letters, so the comparison below can be exact.
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto& allowed = options_.allowHosts;
  // A request without a Host is refused too.
  if (host.empty() || !(host == options_.listen || host == "localhost" ||
                        std::find(allowed.begin(), allowed.end(), host) != allowed.end())) {
    Answer(res, 403, "this server answers only requests for its own address (--allow-host)", json);
    return true;
  }
  // Two dots are refused anywhere in the path, even inside a name; no route here has them.
  if (!IsUtf8(req.path) || req.path.find("..") != std::string::npos ||
      req.path.find('\\') != std::string::npos || req.path.find('\0') != std::string::npos) {
    Answer(res, 400, "the path is not one this server has", json);
    return true;
  }
  // Checked here once for all routes, so what comes later can take names and values to be UTF-8.
  for (const auto& [name, value] : req.params) {
    if (!IsUtf8(name) || !IsUtf8(value) || value.find('\0') != std::string::npos) {
      Answer(res, 400, "a parameter is not UTF-8 text", json);
      return true;
    }
  }
  if (!req.body.empty() || req.has_header("Content-Length") ||
      req.has_header("Transfer-Encoding")) {
    // Some clients send "Content-Length: 0" with a GET; that announces no body and is let through.
    // A Transfer-Encoding without a length gives an empty string here and is refused.
    if (req.get_header_value("Content-Length") != "0") {
      Answer(res, 413, "a request here has no body", json);
      return true;
    }
  }
  return false;
}

void Server::Chart(const httplib::Request& req, httplib::Response& res, bool json) {
  const QueryParameters query = QueryOf(req);
  // This route adds the format itself below. A second one would be answered as "given twice",
  // which would puzzle a caller who gave it once.
  if (json && req.has_param("format")) return Answer(res, 400, "format is json here", true);
  // A copy, because FramedChart needs the query as the browser sent it.
  QueryParameters asked = query;
  if (json) asked.emplace_back("format", "json");
  render::ChartArgs args;
  // Done before a turn is taken, so a request with a mistake in it never waits for, or holds up, a
  // drawing.
  if (const std::string error = ChartFromQuery(asked, defaults_, args); !error.empty()) {
    return Answer(res, 400, error, json);
  }
  switch (turns_.Take()) {
    case ChartTurns::Turn::kTooMany:
      res.set_header("Retry-After", "1");
      return Answer(res, 429, "too many charts asked for at once", json);
    case ChartTurns::Turn::kTimedOut:
      res.set_header("Retry-After", "5");
      return Answer(res, 503, "no chart could be drawn in time", json);
    case ChartTurns::Turn::kGiven:
      break;
  }
  // Gives the turn back on every way out from here on, exceptions included. It stands after the
  // switch because the other two results have no turn to return.
  struct GiveBack {
    ChartTurns& turns;
    ~GiveBack() { turns.Give(); }
  } give_back{turns_};
  const std::string format = render::OutputFormat(args);
  std::string bytes;
  try {
    const render::DrawnChart drawn = render::DrawBatchChart(args.session);
    std::vector<render::ChartWarning> warnings = render::CheckChart(drawn);
    if (!args.check) {
      // Unless the request asked for the check, only warnings about impossible things stay on the
      // chart.
      std::erase_if(warnings, [](const render::ChartWarning& w) { return !w.impossible; });
    }
    if (format == "pdf" || format == "png") {
      // Taken while already holding a turn: several PDF requests can each hold one and still be
      // rendered one after another. Only the rendering is locked; reading and drawing the chart
      // above run side by side.
      std::lock_guard lock(picture_mutex_);
      bytes = render::RenderChart(drawn, args, format, warnings);
    } else {
      bytes = render::RenderChart(drawn, args, format, warnings);
    }
  } catch (const render::ChartFailure& failure) {
    const std::string message = failure.what();
    // The failure has no status of its own for a missing person, so it is known by how the text
    // begins. Changing those messages where they are thrown would turn the 404 into a 500.
    const bool nobody =
        message.rfind("there is no person", 0) == 0 || message.rfind("nobody found", 0) == 0;
    // Status 2 is tested first, so it gives 400 whatever the text says.
    return Answer(res, failure.status == 2 ? 400 : nobody ? 404 : 500, message, json);
  }
  // Only the page for a browser gets the bar; /api/chart gives the bare chart. A page with
  // format=html also comes this way and so is shown rather than sent as an attachment.
  if (format == "html" && !json) {
    bytes = FramedChart(bytes, query, args);
  } else if (!json && req.has_param("format")) {
    std::string person = req.get_param_value("person");
    // The name goes into a header between quotes, so anything but digits is replaced: 12 as PDF is
    // saved as chart-12.pdf, while /I7 gives chart-chart.pdf.
    if (person.find_first_not_of("0123456789") != std::string::npos) person = "chart";
    res.set_header("Content-Disposition",
                   "attachment; filename=\"chart-" + person + "." + format + "\"");
  }
  // The page's own script and style blocks, by their hashes; nothing else inline runs.
  res.set_header("Content-Security-Policy", Policy(bytes));
  // Covers both /api/chart and /chart with format=json, so both have "<" escaped.
  if (format == "json") return SetJson(res, bytes);
  // The bytes are moved away here, so the policy, which reads them, has to be built before this.
  res.set_content(std::move(bytes), MediaType(format, args));
}

void Server::Search(const httplib::Request& req, httplib::Response& res, bool json) {
  for (const auto& [name, value] : req.params) {
    // The name is cut to 40 bytes so that the answer does not repeat a long one in full.
    if (name != "q") return Answer(res, 400, "unknown parameter " + name.substr(0, 40), json);
  }
  const std::string asked = req.get_param_value("q");
  std::vector<render::PersonLine> found;
  std::string nobody;
  // Nothing asked is no error: the page shows the empty form and the JSON an empty list.
  if (!asked.empty()) {
    // Counted in bytes, not letters, so accented text reaches the limit sooner.
    if (asked.size() > 200) return Answer(res, 400, "the search is too long", json);
    // Typed as for the chart: in the database's letters, as the import wrote them.
    render::ChartArgs args;
    const std::string_view words[] = {"-o", "-", asked};
    if (const std::string error = render::ParseChartArgs(words, args); !error.empty()) {
      return Answer(res, 400, error, json);
    }
    try {
      // living_ applies here as it does to the details, so a search does not show more of a living
      // person than their page.
      found = render::FindPeople(options_.dir, args.session.person, kMostMatches, living_, &nobody);
    } catch (const render::ChartFailure& failure) {
      return Answer(res, 500, failure.what(), json);
    }
  }
  if (json) {
    SetJson(res, SearchJson(found, nobody));
  } else {
    res.set_content(SearchPage(asked, found, nobody), "text/html; charset=utf-8");
  }
}

void Server::Person(const httplib::Request& req, httplib::Response& res, bool json) {
  for (const auto& [name, value] : req.params) {
    if (name != "code") return Answer(res, 400, "unknown parameter " + name.substr(0, 40), json);
  }
  int code = 0;
  // A missing code arrives as an empty text and fails here as well. The upper limit is the largest
  // number ReadCount can take, so whether such a person exists is left to the lookup.
  if (!ReadCount(req.get_param_value("code"), 1, 999999999, code)) {
    return Answer(res, 400, "code is a person's code, a whole number from 1", json);
  }
  try {
    const render::PersonFacts facts = render::ReadPersonFacts(options_.dir, code, living_);
    if (json) {
      SetJson(res, PersonJson(facts));
    } else {
      res.set_content(PersonPage(facts), "text/html; charset=utf-8");
    }
  } catch (const render::ChartFailure& failure) {
    const std::string message = failure.what();
    // As in Chart, a missing person is told from other failures by the beginning of the message.
    Answer(res, message.rfind("there is no person", 0) == 0 ? 404 : 500, message, json);
  }
}

void Server::Routes() {
  // Runs before the library looks for a route. Handled means that Refuse has already filled the
  // response, so no route function sees the request.
  http_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    return Refuse(req, res) ? httplib::Server::HandlerResponse::Handled
                            : httplib::Server::HandlerResponse::Unhandled;
  });
  http_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    // Chart has set a policy with the hashes of its page; replacing it would stop the page's own
    // script and styles. All other answers get the plain policy here.
    if (!res.has_header("Content-Security-Policy")) {
      res.set_header("Content-Security-Policy", Policy());
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
  });
  // The library calls this for answers with an error status, those filled by Answer included, so
  // an answer that already has a body must be left as it is.
  http_.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
    // The library's own refusals (a URI too long, a bad request line) and unknown paths.
    if (!res.body.empty()) return;
    const bool json = req.path.rfind("/api/", 0) == 0;
    const std::string message = res.status == 404   ? "there is no such page here"
                                : res.status == 414 ? "the address is too long"
                                : res.status == 413 ? "the request is too large"
                                                    : "the request is not one this server takes";
    Answer(res, res.status, message, json);
    res.set_header("Content-Security-Policy", Policy());
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
  });
  // For whatever the routes do not catch themselves, which is anything but a ChartFailure. The
  // text of the exception is not passed on to the browser.
  http_.set_exception_handler(
      [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        Answer(res, 500, "the server failed on this request", req.path.rfind("/api/", 0) == 0);
      });
  // The folder by its name only: where it lies on this machine is none of a visitor's business.
  std::filesystem::path where = std::filesystem::absolute(options_.dir).lexically_normal();
  // A path that ends in a slash has no last name: "/family/" is cut to "/family", which then gives
  // "family". The default "." ends in a slash too once it is made absolute and normalised.
  if (!where.has_filename()) where = where.parent_path();
  const std::string folder = where.filename().string();
  // The folder name is captured by value because the handler is called long after this function
  // has returned. The library also answers HEAD through the handlers registered for GET.
  http_.Get("/", [folder](const httplib::Request& req, httplib::Response& res) {
    if (!req.params.empty()) {
      res.status = 400;
      res.set_content(ErrorPage(400, "the start page takes no parameters"),
                      "text/html; charset=utf-8");
      return;
    }
    res.set_content(StartPage(folder), "text/html; charset=utf-8");
  });
  // Each function serves a page and an /api/ route; the last argument says which form to answer
  // in.
  http_.Get("/search", [this](const auto& req, auto& res) { Search(req, res, false); });
  http_.Get("/person", [this](const auto& req, auto& res) { Person(req, res, false); });
  http_.Get("/chart", [this](const auto& req, auto& res) { Chart(req, res, false); });
  http_.Get("/api/search", [this](const auto& req, auto& res) { Search(req, res, true); });
  http_.Get("/api/person", [this](const auto& req, auto& res) { Person(req, res, true); });
  http_.Get("/api/chart", [this](const auto& req, auto& res) { Chart(req, res, true); });
  // Browsers ask for an icon on every site: none, rather than an error in their console.
  http_.Get("/favicon.ico",
            [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  http_.Get("/static/serve.css", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(StyleSheet()), "text/css; charset=utf-8");
  });
  http_.Get("/static/serve.js", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(PageScript()), "text/javascript; charset=utf-8");
  });
}

// The order matters: signals are held back first, limits and handlers are set before the port is
// bound, and the address is printed only once the port is known. Then this thread accepts
// connections until the stopper ends it. Returns the exit code, 0 only after a regular stop.
int Server::Run() {
  // The termination signals are taken by a thread of their own, which stops the server: the
  // requests being answered are answered whole. Held back before any thread starts, so that
  // every thread inherits the mask.
  const platform::TerminationSignalsHeld held;
  // Every open connection takes a descriptor, and --max-connections can ask for more than a
  // process is given at first.
  platform::RaiseDescriptorLimit();
  // A heap for each chart drawn at once and one for the pages: not one for each worker.
  platform::BoundHeaps(charts_at_once_ + 1);

  // The limit counts connections being served and waiting together: 256 leaves 224 to wait. The
  // smallest value ParseServeArgs accepts, 40, leaves 8.
  const int waiting = std::max(1, options_.mostConnections - kWorkers);
  // Called by the library when it starts to listen. It takes ownership of the queue; the pointer
  // kept here is only for asking.
  http_.new_task_queue = [this, waiting] {
    queue_ = new ConnectionQueue(static_cast<std::size_t>(waiting));
    return queue_;
  };
  // Limits how long a client may be silent while a worker reads from it, since the worker can
  // serve nobody else meanwhile.
  http_.set_read_timeout(options_.requestSeconds, 0);
  http_.set_write_timeout(30, 0);
  http_.set_keep_alive_max_count(1000);
  // A kept connection holds its worker even when nothing is asked on it, so it is closed after 5
  // idle seconds.
  http_.set_keep_alive_timeout(5);
  http_.set_payload_max_length(0);
  Routes();

  // The library listens with a backlog of a handful: a burst of connections would wait on the
  // client's retries of the handshake. The socket is listened on again with room for them.
  int listening = -1;
  // This replaces the library's own socket settings, so address reuse has to be asked for again,
  // or a restart soon after a stop could find the port still taken. It is also where the socket
  // itself can be seen. The reference to the local variable is fine because the call happens
  // during the bind below.
  http_.set_socket_options([&listening](socket_t sock) {
    listening = sock;
    platform::ReuseAddress(sock);
  });
  int port = options_.port;
  if (port == 0) {
    port = http_.bind_to_any_port(options_.listen);
    // The library reports failure as a negative number. Both branches turn failure into 0, which
    // no bound port can be, so one test below covers them.
    if (port < 0) port = 0;
  } else if (!http_.bind_to_port(options_.listen, port)) {
    port = 0;
  }
  if (port == 0) {
    std::fprintf(stderr, "zt-chart: cannot listen on %s port %d\n", options_.listen.c_str(),
                 options_.port);
    return 1;
  }
  if (listening >= 0) platform::ListenWithBacklog(listening, kBacklog);
  // An IPv6 address holds colons itself, so a URL needs brackets around it to set the port apart.
  const bool v6 = options_.listen.find(':') != std::string::npos;
  std::printf("zt-chart: serving %s at http://%s%s%s:%d/ (Ctrl+C ends)\n", options_.dir.c_str(),
              v6 ? "[" : "", options_.listen.c_str(), v6 ? "]" : "", port);
  // Output to a pipe or file is buffered, and the program does not end for a long time: without
  // this a caller waiting for the address would not see it.
  std::fflush(stdout);

  std::atomic<bool> signalled{false};
  // Waits apart from this thread, which is busy accepting connections. The local flag may be used
  // by reference because the thread is joined before the function ends.
  std::thread stopper([this, &signalled] {
    platform::AwaitTerminationSignal();
    signalled = true;  // before the stop, which is what ends the listening
    http_.stop();
  });
  const bool served = http_.listen_after_bind();
  // Ended without a signal (the listening socket failed): the stopper is woken by one of ours.
  if (!signalled) platform::SendTerminationToThisProcess();
  // Needed on both ways out: destroying a thread that has not been joined ends the whole program.
  stopper.join();
  return served ? 0 : 1;
}

}  // namespace

// Reads the words in one pass and then checks the chart options together. Returns an error text,
// or empty when all is well. On an error out may already be partly filled, so it must not be used
// then.
std::string ParseServeArgs(std::span<const std::string_view> args, ServeOptions& out) {
  bool living = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view value;
    bool has_value = false;
    // Splits "--scale=1" at the first "=", so a value may contain further ones. Words without the
    // two dashes are left whole.
    if (const std::size_t eq = arg.find('=');
        eq != std::string_view::npos && arg.rfind("--", 0) == 0) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    // Gets the value from behind the "=" or else from the next word, and then moves i past it so
    // that the loop does not read the value as an option. False when there is no next word.
    const auto next = [&](std::string_view& v) {
      if (has_value) {
        v = value;
        return true;
      }
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--serve") continue;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--dir") {
      if (!next(v)) return "--dir needs a value (DIR)";
      out.dir = std::string(v);
    } else if (arg == "--port") {
      // 0 is allowed here and makes Run take any free port.
      if (!next(v) || !ReadCount(v, 0, 65535, out.port)) return "--port is from 0 to 65535";
    } else if (arg == "--listen") {
      if (!next(v) || v.empty()) return "--listen needs an address";
      out.listen = std::string(v);
    } else if (arg == "--allow-host") {
      if (!next(v) || v.empty()) return "--allow-host needs a host name";
      std::string host(v);
      // Refuse puts the Host of each request into small letters before comparing, so a name kept
      // as typed might never match.
      std::transform(host.begin(), host.end(), host.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      out.allowHosts.push_back(host);
    } else if (arg == "--max-rows") {
      if (!next(v) || !ReadCount(v, 3, 10000, out.mostRows)) return "--max-rows is from 3 to 10000";
    } else if (arg == "--request-timeout") {
      if (!next(v) || !ReadCount(v, 1, 600, out.requestSeconds)) {
        return "--request-timeout is from 1 to 600 seconds";
      }
    } else if (arg == "--max-connections") {
      if (!next(v) || !ReadCount(v, 40, 100000, out.mostConnections)) {
        return "--max-connections is from 40 to 100000";
      }
    } else {
      // Any other option is a chart option that holds for every chart (--living names).
      if (arg.rfind("--", 0) != 0) return "a server is given no PERSON: the browser asks for one";
      std::string word(arg);
      // Remembered so that a choice about the living made on the command line is not overruled for
      // an open address further down.
      living = living || arg == "--living";
      const auto table = render::ChartOptionTable();
      const auto spec = std::find_if(table.begin(), table.end(),
                                     [&](const render::OptionSpec& s) { return s.name == arg; });
      if (spec == table.end()) return "unknown option " + word;
      if (!spec->argument.empty()) {
        if (!next(v)) return word + " needs a value (" + std::string(spec->argument) + ")";
        // "--scale 2" and "--scale=2" are both kept as the single word "--scale=2", so each entry
        // is complete in itself and can be appended to any chart's words.
        word += "=" + std::string(v);
      }
      out.chartOptions.push_back(word);
    }
  }
  // With help asked for, nothing will be served, so the checks and warnings below are skipped. A
  // wrong option has still been reported above.
  if (out.help) return {};
  // The chart options are checked once, as a chart would take them.
  render::ChartArgs probe;
  // The output and the PERSON that a chart command needs, so that an error can only come from the
  // server's own options.
  std::vector<std::string> words = {"-o", "-", "1"};
  words.insert(words.end(), out.chartOptions.begin(), out.chartOptions.end());
  std::vector<std::string_view> views(words.begin(), words.end());
  if (std::string error = render::ParseChartArgs(views, probe); !error.empty()) return error;
  // Because the server's options are put after those of each request, a format given here would
  // override the one asked for, and the format links would no longer do what they say.
  if (!probe.session.eventsFile.empty() || probe.print || !probe.format.empty()) {
    return "--events, --print and --format are asked for by each request, not the server";
  }
  if (!IsLoopback(out.listen)) {
    std::fprintf(stderr,
                 "zt-chart: warning: listening on %s: anyone who can reach it can read the "
                 "family\n",
                 out.listen.c_str());
    // Reached only from other machines' point of view: when the address is not a loopback one, the
    // living are reduced to names unless the command line says otherwise. It is added after the
    // check above and is read when Server is built.
    if (!living && ChartHasOption("--living")) out.chartOptions.push_back("--living=names");
    // Every address of the machine: no Host names it but those allowed.
    if ((out.listen == "0.0.0.0" || out.listen == "::") && out.allowHosts.empty()) {
      std::fprintf(stderr,
                   "zt-chart: a browser must reach it by a name given with --allow-host (the "
                   "machine's name or address); any other is refused\n");
    }
  }
  return {};
}

std::string ServeUsage() {
  return "Usage: zt-chart --serve [--dir DIR] [--port N] [--listen ADDR] [--allow-host NAME]\n"
         "                [--max-rows N] [--max-connections N] [--request-timeout N]\n"
         "                [chart options]\n"
         "Serves the charts of the working folder DIR to a web browser until Ctrl+C or\n"
         "SIGTERM: a person search, each person's details and family, and the chart of any\n"
         "person with zt-chart's options in the URL, in every format zt-chart writes.\n"
         "  --port N            the port (default 8437; 0: any free one)\n"
         "  --listen ADDR       the address (default 127.0.0.1); any other address warns\n"
         "                      that anyone who can reach it can read the family\n"
         "  --allow-host NAME   a Host name the browser may use besides the address and\n"
         "                      localhost (may be given again)\n"
         "  --max-rows N        the most rows one chart may have (default 1000)\n"
         "  --max-connections N connections at once; more are answered 503 (default 256)\n"
         "  --request-timeout N seconds a client may be silent while sending a request\n"
         "                      (default 10)\n"
         "Chart options given here (--scale 1, --living names) hold for every chart.\n";
}

// Returns the exit code of the program: the status of the failure when the folder cannot be used,
// otherwise what Run gives.
int RunServer(const ServeOptions& options) {
  // A folder that is not a working folder is said at once, not at the first request.
  try {
    (void)render::FindPeople(options.dir, "", 0, chart::LivingMode::kFull);
  } catch (const render::ChartFailure& failure) {
    std::fprintf(stderr, "zt-chart: %s\n", failure.what());
    return failure.status;
  }
  // Keeps a reference to the options, which belong to the caller and stay valid because this
  // function does not return before the server has ended.
  Server server(options);
  return server.Run();
}

}  // namespace zt::serve
