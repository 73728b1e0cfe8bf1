#include "shell.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>

#include "base64.hpp"
#include "file_uri.hpp"
#include "request_members.hpp"

namespace app_lib {
namespace {

using nlohmann::json;

std::string not_provided(const std::string& key) {
  return "Command " + key + " is not provided by this program";
}

DialogOptions dialog_options(const Members& args) {
  DialogOptions out;
  const auto options = args.object("options");
  if (!options) return out;
  out.title = options->text("title").value_or("");
  out.default_path = options->text("defaultPath").value_or("");
  out.directory = options->flag("directory").value_or(false);
  if (const json* filters = options->array("filters")) {
    for (std::size_t i = 0; i < filters->size(); ++i) {
      const Members f((*filters)[i], options->where() + ".filters[" + std::to_string(i) + "]");
      FileFilter filter;
      filter.name = f.text("name").value_or("");
      if (const json* extensions = f.array("extensions")) {
        for (std::size_t k = 0; k < extensions->size(); ++k) {
          filter.extensions.push_back(text_element((*extensions)[k], f.where() + ".extensions[" + std::to_string(k) + "]"));
        }
      }
      out.filters.push_back(std::move(filter));
    }
  }
  return out;
}

// The file a request names: a "file://" address as the dialogs hand them out,
// or a plain path.
std::string requested_path(const Members& args) {
  const auto given = args.text("path");
  if (!given) throw BadRequest("missing path");
  if (!given->starts_with("file:")) return *given;
  auto path = path_from_file_uri(*given);
  if (!path) throw BadRequest("args.path is not a local file address");
  return *path;
}

// Answers once: whatever comes after the first answer is dropped.
Reply answer_once(Reply reply) {
  auto pending = std::make_shared<Reply>(std::move(reply));
  return [pending](CommandAnswer answer) {
    if (!*pending) return;
    const Reply r = std::move(*pending);
    *pending = nullptr;
    r(std::move(answer));
  };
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

Shell::Shell(const AppContext& context, Platform& platform, std::optional<std::string> launch_path,
             std::string secret)
    : context_(context),
      platform_(platform),
      pending_(std::make_shared<PendingOpen>(std::move(launch_path))),
      secret_(std::move(secret)) {}

void Shell::handle_page_message(const std::string& message_json, const RequestSource& source, Reply reply) {
  const Reply once = answer_once(std::move(reply));
  CommandRequest request{"", "{}", source, once};
  try {
    dispatch(message_json, request);
  } catch (const BadRequest& bad) {
    once(CommandAnswer::error(bad.what()));
  } catch (const std::exception& fault) {
    once(CommandAnswer::error(std::string("the shell could not carry out the request: ") + fault.what()));
  } catch (...) {
    once(CommandAnswer::error("the shell could not carry out the request"));
  }
}

void Shell::dispatch(const std::string& message_json, CommandRequest& request) {
  const json message = json::parse(message_json, nullptr, false);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    return request.reply(CommandAnswer::error("malformed request"));
  }
  const std::string key = message["cmd"];
  request.key = key;
  // Only the bridge injected into the top frame knows the secret.
  const bool trusted = message.contains("secret") && message["secret"].is_string() &&
                       message["secret"].get<std::string>() == secret_ && request.source.window_label == "main" &&
                       request.source.local_page;
  if (!trusted) return request.reply(CommandAnswer::error(refusal_message(key)));
  if (message.contains("args")) {
    if (!message["args"].is_object()) throw BadRequest("args must be an object");
    request.args_json = message["args"].dump();
  }

  if (handle_front_end_command(request)) return;
  if (key.starts_with("plugin:")) {
    if (auto refused = check_request(context_.permissions, key, request.source)) {
      return request.reply(CommandAnswer::error(*refused));
    }
    return run_service(request);
  }
  request.reply(CommandAnswer::error("Command " + key + " not found"));
}

bool Shell::handle_front_end_command(CommandRequest& request) {
  if (request.key != kTakeLaunchFile) return false;
  auto result = std::make_shared<std::optional<std::string>>();
  auto pending = pending_;
  platform_.run_in_background([pending, result] { *result = take_launch_file(*pending); },
                              [result, reply = request.reply] {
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
  const json parsed = json::parse(request.args_json);
  const Members args(parsed, "args");
  if (op == "open" || op == "save") {
    const DialogOptions options = dialog_options(args);
    const auto raw = args.object("options");
    if (raw && raw->flag("multiple").value_or(false)) {
      return request.reply(CommandAnswer::error("choosing several files is not provided by this program"));
    }
    const bool save = op == "save";
    // The page gets the path as a file address: any bytes survive the trip.
    auto done = [this, save, reply = request.reply](std::optional<std::string> path) {
      if (!path) return reply(CommandAnswer::value("null"));
      if (save) {
        grants_.grant_write(*path);
      } else {
        grants_.grant_read(*path);
      }
      reply(CommandAnswer::value(json(file_uri_from_path(*path)).dump()));
    };
    if (save) {
      platform_.save_dialog(options, std::move(done));
    } else {
      platform_.open_dialog(options, std::move(done));
    }
    return;
  }
  if (op == "message") {
    const std::string message = args.text("message").value_or("");
    const std::string title = args.text("title").value_or(context_.config.product_name);
    platform_.message_dialog(title, message, [reply = request.reply] { reply(CommandAnswer::value("true")); });
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::file_service(const std::string& op, CommandRequest& request) {
  const json parsed = json::parse(request.args_json);
  const Members args(parsed, "args");
  const std::string path = requested_path(args);
  const std::string shown = display_name(path);
  const std::string denied = "path " + shown + " was not chosen in a dialog of this program";

  if (op == "read_file" || op == "read_text_file") {
    if (!grants_.may_read(path)) return request.reply(CommandAnswer::error(denied));
    auto answer = std::make_shared<CommandAnswer>();
    platform_.run_in_background(
        [path, shown, answer] {
          // Bytes cross as Base64 text; the page decodes them.
          const auto text = read_document_file_bytes(path);
          *answer = text ? CommandAnswer::value(json(base64_encode(std::span(
                                                         reinterpret_cast<const std::uint8_t*>(text->data()),
                                                         text->size())))
                                                    .dump())
                         : CommandAnswer::error("cannot read " + shown);
        },
        [answer, reply = request.reply] { reply(*answer); });
    return;
  }
  if (op == "write_text_file") {
    const auto data = args.text("data");
    if (!grants_.may_write(path)) return request.reply(CommandAnswer::error(denied));
    if (!data) return request.reply(CommandAnswer::error("missing data"));
    auto ok = std::make_shared<bool>(false);
    platform_.run_in_background([path, d = *data, ok] { *ok = write_file_replacing(path, d); },
                                [ok, shown, reply = request.reply] {
                                  reply(*ok ? CommandAnswer::value("null") : CommandAnswer::error("cannot write " + shown));
                                });
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::event_service(const std::string& op, CommandRequest& request) {
  const json parsed = json::parse(request.args_json);
  const Members args(parsed, "args");
  const auto event = args.text("event");
  if (!event) return request.reply(CommandAnswer::error("missing event"));
  if (op == "listen") {
    if (const auto target = args.object("target")) target->text("kind");
    const auto handler = args.count("handler");
    if (!handler) return request.reply(CommandAnswer::error("missing handler"));
    auto [id, due] = events_.listen(*event, *handler);
    request.reply(CommandAnswer::value(json(id).dump()));
    deliver(due);
    return;
  }
  if (op == "unlisten") {
    if (const auto id = args.count("eventId")) events_.unlisten(*event, *id);
    return request.reply(CommandAnswer::value("null"));
  }
  if (op == "emit") {
    const json* payload = args.any("payload");
    request.reply(CommandAnswer::value("null"));
    deliver(events_.emit(*event, payload ? payload->dump() : "null", false));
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
