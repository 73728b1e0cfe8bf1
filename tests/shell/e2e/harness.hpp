#pragma once
// Drives the real shell binary: child processes, a private session bus, and a
// WebKitWebDriver session against the automation build.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using nlohmann::json;

struct Exit {
  bool exited = false;  // false when the time-out struck
  int status = -1;
};

class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::string& cwd = "", const std::string& output = "");
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  ~Child();

  int pid() const { return pid_; }
  Exit wait(double seconds);
  void signal(int sig) const;
  // To the child and every process of its group, as a terminal sends Ctrl+C.
  void signal_group(int sig) const;

 private:
  int pid_ = -1;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Polls `ready` every 50 ms until it holds or `seconds` pass.
bool wait_until(double seconds, const std::function<bool()>& ready);

// A fresh HOME with its XDG folders, set in this process's environment so
// every child inherits it; also a session bus of its own.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  const std::string& root() const { return root_; }
  std::string downloads() const { return root_ + "/home/Downloads"; }
  bool instance_running() const;

 private:
  std::string root_;
  Child bus_;
};

std::string release_binary();
std::string automation_binary();

class WebDriver {
 public:
  WebDriver();
  ~WebDriver();
  // Starts the automation build with these extra arguments; false when no session came up.
  bool start(const std::vector<std::string>& args = {}, const std::string& binary = automation_binary(),
             int timeout_s = 90);
  void stop();
  json execute(const std::string& script, const json& args = json::array());
  json execute_async(const std::string& script, const json& args = json::array());
  json set_window_rect(int width, int height);
  // Real input through the WebDriver actions API (a user gesture for the page).
  json perform_actions(const json& actions);
  // Polls the script until it answers true.
  bool wait_for(const std::string& script, double seconds);

 private:
  std::optional<json> request(const std::string& method, const std::string& path, const json& body, int timeout_s);
  int port_ = 0;
  Child driver_;
  std::string session_;
};

// A rectangle dragged out with the rectangle tool from (x, y); true once the drawing holds
// `count_after` elements.
bool drag_out_rectangle(WebDriver& driver, int x, int y, int count_after);

// Runs one bridge call in the page and answers ["ok", value] or ["err", message].
json call(WebDriver& driver, const std::string& invocation);

// Process ids of running programs with this executable.
std::vector<int> pids_of(const std::string& exe);

// Executables of every process below `pid`.
std::vector<std::string> descendants_of(int pid);
// Process ids below `pid` whose executable ends with `exe_suffix`.
std::vector<int> descendant_pids_of(int pid, const std::string& exe_suffix);

// Whether process `pid` holds the listening TCP socket of `port`.
bool listens_on(int pid, int port);

// A press and release of mouse `button` at a point of the screen, sent to the
// display server as a real device would, for what synthesized page events do not reach.
bool click_on_screen(int x, int y, unsigned button);
// A press and release of the key with this X key name ("Return") on the focused window.
bool press_key_on_screen(const char* key_name);
// The keys pressed in order and released in reverse: {"Control_L", "s"}.
bool press_keys_on_screen(const std::vector<const char*>& key_names);
// A press of the left button, moves in steps and a release, as a hand draws.
bool drag_on_screen(int x0, int y0, int x1, int y1);

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScreenRect&) const = default;
};
ScreenRect screen_rect();
// The pixels of a part of the screen, row by row; empty without a display.
std::vector<unsigned long> screen_pixels(int x, int y, int width, int height);
// Where the mapped top-level windows are on the screen.
std::vector<ScreenRect> viewable_window_rects();
// The largest of them: window "main" while no dialog covers it.
std::optional<ScreenRect> largest_window();

// Asks every mapped window to close, as a window manager's close button does.
bool ask_windows_to_close();

// How many windows on the display are mapped and viewable (menus and dialogs included).
int viewable_windows();

}  // namespace e2e
