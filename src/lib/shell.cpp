#include "shell.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "base64.hpp"

namespace app_lib {
namespace {

using nlohmann::json;

std::string not_provided(const std::string& key) {
  return "Command " + key + " is not provided by this program";
}

DialogOptions dialog_options(const json& args) {
  DialogOptions out;
  const json options = args.value("options", json::object());
  if (!options.is_object()) return out;
  if (options.contains("title") && options["title"].is_string()) out.title = options["title"];
  if (options.contains("defaultPath") && options["defaultPath"].is_string()) out.default_path = options["defaultPath"];
  out.directory = options.value("directory", false) == true;
  if (options.contains("filters") && options["filters"].is_array()) {
    for (const json& f : options["filters"]) {
      if (!f.is_object()) continue;
      FileFilter filter;
      if (f.contains("name") && f["name"].is_string()) filter.name = f["name"];
      if (f.contains("extensions") && f["extensions"].is_array()) {
        for (const json& e : f["extensions"]) {
          if (e.is_string()) filter.extensions.push_back(e);
        }
      }
      out.filters.push_back(std::move(filter));
    }
  }
  return out;
}

std::optional<std::string> string_arg(const json& args, const char* name) {
  if (!args.contains(name) || !args[name].is_string()) return std::nullopt;
  return args[name].get<std::string>();
}

}  // namespace

std::string make_launch_secret() {
  std::random_device device;
  std::string out;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    const unsigned v = device();
    for (int k = 0; k < 8; ++k) out += kHex[(v >> (4 * k)) & 15];
  }
  return out;
}

bool write_file_replacing(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return false;
  const fs::path temp = target.parent_path() / (".~" + target.filename().string() + "." + make_launch_secret().substr(0, 8));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temp, ec);
      return false;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

Shell::Shell(const AppContext& context, Platform& platform, std::optional<std::string> launch_path,
             std::string secret)
    : context_(context),
      platform_(platform),
      pending_(std::make_shared<PendingOpen>(std::move(launch_path))),
      secret_(std::move(secret)) {}

void Shell::handle_page_message(const std::string& message_json, const RequestSource& source, Reply reply) {
  const json message = json::parse(message_json, nullptr, false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    reply(CommandAnswer::error("malformed request"));
    return;
  }
  const std::string key = message["cmd"];
  // Only the bridge injected into the top frame knows the secret.
  const bool trusted = message.contains("secret") && message["secret"].is_string() &&
                       message["secret"].get<std::string>() == secret_ && source.window_label == "main" &&
                       source.local_page;
  if (!trusted) {
    reply(CommandAnswer::error(refusal_message(key)));
    return;
  }
  CommandRequest request{key, "{}", source, std::move(reply)};
  if (message.contains("args") && message["args"].is_object()) request.args_json = message["args"].dump();

  if (handle_front_end_command(request)) return;
  if (key.starts_with("plugin:")) {
    if (auto refused = check_request(context_.permissions, key, source)) {
      request.reply(CommandAnswer::error(*refused));
      return;
    }
    run_service(request);
    return;
  }
  request.reply(CommandAnswer::error("Command " + key + " not found"));
}

bool Shell::handle_front_end_command(CommandRequest& request) {
  if (request.key != kTakeLaunchFile) return false;
  auto result = std::make_shared<std::optional<std::string>>();
  auto pending = pending_;
  platform_.run_in_background([pending, result] { *result = take_launch_file(*pending); },
                              [result, reply = std::move(request.reply)] {
                                reply(CommandAnswer::value(*result ? json(**result).dump() : "null"));
                              });
  return true;
}

void Shell::run_service(CommandRequest& request) {
  const std::string rest = request.key.substr(std::string_view("plugin:").size());
  const std::size_t bar = rest.find('|');
  const std::string family = rest.substr(0, bar);
  const std::string op = bar == std::string::npos ? "" : rest.substr(bar + 1);
  if (family == "dialog") return dialog_service(op, request);
  if (family == "fs") return file_service(op, request);
  if (family == "event") return event_service(op, request);
  if (request.key == "plugin:app|identifier") {
    return request.reply(CommandAnswer::value(json(context_.config.app_identifier).dump()));
  }
  if (request.key == "plugin:app|name") return request.reply(CommandAnswer::value(json(context_.config.product_name).dump()));
  if (request.key == "plugin:app|version") return request.reply(CommandAnswer::value(json(context_.config.version).dump()));
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::dialog_service(const std::string& op, CommandRequest& request) {
  const json args = json::parse(request.args_json, nullptr, false);
  if (op == "open" || op == "save") {
    const DialogOptions options = dialog_options(args);
    const json raw = args.is_object() ? args.value("options", json::object()) : json::object();
    if (raw.is_object() && raw.value("multiple", false) == true) {
      return request.reply(CommandAnswer::error("choosing several files is not provided by this program"));
    }
    const bool save = op == "save";
    auto done = [this, save, reply = std::move(request.reply)](std::optional<std::string> path) {
      if (!path) return reply(CommandAnswer::value("null"));
      if (save) {
        grants_.grant_write(*path);
      } else {
        grants_.grant_read(*path);
      }
      reply(CommandAnswer::value(json(*path).dump()));
    };
    if (save) {
      platform_.save_dialog(options, std::move(done));
    } else {
      platform_.open_dialog(options, std::move(done));
    }
    return;
  }
  if (op == "message") {
    const std::string message = args.is_object() ? string_arg(args, "message").value_or("") : "";
    const std::string title = args.is_object() ? string_arg(args, "title").value_or(context_.config.product_name)
                                               : context_.config.product_name;
    platform_.message_dialog(title, message, [reply = std::move(request.reply)] { reply(CommandAnswer::value("true")); });
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::file_service(const std::string& op, CommandRequest& request) {
  const json args = json::parse(request.args_json, nullptr, false);
  const auto path = args.is_object() ? string_arg(args, "path") : std::nullopt;
  if (!path) return request.reply(CommandAnswer::error("missing path"));
  const std::string denied = "path " + *path + " was not chosen in a dialog of this program";

  if (op == "read_file" || op == "read_text_file") {
    if (!grants_.may_read(*path)) return request.reply(CommandAnswer::error(denied));
    auto answer = std::make_shared<CommandAnswer>();
    platform_.run_in_background(
        [p = *path, answer] {
          // Bytes cross as Base64 text; the page decodes them.
          const auto text = read_document_file_bytes(p);
          *answer = text ? CommandAnswer::value(json(base64_encode(std::span(
                                                         reinterpret_cast<const std::uint8_t*>(text->data()),
                                                         text->size())))
                                                    .dump())
                         : CommandAnswer::error("cannot read " + p);
        },
        [answer, reply = std::move(request.reply)] { reply(*answer); });
    return;
  }
  if (op == "write_text_file") {
    if (!grants_.may_write(*path)) return request.reply(CommandAnswer::error(denied));
    const auto data = string_arg(args, "data");
    if (!data) return request.reply(CommandAnswer::error("missing data"));
    auto ok = std::make_shared<bool>(false);
    platform_.run_in_background([p = *path, d = *data, ok] { *ok = write_file_replacing(p, d); },
                                [ok, p = *path, reply = std::move(request.reply)] {
                                  reply(*ok ? CommandAnswer::value("null") : CommandAnswer::error("cannot write " + p));
                                });
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::event_service(const std::string& op, CommandRequest& request) {
  const json args = json::parse(request.args_json, nullptr, false);
  const auto event = args.is_object() ? string_arg(args, "event") : std::nullopt;
  if (!event) return request.reply(CommandAnswer::error("missing event"));
  if (op == "listen") {
    if (!args.contains("handler") || !args["handler"].is_number_unsigned()) {
      return request.reply(CommandAnswer::error("missing handler"));
    }
    auto [id, due] = events_.listen(*event, args["handler"].get<std::uint64_t>());
    request.reply(CommandAnswer::value(json(id).dump()));
    deliver(due);
    return;
  }
  if (op == "unlisten") {
    if (args.contains("eventId") && args["eventId"].is_number_unsigned()) {
      events_.unlisten(*event, args["eventId"].get<std::uint64_t>());
    }
    return request.reply(CommandAnswer::value("null"));
  }
  if (op == "emit") {
    const std::string payload = args.contains("payload") ? args["payload"].dump() : "null";
    request.reply(CommandAnswer::value("null"));
    deliver(events_.emit(*event, payload, false));
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::deliver(const std::vector<EventDelivery>& deliveries) {
  for (const EventDelivery& d : deliveries) platform_.deliver_event(d.handler, d.record_json);
}

void Shell::on_second_launch(const std::vector<std::string>& args, const std::string& cwd) {
  platform_.focus_main_window();
  const auto path = find_launch_file(args);
  if (!path) return;
  auto text = std::make_shared<std::optional<std::string>>();
  platform_.run_in_background([p = resolve_against(*path, cwd), text] { *text = read_document_file(p); },
                              [this, text] {
                                if (!*text) return;
                                deliver(events_.emit(std::string(kOpenFileEvent), json(**text).dump(), true));
                              });
}

}  // namespace app_lib
