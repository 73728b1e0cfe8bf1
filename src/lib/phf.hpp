/*
 * A hash-and-displace perfect hash. hash gives three 32-bit values per key: g picks the bucket,
 * and f1 and f2 combine with that bucket's displacement pair to give the slot. build tries seeds
 * from 1 upward and, for each seed, places the largest buckets first, searching displacement pairs
 * until every key of a bucket lands in a free slot of its own. lookup repeats the same arithmetic,
 * so it needs the seed, displacements and key count that build produced.
 */
#pragma once
// Static perfect hash (hash-and-displace, five keys per bucket): shared by the
// embed tool, which searches the displacements, and the shell, which looks keys up.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace app_lib::phf {

struct Hashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

// Scrambles all 64 bits, so neighbouring seeds give unrelated starting states.
constexpr std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

constexpr Hashes hash(std::string_view key, std::uint64_t seed) {
  // The seed is folded into the start value, so each seed yields a new set of hashes for the same
  // keys.
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix(seed);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix(h);
  const std::uint64_t b = mix(a);
  // g is the high half of a, f1 its low half, and f2 the low half of b.
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a),
          static_cast<std::uint32_t>(b)};
}

using Displacement = std::pair<std::uint32_t, std::uint32_t>;

constexpr std::size_t slot(const Hashes& h, const Displacement& d, std::size_t len) {
  // For example, with d = (2, 1), f1 = 10, f2 = 3 and len 7: (1 + 20 + 3) % 7 = 3. The sum wraps
  // at 2^32 before the modulo, and build and lookup compute it the same way.
  return static_cast<std::size_t>((d.second + h.f1 * d.first + h.f2) % static_cast<std::uint32_t>(len));
}

// Candidate slot of a key; the caller compares the stored key to reject misses.
constexpr std::optional<std::size_t> lookup(std::string_view key, std::uint64_t seed,
                                            std::span<const Displacement> displacements,
                                            std::size_t len) {
  // An empty layout gives no candidate slot for any key.
  if (len == 0 || displacements.empty()) return std::nullopt;
  const Hashes h = hash(key, seed);
  // The bucket count is taken from displacements.size(), which matches the bucket count build
  // used.
  return slot(h, displacements[h.g % displacements.size()], len);
}

struct Layout {
  std::uint64_t seed = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> order;  // order[slot] = index of the key placed there
};

// Searches seeds and displacements until every key has a slot of its own.
// Keys must be distinct.
inline Layout build(std::span<const std::string_view> keys) {
  const std::size_t n = keys.size();
  Layout layout;
  // No keys give seed 0 and no displacements, which lookup answers with nothing.
  if (n == 0) return layout;
  // Rounds up to five keys per bucket: 12 keys make 3 buckets.
  const std::size_t buckets = (n + 4) / 5;
  // The seed loop has no bound; it ends only when every bucket has been placed.
  for (std::uint64_t seed = 1;; ++seed) {
    std::vector<Hashes> hashes;
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i) {
      hashes.push_back(hash(keys[i], seed));
      members[hashes.back().g % buckets].push_back(i);
    }
    std::vector<std::size_t> by_size(buckets);
    for (std::size_t b = 0; b < buckets; ++b) by_size[b] = b;
    // Buckets are placed largest first while most slots are free; the stable sort keeps ties in
    // index order, so the same keys always give the same layout.
    std::stable_sort(by_size.begin(), by_size.end(),
                     [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });

    std::vector<Displacement> disp(buckets, {0, 0});
    std::vector<std::optional<std::size_t>> taken(n);
    bool failed = false;
    for (std::size_t b : by_size) {
      bool placed = false;
      // Each bucket gets up to n × n trials, with d1 and d2 each from 0 to n - 1.
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          std::vector<std::size_t> slots;
          bool ok = true;
          for (std::size_t k : members[b]) {
            const std::size_t s = slot(hashes[k], {d1, d2}, n);
            // A slot must be free, and not already chosen by an earlier key of the same bucket.
            if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
              ok = false;
              break;
            }
            slots.push_back(s);
          }
          if (!ok) continue;
          for (std::size_t j = 0; j < slots.size(); ++j) taken[slots[j]] = members[b][j];
          disp[b] = {d1, d2};
          placed = true;
        }
      }
      if (!placed) {
        failed = true;
        break;
      }
    }
    // If any bucket cannot be placed, everything is rebuilt with the next seed.
    if (failed) continue;
    layout.seed = seed;
    layout.displacements = disp;
    layout.order.resize(n);
    // n distinct keys fill n distinct slots, so every slot is taken and the dereference holds.
    for (std::size_t s = 0; s < n; ++s) layout.order[s] = *taken[s];
    return layout;
  }
}

}  // namespace app_lib::phf
