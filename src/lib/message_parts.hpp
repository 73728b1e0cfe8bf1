#pragma once
// Messages too large to cross between page and shell in one piece travel in
// parts, so that neither side holds its main loop still for the whole of one.
//
// Page to shell: each part is the text "\x01" + {"secret","part","index",
// "count"} as JSON + "\n" + the part, sent in order; the answer to the last
// part is the answer to the whole message.
// Shell to page: an answer or event record larger than a part is kept in the
// outbox and stands as {"plotch.parts": {"id", "count"}}; the page takes the
// parts in order with the command "plotch:part" and puts the text together.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app_lib {

inline constexpr std::size_t kPartBytes = 256 * 1024;
inline constexpr char kPartMark = '\x01';
inline constexpr std::string_view kTakePart = "plotch:part";
inline constexpr std::string_view kPartsKey = "plotch.parts";

struct PartHeader {
  std::string secret;
  std::uint64_t id = 0;
  std::uint64_t index = 0;
  std::uint64_t count = 0;
};

struct MessagePart {
  PartHeader header;
  std::string_view text;
};

// The part `message` carries; nothing when it is a whole message. Throws
// BadRequest when it is marked as a part but malformed.
std::optional<MessagePart> read_part(std::string_view message);

// Puts messages that arrive in parts together again.
class Inbox {
 public:
  static constexpr std::size_t kMaxOpen = 8;
  // `too_large` is what a message past `max_bytes` is answered with.
  Inbox(std::size_t max_bytes, std::string too_large) : max_bytes_(max_bytes), too_large_(std::move(too_large)) {}

  // The parts of the whole message once its last part is in; nothing before.
  // A part out of order, or one that takes the message past `max_bytes`,
  // drops the message and throws BadRequest. The parts are not joined here:
  // that is a copy of the whole message, better made off the main thread.
  std::optional<std::vector<std::string>> add(const MessagePart& part);
  void clear() { open_.clear(); }
  std::size_t open() const { return open_.size(); }

 private:
  struct Open {
    std::uint64_t count = 0;
    std::size_t bytes = 0;
    std::vector<std::string> parts;
  };
  std::size_t max_bytes_;
  std::string too_large_;
  std::map<std::uint64_t, Open> open_;
};

// Large texts waiting for the page to take them in parts.
class Outbox {
 public:
  static constexpr std::size_t kMaxKept = 8;
  explicit Outbox(std::size_t part_bytes = kPartBytes) : part_bytes_(part_bytes) {}

  // Keeps `text` (UTF-8; parts never split a character); answers the stand-in
  // that goes to the page in its place, as JSON text.
  std::string put(std::string text);
  // The same for a text made of pieces, which are taken as they are, not joined.
  std::string put(std::vector<std::shared_ptr<const std::string>> pieces);
  // Part `index` of text `id`, taken in order; nothing otherwise. Taking the
  // last part lets the text go.
  std::optional<std::string> take(std::uint64_t id, std::uint64_t index);
  void clear() { kept_.clear(); }
  std::size_t kept() const { return kept_.size(); }

 private:
  struct Kept {
    std::vector<std::shared_ptr<const std::string>> pieces;
    std::vector<std::size_t> ends;  // where each part ends, counted over all pieces
    std::uint64_t next = 0;
  };
  static unsigned char byte_at(const Kept& kept, std::size_t at);
  std::size_t part_bytes_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Kept> kept_;
};

}  // namespace app_lib
