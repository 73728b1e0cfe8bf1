/*
 * Routes messages from the web page to the shell's services. handle_page_message wraps each reply
 * so that it answers once and parks large bodies in the outbox, gathers chunked requests through
 * inbox_, and parses large ones on a worker. dispatch checks the secret and the source, then
 * serves part fetches, scene storage and the launch file, and sends plugin commands to the dialog,
 * file and event services. Disk work goes through platform_.run_in_background, whose second
 * callback sends the answer. Paths chosen in dialogs become grants that file_service checks, and
 * check_scene_store must run before the page asks for its scenes.
 */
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

// What a request answers when its work on a worker failed before it could say more.
const CommandAnswer kNotCarriedOut = CommandAnswer::error("the shell could not carry out the request");

std::string not_provided(const std::string& key) {
  return "Command " + key + " is not provided by this program";
}

// Missing options give defaults, but a member of the wrong type throws BadRequest with its full
// path, such as args.options.filters[2].extensions[0].
DialogOptions dialog_options(const Members& args) {
  DialogOptions out;
  const auto options = args.object("options");
  if (!options) return out;
  out.title = options->text("title").value_or("");
  out.default_path = options->text("defaultPath").value_or("");
  out.directory = options->flag("directory").value_or(false);
  if (const json* filters = options->array("filters")) {
    for (std::size_t i = 0; i < filters->size(); ++i) {
      // Each filter element must itself be an object, or building Members throws.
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
  // Text that does not begin with "file:" is used as a path just as given, and an address that
  // path_from_file_uri cannot turn into a path is refused.
  if (!given->starts_with("file:")) return *given;
  auto path = path_from_file_uri(*given);
  if (!path) throw BadRequest("args.path is not a local file address");
  return *path;
}

// Answers once: whatever comes after the first answer is dropped, and a
// request whose every callback is dropped unanswered is answered with an
// error then, so that whoever waits for it is told and let go.
Reply answer_once(Reply reply) {
  // Every copy of the returned callback shares one Pending, so its destructor runs only when the
  // last copy is gone.
  struct Pending {
    Reply reply;
    ~Pending() {
      // A reply already used was set to null, so only a request that was never answered gets the
      // drop error.
      if (!reply) return;
      try {
        reply(CommandAnswer::error("the request was dropped before it was answered"));
      } catch (...) {
        // a destructor must not throw; the page has gone with its reply
      }
    }
  };
  auto pending = std::make_shared<Pending>();
  pending->reply = std::move(reply);
  return [pending](CommandAnswer answer) {
    if (!pending->reply) return;
    // A moved-from std::function is left in an unspecified state, so the reply is set to null
    // before r runs; a second answer, even one made from inside r, is then dropped.
    const Reply r = std::move(pending->reply);
    pending->reply = nullptr;
    r(std::move(answer));
  };
}

}  // namespace

// Eight draws of 32 bits, each written lowest nibble first as eight hex digits, give a secret of
// 64 characters.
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
      secret_(std::move(secret)),
      // A document's text inside a request's JSON at most doubles.
      inbox_(2 * kMaxDocumentBytes + kPartBytes,
             "cannot write the document: " + describe({FileFault::TooLarge})) {}

// A new page cannot use the old page's listeners or its half-sent parts, so all three are cleared.
void Shell::on_page_replaced() {
  events_.drop_listeners();
  inbox_.clear();
  outbox_.clear();
}

bool Shell::trusted(const std::string& secret, const RequestSource& source) const {
  // Only the bridge injected into the top frame knows the secret.
  return secret == secret_ && source.window_label == "main" && source.local_page;
}

// Answers too large to cross in one piece wait in the outbox for the page.
Reply Shell::parting(Reply reply) {
  // Only successful bodies over kPartBytes are replaced with what outbox_.put returns, which the
  // page then fetches through kTakePart. Answers marked whole, such as a kTakePart answer itself,
  // pass through, so a part is never split again.
  return [this, reply = std::move(reply)](CommandAnswer answer) {
    if (answer.ok && !answer.whole && answer.body.size() > kPartBytes) answer.body = outbox_.put(std::move(answer.body));
    reply(std::move(answer));
  };
}

void Shell::handle_page_message(std::string message_json, const RequestSource& source, Reply reply) {
  // The reply is wrapped before any check, so each early return below also answers at most once.
  CommandRequest request{"", json::object(), source, answer_once(parting(std::move(reply)))};
  std::vector<std::string> pieces;
  try {
    // A part never reaches dispatch, so it is checked against the secret here. Until the last part
    // arrives, each part is answered null.
    if (const auto part = read_part(message_json)) {
      if (!trusted(part->header.secret, source)) {
        return request.reply(CommandAnswer::error(refusal_message(std::string(kTakePart))));
      }
      auto parts = inbox_.add(*part);
      if (!parts) return request.reply(CommandAnswer::value("null"));
      pieces = std::move(*parts);
    }
  } catch (const BadRequest& bad) {
    return request.reply(CommandAnswer::error(bad.what()));
  }
  // A failed parse yields a discarded value, and dispatch refuses it as malformed.
  if (pieces.empty() && message_json.size() <= kLargeMessageBytes) {
    return dispatch_guarded(json::parse(message_json, nullptr, false), request);
  }
  if (pieces.empty()) pieces.push_back(std::move(message_json));
  auto message = std::make_shared<json>();
  auto texts = std::make_shared<std::vector<std::string>>(std::move(pieces));
  // Moved into shared storage because the completion callback runs after this function returns.
  auto pending = std::make_shared<CommandRequest>(std::move(request));
  platform_.run_in_background(
      [message, texts] {
        // Joined, parsed and let go here, on the worker, rather than on the main thread.
        std::string text = std::move(texts->front());
        for (std::size_t i = 1; i < texts->size(); ++i) text += (*texts)[i];
        texts->clear();
        *message = json::parse(text, nullptr, false);
      },
      [this, message, pending] { dispatch_guarded(std::move(*message), *pending); });
}

void Shell::dispatch_guarded(json message, CommandRequest& request) {
  // The copy shares answer_once's state, so if dispatch answered before it threw, these answers
  // are dropped.
  const Reply once = request.reply;
  try {
    dispatch(std::move(message), request);
  } catch (const BadRequest& bad) {
    once(CommandAnswer::error(bad.what()));
  } catch (const std::exception& fault) {
    once(CommandAnswer::error(std::string("the shell could not carry out the request: ") + fault.what()));
  } catch (...) {
    once(kNotCarriedOut);
  }
}

void Shell::dispatch(json message, CommandRequest& request) {
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    return request.reply(CommandAnswer::error("malformed request"));
  }
  const std::string key = message["cmd"];
  request.key = key;
  const auto secret = message.find("secret");
  // A wrong secret, a frame other than "main", or a page that is not local gets a refusal that
  // names the command.
  if (secret == message.end() || !secret->is_string() || !trusted(secret->get<std::string>(), request.source)) {
    return request.reply(CommandAnswer::error(refusal_message(key)));
  }
  if (message.contains("args")) {
    // Without args the request keeps its empty object, so every Members reader below finds each
    // member absent.
    if (!message["args"].is_object()) throw BadRequest("args must be an object");
    request.args = std::move(message["args"]);
  }
  if (key == kTakePart) {
    const Members args(request.args, "args");
    // A missing id or index reads as 0. The piece is sent as JSON text and marked whole, so
    // parting leaves it alone.
    const auto part = outbox_.take(args.count("id").value_or(0), args.count("index").value_or(0));
    if (!part) return request.reply(CommandAnswer::error("no such part"));
    CommandAnswer answer = CommandAnswer::value(json(*part).dump());
    answer.whole = true;
    return request.reply(std::move(answer));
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
  if (request.key == kTakeStoredScenes) {
    take_stored_scenes(request);
    return true;
  }
  if (request.key == kKeepScenes) {
    keep_scenes(request);
    return true;
  }
  if (request.key != kTakeLaunchFile) return false;
  // Starts as the generic failure, so a worker that stops early still leaves an answer to send.
  auto answer = std::make_shared<CommandAnswer>(kNotCarriedOut);
  auto pending = pending_;
  platform_.run_in_background(
      [pending, answer] {
        const auto read = take_launch_file(*pending);
        // Only the size limit is said: every other failure stays as quiet as no document.
        if (read && !*read && read->problem().fault == FileFault::TooLarge) {
          *answer = CommandAnswer::error("cannot read the launch document: " + describe(read->problem()));
        } else {
          *answer = CommandAnswer::value(read && *read ? json(**read).dump() : "null");
        }
      },
      [answer, reply = request.reply] { reply(std::move(*answer)); });
  return true;
}

// take_stored_scenes answers nulls while there are no findings, and keep_scenes refuses while
// store_paths_ is unset.
void Shell::check_scene_store(const std::string& data_dir) {
  store_paths_ = SceneStorePaths::under(data_dir);
  store_findings_ = app_lib::check_scene_store(*store_paths_);
}

// Answered once a run: a page reloaded later keeps what its storage holds by then.
void Shell::take_stored_scenes(CommandRequest& request) {
  // Both keys are always present, null when there is nothing. Resetting the findings means a later
  // request in the same run gets nulls.
  json answer = {{"scenes", nullptr}, {"notice", nullptr}};
  if (store_findings_) {
    if (store_findings_->scenes) answer["scenes"] = std::move(*store_findings_->scenes);
    if (!store_findings_->notice.empty()) answer["notice"] = store_findings_->notice;
    store_findings_.reset();
  }
  request.reply(CommandAnswer::value(answer.dump()));
}

void Shell::keep_scenes(CommandRequest& request) {
  if (!store_paths_) return request.reply(CommandAnswer::error("cannot keep the scenes: no data folder"));
  const Members args(request.args, "args");
  if (!args.has_text("text")) return request.reply(CommandAnswer::error("missing text"));
  // has_text proved the member is a string, so get_ref cannot throw. The text is moved out,
  // replacing any list still waiting, and its reply joins the waiting replies.
  keep_next_ = std::make_shared<std::string>(std::move(request.args["text"].get_ref<std::string&>()));
  keep_next_replies_.push_back(request.reply);
  // Only one write runs at a time, and a list that arrives meanwhile waits in keep_next_.
  if (!keep_writing_) write_next_kept_list();
}

// A list replaced while it waited is answered with the write of the list that
// replaced it: that one holds it whole.
void Shell::write_next_kept_list() {
  // Suppose saves A, B and C, where B and C arrive while A is being written. A's reply gets A's
  // result, then only C is written, and the replies of B and C both get C's result. When nothing
  // waits, keep_writing_ ends false.
  keep_writing_ = static_cast<bool>(keep_next_);
  if (!keep_writing_) return;
  auto text = std::move(keep_next_);
  auto replies = std::make_shared<std::vector<Reply>>(std::move(keep_next_replies_));
  keep_next_replies_.clear();
  auto answer = std::make_shared<CommandAnswer>(kNotCarriedOut);
  platform_.run_in_background(
      [paths = *store_paths_, text, answer] {
        const FileWrite written = keep_scene_list(paths, *text);
        *answer = written ? CommandAnswer::value("null")
                          : CommandAnswer::error("cannot keep the scenes: " + describe(written.problem()));
      },
      [this, replies, answer] {
        // Every waiting reply gets a copy of the same answer before the next waiting list is
        // started.
        for (const Reply& reply : *replies) reply(*answer);
        write_next_kept_list();
      });
}

void Shell::run_service(CommandRequest& request) {
  // Splits, for example, "plugin:fs|read_file" into family "fs" and op "read_file". Without a bar,
  // op is empty and app commands are matched on the whole key.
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
  const Members args(request.args, "args");
  if (op == "open" || op == "save") {
    const DialogOptions options = dialog_options(args);
    const auto raw = args.object("options");
    // dialog_options does not read multiple, so it is checked here on the raw options.
    if (raw && raw->flag("multiple").value_or(false)) {
      return request.reply(CommandAnswer::error("choosing several files is not provided by this program"));
    }
    const bool save = op == "save";
    // The page gets the path as a file address: any bytes survive the trip.
    auto done = [this, save, reply = request.reply](std::optional<std::string> path) {
      if (!path) return reply(CommandAnswer::value("null"));
      if (save) {
        // The grants recorded here are what file_service checks with may_read and may_write. A
        // cancelled dialog grants nothing and answers null.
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
  const Members args(request.args, "args");
  // A missing path or a bad address throws before any grant check, and dispatch_guarded turns that
  // into the answer.
  const std::string path = requested_path(args);
  const std::string shown = display_name(path);
  const std::string denied = "path " + shown + " was not chosen in a dialog of this program";

  if (op == "read_file" || op == "read_text_file") {
    if (!grants_.may_read(path)) return request.reply(CommandAnswer::error(denied));
    auto answer = std::make_shared<CommandAnswer>(kNotCarriedOut);
    platform_.run_in_background(
        [path, shown, answer] {
          const auto bytes = read_document_file_bytes(path);
          if (!bytes) {
            *answer = CommandAnswer::error("cannot read " + shown + ": " + describe(bytes.problem()));
            return;
          }
          // Bytes cross as Base64 text; the page decodes them.
          *answer = CommandAnswer::value(json(base64_encode(std::span(
                                                  reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size())))
                                             .dump());
        },
        [answer, reply = request.reply] { reply(std::move(*answer)); });
    return;
  }
  if (op == "write_text_file") {
    // Read before the grant check, so a data member of the wrong type throws first.
    const bool has_data = args.has_text("data");
    if (!grants_.may_write(path)) return request.reply(CommandAnswer::error(denied));
    if (!has_data) return request.reply(CommandAnswer::error("missing data"));
    // The document is moved, never copied, from the request to the worker.
    auto data = std::make_shared<std::string>(std::move(request.args["data"].get_ref<std::string&>()));
    auto answer = std::make_shared<CommandAnswer>(kNotCarriedOut);
    platform_.run_in_background(
        [path, shown, data, answer] {
          const FileWrite written = write_file_replacing(path, *data);
          // Lets go of the document's memory on the worker once it is written.
          std::string().swap(*data);
          *answer = written ? CommandAnswer::value("null")
                            : CommandAnswer::error("cannot write " + shown + ": " + describe(written.problem()));
        },
        [answer, reply = request.reply] { reply(std::move(*answer)); });
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::event_service(const std::string& op, CommandRequest& request) {
  const Members args(request.args, "args");
  const auto event = args.text("event");
  if (!event) return request.reply(CommandAnswer::error("missing event"));
  if (op == "listen") {
    if (const auto target = args.object("target")) target->text("kind");
    const auto handler = args.count("handler");
    if (!handler) return request.reply(CommandAnswer::error("missing handler"));
    auto [id, due] = events_.listen(*event, *handler);
    // Answers the id first, then sends whatever events_.listen reports as due for the new
    // listener.
    request.reply(CommandAnswer::value(json(id).dump()));
    deliver(due);
    return;
  }
  if (op == "unlisten") {
    if (const auto id = args.count("eventId")) events_.unlisten(*event, *id);
    return request.reply(CommandAnswer::value("null"));
  }
  if (op == "emit") {
    // The payload may be of any JSON type, and an absent one is sent as null. The emitter is
    // answered before the listeners get it.
    const json* payload = args.any("payload");
    request.reply(CommandAnswer::value("null"));
    deliver(events_.emit(*event, payload ? payload->dump() : "null", false));
    return;
  }
  request.reply(CommandAnswer::error(not_provided(request.key)));
}

void Shell::deliver(std::vector<EventDelivery> deliveries) {
  for (EventDelivery& d : deliveries) {
    // A record of up to kPartBytes goes in one piece. A larger one is stored in the outbox as its
    // head, its payload and a closing brace, and the handler gets what outbox_.put returns.
    if (d.size() <= kPartBytes) {
      platform_.deliver_event(d.handler, d.record());
      continue;
    }
    platform_.deliver_event(d.handler, outbox_.put({std::make_shared<const std::string>(std::move(d.head)), d.payload,
                                                    std::make_shared<const std::string>("}")}));
  }
}

void Shell::on_second_launch(const std::vector<std::string>& args, const std::string& cwd) {
  platform_.focus_main_window();
  const auto path = find_launch_file(args);
  if (!path) return;
  auto payload = std::make_shared<SharedText>();
  platform_.run_in_background(
      [p = resolve_against(*path, cwd), payload] {
        const FileRead text = read_document_file(p);
        // The text is made JSON here, on the worker: a document may be large.
        if (text) {
          *payload = std::make_shared<const std::string>(json(*text).dump());
        } else if (text.problem().fault == FileFault::TooLarge) {
          *payload = std::make_shared<const std::string>(json({{"refused", describe(text.problem())}}).dump());
        }
      },
      [this, payload] {
        // Nothing is emitted when the read failed for any reason other than size. The event
        // carries either the document as a JSON string or a refused object.
        if (*payload) deliver(events_.emit(std::string(kOpenFileEvent), std::move(*payload), true));
      });
}

}  // namespace app_lib
