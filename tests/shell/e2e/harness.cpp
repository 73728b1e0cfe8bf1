/*
 * Supports end-to-end tests that run the application as real processes. Child forks a program into
 * its own process group and kills that whole group when dropped. Helpers that read /proc find
 * processes, their descendants and listening sockets, and XTest helpers inject clicks, keys and
 * drags and read windows and pixels on the X display. Sandbox points HOME, the XDG folders and
 * TMPDIR at a fresh tree and starts a private session bus, so it must exist before anything reads
 * those variables. WebDriver starts a driver on a loopback port and talks HTTP/1.0 with JSON
 * bodies; start opens the session the later calls use.
 */
#include "harness.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace fs = std::filesystem;

// Both paths are fixed at build time by macros.
std::string release_binary() { return PLOTCH_RELEASE_BINARY; }
std::string automation_binary() { return PLOTCH_AUTOMATION_BINARY; }

Child::Child(const std::vector<std::string>& argv, const std::string& cwd, const std::string& output) {
  pid_ = fork();
  if (pid_ == 0) {
    // The child becomes leader of a new group whose id equals its pid, so kill(-pid) reaches it
    // and whatever it starts that stays in the group.
    setpgid(0, 0);
    // 127 is the exit code a shell uses for a command it cannot run, and it is used here for a bad
    // working folder as well.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    // Output is appended and shared by stdout and stderr; with no file given it goes to /dev/null.
    const std::string out = output.empty() ? "/dev/null" : output;
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    std::vector<char*> args;
    // execvp takes non-const pointers but does not change the strings, which stay alive until the
    // exec replaces the process.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // A program name without a slash is looked up on PATH.
    execvp(args[0], args.data());
    _exit(127);
  }
}

// The moved-from object holds -1, so its destructor kills nothing.
Child::Child(Child&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // Running the destructor first kills and reaps any child this object already owns before it
    // takes over the other's.
    this->~Child();
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0) {
    // The whole group is killed, then the leader is reaped so it leaves no zombie.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Polls with WNOHANG every 20 ms until the deadline; wait(0) checks exactly once. A reaped child
// sets pid_ to -1, so later waits return the Exit as default-constructed and the destructor does
// nothing.
Exit Child::wait(double seconds) {
  Exit result;
  if (pid_ <= 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    const int r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      result.exited = true;
      result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return result;
    }
    if (std::chrono::steady_clock::now() > deadline) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void Child::signal(int sig) const {
  // Reaches the leader only, unlike signal_group, which reaches every process in its group.
  if (pid_ > 0) kill(pid_, sig);
}

void Child::signal_group(int sig) const {
  if (pid_ > 0) kill(-pid_, sig);
}

std::vector<int> pids_of(const std::string& exe) {
  std::vector<int> pids;
  // Only the numeric entries of /proc are processes; an exe link that cannot be read is skipped
  // through the error code.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && target == fs::path(exe)) pids.push_back(std::stoi(name));
  }
  return pids;
}

namespace {

// Every process below `pid`, with its executable.
std::map<int, std::string> processes_below(int pid) {
  std::map<int, std::pair<int, std::string>> all;  // pid: parent, executable
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_file(entry.path() / "stat");
    // The command name sits in parentheses and may itself hold spaces or ')', so parsing starts
    // after the last ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // The 2 skips ") ", leaving the state letter and then the parent pid.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    if (state == "Z") continue;  // ended, not yet reaped
    std::error_code ec;
    // An unreadable exe link leaves an empty path, so such a process is still counted with no
    // executable.
    all[std::stoi(name)] = {parent, fs::read_symlink(entry.path() / "exe", ec).string()};
  }
  std::set<int> below = {pid};
  // Passes repeat until one adds nothing, so deeper levels are found whatever the pid order: for
  // pid → a → b with b numbered below a, b is added only on the second pass and a third pass ends
  // the loop.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [p, info] : all) {
      if (below.contains(info.first) && below.insert(p).second) grew = true;
    }
  }
  std::map<int, std::string> out;
  for (const int p : below) {
    // The starting process itself, and any pid not seen in /proc, are left out.
    if (p != pid && all.contains(p)) out[p] = all[p].second;
  }
  return out;
}

}  // namespace

std::vector<std::string> descendants_of(int pid) {
  std::vector<std::string> out;
  for (const auto& [p, exe] : processes_below(pid)) out.push_back(exe);
  return out;
}

std::vector<int> descendant_pids_of(int pid, const std::string& exe_suffix) {
  std::vector<int> out;
  for (const auto& [p, exe] : processes_below(pid)) {
    // The match is on the end of the path, so a bare program name matches wherever the program
    // lives.
    if (exe.ends_with(exe_suffix)) out.push_back(p);
  }
  return out;
}

bool listens_on(int pid, int port) {
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream lines(read_file(table));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const std::size_t colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos) continue;  // 0A: listening
      // The local field is hex ADDRESS:PORT, so "0100007F:1F90" gives port 0x1F90 = 8080; the
      // socket is recorded in the form its fd links take, "socket:[inode]".
      if (std::stoi(local.substr(colon + 1), nullptr, 16) == port) inodes.insert("socket:[" + inode + "]");
    }
  }
  if (inodes.empty()) return false;
  std::error_code ec;
  // A process that has gone or cannot be read yields no entries, and the answer is false.
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (inodes.contains(fs::read_symlink(fd.path(), link_ec).string())) return true;
  }
  return false;
}

bool click_on_screen(int x, int y, unsigned button) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // Screen -1 means the current screen; the pointer moves first so the press and release land at
  // (x, y).
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  // XSync sends the queued fake events to the server before the connection closes.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

bool press_key_on_screen(const char* key_name) { return press_keys_on_screen({key_name}); }

bool press_keys_on_screen(const std::vector<const char*>& key_names) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  std::vector<KeyCode> codes;
  // A name X does not know gives keycode 0, and then no event is sent at all.
  for (const char* name : key_names) codes.push_back(XKeysymToKeycode(display, XStringToKeysym(name)));
  const bool known = std::find(codes.begin(), codes.end(), 0) == codes.end();
  if (known) {
    for (const KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    // Keys are released in reverse order, so a list such as a modifier followed by a letter is
    // pressed as a chord.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(display, *it, False, CurrentTime);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return known;
}

bool drag_on_screen(int x0, int y0, int x1, int y1) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  // The path is split into 8 integer steps: from (0, 0) to (80, 40) the pointer visits (10, 5),
  // (20, 10) and so on up to (80, 40).
  constexpr int kSteps = 8;
  XTestFakeMotionEvent(display, -1, x0, y0, CurrentTime);
  XSync(display, False);
  // The pauses give the application time to handle each motion before the next event arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  for (int i = 1; i <= kSteps; ++i) {
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    XTestFakeMotionEvent(display, -1, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps, CurrentTime);
  }
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

ScreenRect screen_rect() {
  ScreenRect out;
  // Without a display the size is left as default-constructed.
  if (Display* display = XOpenDisplay(nullptr)) {
    out.width = DisplayWidth(display, DefaultScreen(display));
    out.height = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
  }
  return out;
}

std::vector<unsigned long> screen_pixels(int x, int y, int width, int height) {
  std::vector<unsigned long> out;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return out;
  // Pixels come out row by row, width × height values in the screen's own pixel format; a failed
  // grab gives an empty vector.
  if (XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) out.push_back(XGetPixel(image, col, row));
    }
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return out;
}

namespace {

// Runs `each` on every mapped and viewable top-level window of the display.
bool for_each_viewable(const std::function<void(Display*, Window, const XWindowAttributes&)>& each) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  // Only direct children of the root window are visited, not windows nested inside them.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
        each(display, children[i], attributes);
      }
    }
    // The child list is allocated by Xlib and must be freed with XFree.
    if (children) XFree(children);
  }
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace

int viewable_windows() {
  int viewable = 0;
  // -1 tells "no display" apart from a display with no viewable windows.
  if (!for_each_viewable([&](Display*, Window, const XWindowAttributes&) { ++viewable; })) return -1;
  return viewable;
}

std::vector<ScreenRect> viewable_window_rects() {
  std::vector<ScreenRect> out;
  for_each_viewable([&](Display*, Window, const XWindowAttributes& a) { out.push_back({a.x, a.y, a.width, a.height}); });
  return out;
}

std::optional<ScreenRect> largest_window() {
  std::optional<ScreenRect> best;
  for (const ScreenRect& r : viewable_window_rects()) {
    // Only a strictly larger area replaces the best, so the first of equal-sized windows is kept.
    if (!best || r.width * r.height > best->width * best->height) best = r;
  }
  return best;
}

bool ask_windows_to_close() {
  int asked = 0;
  for_each_viewable([&](Display* display, Window window, const XWindowAttributes&) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The WM_DELETE_WINDOW protocol message asks a window to close, the same request a close
    // button makes.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    ++asked;
  });
  // True when at least one window was sent the request, whether or not it then closed.
  return asked > 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& text) {
  // Parent folders are created first, so a path into a new folder works.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

bool wait_until(double seconds, const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Polls every 50 ms; the final check after the deadline means a condition that came true at the
  // very end still counts, and a zero wait still checks once.
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return ready();
}

Sandbox::Sandbox() {
  // PLOTCH_E2E_TMP, when set, moves the tree out of /tmp.
  const char* base = std::getenv("PLOTCH_E2E_TMP");
  std::string tmpl = std::string(base ? base : "/tmp") + "/plotch-e2e-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  for (const char* d : {"home", "config", "cache", "data", "tmp"}) fs::create_directories(root_ + "/" + d);
  fs::create_directories(root_ + "/run");
  // The runtime folder is made private to the user, as XDG_RUNTIME_DIR requires.
  chmod((root_ + "/run").c_str(), 0700);
  setenv("HOME", (root_ + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
  setenv("TMPDIR", (root_ + "/tmp").c_str(), 1);

  const std::string address_file = root_ + "/bus-address";
  const std::string socket = root_ + "/run/bus";
  // The bus prints its address on stdout, which Child appends to address_file.
  bus_ = Child({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket, "--print-address=1"}, "",
               address_file);
  wait_until(10, [&] { return read_file(address_file).find("unix:") != std::string::npos; });
  std::string address = read_file(address_file);
  // Only the first line is kept as the address.
  address = address.substr(0, address.find('\n'));
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
}

Sandbox::~Sandbox() {
  // Setting PLOTCH_E2E_KEEP leaves the tree in place for inspection.
  if (!std::getenv("PLOTCH_E2E_KEEP")) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}

bool Sandbox::instance_running() const {
  const std::string out = root_ + "/name-owner";
  // Child appends to its output file, so an earlier answer is removed before asking again.
  fs::remove(out);
  Child query({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
               "--method", "org.freedesktop.DBus.NameHasOwner", "com.vantrel.quarnplotch"},
              "", out);
  query.wait(10);
  // NameHasOwner answers a boolean, shown as "true" when some process owns the name.
  return read_file(out).find("true") != std::string::npos;
}

namespace {

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname then reports.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

std::optional<std::string> http(int port, const std::string& method, const std::string& path, const std::string& body,
                                int timeout_s) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return std::nullopt;
  // The timeouts bound both the send and each recv, so a silent driver cannot hang the test.
  timeval tv{timeout_s, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return std::nullopt;
  }
  std::ostringstream req;
  // HTTP/1.0 makes the server close the connection after replying, so reading until recv returns 0
  // collects the whole reply.
  req << method << " " << path << " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      << "Content-Length: " << body.size() << "\r\n\r\n"
      << body;
  const std::string text = req.str();
  // MSG_NOSIGNAL turns a peer that already closed into an error return instead of SIGPIPE.
  if (send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
    close(fd);
    return std::nullopt;
  }
  std::string response;
  char buf[8192];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    response.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  const std::size_t split = response.find("\r\n\r\n");
  if (split == std::string::npos) return std::nullopt;
  // Only the body after the blank line is returned; the status line and headers are dropped.
  return response.substr(split + 4);
}

}  // namespace

// The driver takes its port by number only, so a port the system picked can be
// taken by another process before the driver binds it: the driver is used only
// once it is seen holding the port itself, and is restarted on another port
// otherwise.
WebDriver::WebDriver() {
  const char* tmp = std::getenv("TMPDIR");
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = free_port();
    driver_ = Child({"WebKitWebDriver", "--port=" + std::to_string(port_)}, "",
                    std::string(tmp ? tmp : "/tmp") + "/webdriver.log");
    const int pid = driver_.pid();
    // Waiting stops early if the driver exits, but it is used only once it is seen listening on
    // the port itself.
    if (wait_until(10, [&] { return listens_on(pid, port_) || driver_.wait(0).exited; }) && listens_on(pid, port_)) {
      // The port can be held before the HTTP side answers, so /status is polled too.
      wait_until(10, [&] { return http(port_, "GET", "/status", "", 2).has_value(); });
      return;
    }
    // Assigning an empty Child kills the failed driver's group before the next attempt.
    driver_ = Child();
  }
}

WebDriver::~WebDriver() { stop(); }

std::optional<json> WebDriver::request(const std::string& method, const std::string& path, const json& body,
                                       int timeout_s) {
  const auto started = std::chrono::steady_clock::now();
  // A null body is sent as an empty request body.
  const auto text = http(port_, method, path, body.is_null() ? "" : body.dump(), timeout_s);
  if (std::getenv("PLOTCH_E2E_VERBOSE")) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::fprintf(stderr, "webdriver %s %s: %lld ms\n", method.c_str(), path.c_str(), static_cast<long long>(ms.count()));
  }
  if (!text) return std::nullopt;
  // Parsing without exceptions gives a discarded value for malformed JSON, which becomes nullopt.
  const json reply = json::parse(*text, nullptr, false);
  if (reply.is_discarded()) return std::nullopt;
  return reply;
}

bool WebDriver::start(const std::vector<std::string>& args, const std::string& binary, int timeout_s) {
  // The application is always started with --automation ahead of the caller's arguments.
  json argv = json::array({"--automation"});
  for (const std::string& a : args) argv.push_back(a);
  const json caps = {{"capabilities",
                      {{"alwaysMatch",
                        {{"browserName", "QuarnPlotch"},
                         {"webkitgtk:browserOptions", {{"binary", binary}, {"args", argv}}}}}}}};
  const auto reply = request("POST", "/session", caps, timeout_s);
  if (!reply || !reply->contains("value") || !(*reply)["value"].contains("sessionId")) return false;
  // The session id is kept for every later request; stop sends DELETE only when one is held.
  session_ = (*reply)["value"]["sessionId"];
  return true;
}

void WebDriver::stop() {
  if (!session_.empty()) {
    request("DELETE", "/session/" + session_, nullptr, 20);
    session_.clear();
  }
}

json WebDriver::execute(const std::string& script, const json& args) {
  const auto reply = request("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", args}}, 30);
  // Failures come back as an object with "error", so callers compare the value and never need to
  // handle nullopt.
  if (!reply || !reply->contains("value")) return json{{"error", "no answer"}};
  return (*reply)["value"];
}

json WebDriver::execute_async(const std::string& script, const json& args) {
  const auto reply = request("POST", "/session/" + session_ + "/execute/async", {{"script", script}, {"args", args}}, 30);
  if (!reply || !reply->contains("value")) return json{{"error", "no answer"}};
  return (*reply)["value"];
}

json WebDriver::perform_actions(const json& actions) {
  const auto reply = request("POST", "/session/" + session_ + "/actions", {{"actions", actions}}, 30);
  return reply && reply->contains("value") ? (*reply)["value"] : json{{"error", "no answer"}};
}

json WebDriver::set_window_rect(int width, int height) {
  const auto reply =
      request("POST", "/session/" + session_ + "/window/rect", {{"width", width}, {"height", height}}, 30);
  return reply && reply->contains("value") ? (*reply)["value"] : json();
}

json call(WebDriver& driver, const std::string& invocation) {
  // The async script's callback is its last argument; the invocation is awaited and answered as
  // ['ok', value] or ['err', message], with undefined turned into null so it survives JSON.
  return driver.execute_async("const done = arguments[arguments.length - 1];"
                              "Promise.resolve().then(() => " +
                              invocation +
                              ").then((v) => done(['ok', v ?? null]), (e) => done(['err', String(e && e.message)]));");
}

bool WebDriver::wait_for(const std::string& script, double seconds) {
  // The script must return exactly true; any other value, an error object included, keeps waiting.
  return wait_until(seconds, [&] { return execute(script) == json(true); });
}

bool drag_out_rectangle(WebDriver& driver, int x, int y, int count_after) {
  // Moves from (x, y) to (x + 120, y + 80) in two 50 ms steps between press and release.
  const json moves = json::array({
      {{"type", "pointerMove"}, {"x", x}, {"y", y}, {"duration", 0}},
      {{"type", "pointerDown"}, {"button", 0}},
      {{"type", "pointerMove"}, {"x", x + 60}, {"y", y + 40}, {"duration", 50}},
      {{"type", "pointerMove"}, {"x", x + 120}, {"y", y + 80}, {"duration", 50}},
      {{"type", "pointerUp"}, {"button", 0}},
  });
  const std::string drawn =
      "return window.__plotch.engine.toSceneJSON().objects.length === " + std::to_string(count_after);
  // The page's first drag after its start-up is now and then taken for a click: a second one is drawn.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The rectangle tool is chosen again before each attempt, since a drag taken for a click may
    // change it.
    driver.execute("window.__plotch.engine.setTool('rect'); return null");
    driver.perform_actions(json::array(
        {{{"type", "pointer"}, {"id", "mouse"}, {"parameters", {{"pointerType", "mouse"}}}, {"actions", moves}}}));
    if (driver.wait_for(drawn, 5)) return true;
  }
  return false;
}

}  // namespace e2e
