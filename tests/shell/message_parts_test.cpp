#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "message_parts.hpp"
#include "request_members.hpp"

namespace app_lib {
namespace {

using nlohmann::json;

std::string part_message(std::uint64_t id, std::uint64_t index, std::uint64_t count, const std::string& text) {
  return std::string(1, kPartMark) + json({{"secret", "s"}, {"part", id}, {"index", index}, {"count", count}}).dump() +
         "\n" + text;
}

MessagePart part_of(const std::string& message) { return *read_part(message); }

TEST(MessageParts, ReadsAPartAndTellsAWholeMessageApart) {
  EXPECT_FALSE(read_part("{\"cmd\":\"x\"}"));
  const std::string m = part_message(7, 1, 3, "text with\nnew lines");
  const auto part = read_part(m);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->header.secret, "s");
  EXPECT_EQ(part->header.id, 7u);
  EXPECT_EQ(part->header.index, 1u);
  EXPECT_EQ(part->header.count, 3u);
  EXPECT_EQ(part->text, "text with\nnew lines");
  for (const std::string& bad : {std::string("\x01no header"), std::string("\x01{\"part\":1}\n"),
                                std::string("\x01{\"part\":1,\"index\":3,\"count\":3}\n"),
                                std::string("\x01{\"part\":1,\"index\":0,\"count\":0}\n"),
                                std::string("\x01{\"part\":\"1\",\"index\":0,\"count\":1}\n")}) {
    EXPECT_THROW(read_part(bad), BadRequest) << bad;
  }
}

TEST(MessageParts, TheInboxPutsPartsTogetherInOrderOnly) {
  Inbox inbox(100, "too large");
  const std::string a0 = part_message(1, 0, 3, "ab"), a1 = part_message(1, 1, 3, "cd"), a2 = part_message(1, 2, 3, "e");
  const std::string b0 = part_message(2, 0, 2, "xy"), b1 = part_message(2, 1, 2, "z");
  EXPECT_FALSE(inbox.add(part_of(a0)));
  EXPECT_FALSE(inbox.add(part_of(b0)));  // two messages may be on their way at once
  EXPECT_FALSE(inbox.add(part_of(a1)));
  EXPECT_EQ(inbox.add(part_of(b1)), (std::vector<std::string>{"xy", "z"}));
  EXPECT_EQ(inbox.add(part_of(a2)), (std::vector<std::string>{"ab", "cd", "e"}));
  EXPECT_EQ(inbox.open(), 0u);

  // Out of order, a first part missing, or a count that changes: the message is dropped.
  EXPECT_THROW(inbox.add(part_of(part_message(3, 1, 2, "x"))), BadRequest);
  inbox.add(part_of(part_message(4, 0, 3, "x")));
  EXPECT_THROW(inbox.add(part_of(part_message(4, 2, 3, "x"))), BadRequest);
  EXPECT_EQ(inbox.open(), 0u);
  inbox.add(part_of(part_message(5, 0, 3, "x")));
  EXPECT_THROW(inbox.add(part_of(part_message(5, 1, 2, "x"))), BadRequest);

  // Past the limit: refused with the message it was given.
  inbox.add(part_of(part_message(6, 0, 2, std::string(60, 'a'))));
  try {
    inbox.add(part_of(part_message(6, 1, 2, std::string(41, 'a'))));
    ADD_FAILURE() << "a message past the limit was taken";
  } catch (const BadRequest& e) {
    EXPECT_STREQ(e.what(), "too large");
  }
  EXPECT_EQ(inbox.open(), 0u);

  // Messages the page gave up on make room for new ones.
  for (std::uint64_t id = 10; id < 10 + 2 * Inbox::kMaxOpen; ++id) inbox.add(part_of(part_message(id, 0, 2, "x")));
  EXPECT_EQ(inbox.open(), Inbox::kMaxOpen);
}

TEST(MessageParts, TheOutboxHandsOutPartsThatNeverSplitACharacter) {
  Outbox outbox(4);
  // "é" is two bytes and "€" three: no part may end inside one.
  const std::string text = "ab\xC3\xA9" "cd\xE2\x82\xAC" "efgh";
  const json stand_in = json::parse(outbox.put(text));
  const std::uint64_t id = stand_in[kPartsKey]["id"];
  const std::uint64_t count = stand_in[kPartsKey]["count"];
  std::string joined;
  std::vector<std::string> parts;
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto part = outbox.take(id, i);
    ASSERT_TRUE(part) << i;
    EXPECT_LE(part->size(), 4u);
    EXPECT_NE(static_cast<unsigned char>((*part)[0]) & 0xC0, 0x80u) << "part " << i << " starts inside a character";
    joined += *part;
  }
  EXPECT_EQ(joined, text);
  EXPECT_EQ(outbox.kept(), 0u);  // let go with the last part
  EXPECT_FALSE(outbox.take(id, 0));

  // A text made of pieces comes out as if it were one.
  auto piece = [](std::string s) { return std::make_shared<const std::string>(std::move(s)); };
  const json pieces = json::parse(outbox.put({piece("{\"a\":"), piece("\"\xC3\xA9\xC3\xA9\xC3\xA9\""), piece("}")}));
  std::string record;
  for (std::uint64_t i = 0; i < pieces[kPartsKey]["count"]; ++i) record += *outbox.take(pieces[kPartsKey]["id"], i);
  EXPECT_EQ(record, "{\"a\":\"\xC3\xA9\xC3\xA9\xC3\xA9\"}");

  // Parts are taken in order; texts never taken make room for new ones.
  const json first = json::parse(outbox.put("0123456789"));
  EXPECT_FALSE(outbox.take(first[kPartsKey]["id"], 1));
  for (std::size_t i = 0; i < 2 * Outbox::kMaxKept; ++i) outbox.put("x");
  EXPECT_EQ(outbox.kept(), Outbox::kMaxKept);
  EXPECT_FALSE(outbox.take(first[kPartsKey]["id"], 0));
}

}  // namespace
}  // namespace app_lib
