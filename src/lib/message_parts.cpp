/*
 * Parses the header of a page-to-shell part and collects parts per message id in Inbox until the
 * last one arrives. Outbox stores a large outgoing text as shared pieces and fixes every part
 * boundary up front, never inside a UTF-8 sequence. It then hands the parts out strictly in order
 * through take and drops the text after the last part.
 */
#include "message_parts.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "request_members.hpp"

namespace app_lib {

using nlohmann::json;

std::optional<MessagePart> read_part(std::string_view message) {
  // Only a leading \x01 marks a part; any other message, including an empty one, is treated as
  // whole.
  if (message.empty() || message[0] != kPartMark) return std::nullopt;
  const std::size_t end = message.find('\n');
  if (end == std::string_view::npos) throw BadRequest("malformed part");
  // The header is the JSON between the mark and the first newline, parsed without exceptions so
  // that bad JSON becomes BadRequest.
  const json parsed = json::parse(message.substr(1, end - 1), nullptr, false);
  if (parsed.is_discarded()) throw BadRequest("malformed part");
  const Members header(parsed, "part");
  MessagePart part;
  // A missing secret becomes an empty string; it is read here but not checked.
  part.header.secret = header.text("secret").value_or("");
  const auto id = header.count("part");
  const auto index = header.count("index");
  const auto count = header.count("count");
  // For count 3, only indices 0, 1 and 2 are accepted; a count of 0 is refused.
  if (!id || !index || !count || *count == 0 || *index >= *count) throw BadRequest("malformed part");
  part.header.id = *id;
  part.header.index = *index;
  part.header.count = *count;
  // text is a view into `message`, so that buffer must outlive the part.
  part.text = message.substr(end + 1);
  return part;
}

std::optional<std::vector<std::string>> Inbox::add(const MessagePart& part) {
  const PartHeader& h = part.header;
  auto it = open_.find(h.id);
  if (it == open_.end()) {
    // A message id that is not already open must start at index 0.
    if (h.index != 0) throw BadRequest("part " + std::to_string(h.index) + " came before the first");
    // The page sends one message at a time or close to it: the oldest has been given up.
    if (open_.size() >= kMaxOpen) open_.erase(open_.begin());
    it = open_.emplace(h.id, Open{h.count, 0, {}}).first;
  }
  Open& message = it->second;
  // The index must equal the number of parts already received, and the count must match the first
  // part's; any mismatch discards the whole message.
  if (h.index != message.parts.size() || h.count != message.count) {
    open_.erase(it);
    throw BadRequest("part " + std::to_string(h.index) + " came out of order");
  }
  // The limit covers the total of all parts so far and is checked before the part is stored.
  if (message.bytes + part.text.size() > max_bytes_) {
    open_.erase(it);
    throw BadRequest(too_large_);
  }
  message.bytes += part.text.size();
  message.parts.emplace_back(part.text);
  if (message.parts.size() < message.count) return std::nullopt;
  std::vector<std::string> parts = std::move(message.parts);
  open_.erase(it);
  return parts;
}

std::string Outbox::put(std::string text) {
  return put(std::vector<std::shared_ptr<const std::string>>{std::make_shared<const std::string>(std::move(text))});
}

// Walks the pieces, subtracting each one's size, until the offset falls inside a piece.
unsigned char Outbox::byte_at(const Kept& kept, std::size_t at) {
  for (const auto& piece : kept.pieces) {
    if (at < piece->size()) return static_cast<unsigned char>((*piece)[at]);
    at -= piece->size();
  }
  return 0;
}

std::string Outbox::put(std::vector<std::shared_ptr<const std::string>> pieces) {
  Kept kept;
  kept.pieces = std::move(pieces);
  std::size_t size = 0;
  for (const auto& piece : kept.pieces) size += piece->size();
  // For example, with part_bytes 4 and "abcé" (bytes a b c C3 A9, size 5): next 4 lands on
  // continuation A9 and backs up to 3, giving ends {3, 5}.
  for (std::size_t end = 0; end < size;) {
    std::size_t next = std::min(end + part_bytes_, size);
    // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
    while (next < size && next > end + 1 && (byte_at(kept, next) & 0xC0) == 0x80) --next;
    kept.ends.push_back(next);
    end = next;
  }
  // An empty text still gets one empty part, so its count is 1.
  if (kept.ends.empty()) kept.ends.push_back(0);
  const std::uint64_t id = next_id_++;
  const std::size_t count = kept.ends.size();
  // Ids only grow, so begin() is the oldest kept text.
  if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());  // never taken: the page has moved on
  kept_.emplace(id, std::move(kept));
  return json({{kPartsKey, {{"id", id}, {"count", count}}}}).dump();
}

std::optional<std::string> Outbox::take(std::uint64_t id, std::uint64_t index) {
  const auto it = kept_.find(id);
  // The index must be exactly the next untaken part; a repeated or skipped index answers nothing
  // and leaves the text kept.
  if (it == kept_.end() || index != it->second.next || index >= it->second.ends.size()) return std::nullopt;
  Kept& kept = it->second;
  std::size_t begin = index == 0 ? 0 : kept.ends[index - 1];
  std::size_t end = kept.ends[index];
  std::string part;
  part.reserve(end - begin);
  std::size_t offset = 0;  // where the current piece starts
  for (const auto& piece : kept.pieces) {
    // This copies the overlap of the part's range [begin, end) with each piece, wherever it
    // crosses piece boundaries.
    const std::size_t from = std::max(begin, offset), to = std::min(end, offset + piece->size());
    if (from < to) part.append(*piece, from - offset, to - from);
    offset += piece->size();
  }
  if (++kept.next == kept.ends.size()) kept_.erase(it);
  return part;
}

}  // namespace app_lib
