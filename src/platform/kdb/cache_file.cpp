#include "platform/kdb/cache_file.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/kdb/database.h"
#include "platform/kdb/database_impl.h"
#include "platform/kdb/file_flusher.h"
#include "platform/kdb/page_memory.h"
#include "utilities/memory/large_array.h"

namespace {

constexpr int32_t kMaxPageSize = 1 << 30;

struct Page {
  int32_t kind = 0, owner = 0, flag = 0;
  int32_t capacity = 0, curSize = 0;
  char* data = nullptr;  // capacity bytes of the cache's page memory
  bool dirty = false;
  bool locked = false;
  // Made without its row's checksum (the checksum of zeros), which the next
  // commit stores unless it writes the page anyway.
  bool owesChecksum = false;
};

KdfResult fault(const char* op) {
  if (!KdbFaultInjector::armed()) return KdfSuccess;
  return static_cast<KdfResult>(KdbFaultInjector::check(op));
}

uint64_t mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// The checksum of a stored page: its number, sizes and the size bytes it
// stores (zeros when data is null). Any change of one of them changes it,
// barring chance. Taken a word at a time, so that packing can take it
// along while it reads the same words.
class PageHash {
 public:
  PageHash(int32_t id, int32_t capacity, int32_t size)
      : h_(mix(mix(0x243F6A8885A308D3ull ^ (uint64_t(uint32_t(id)) << 32 | uint32_t(capacity))) ^ uint32_t(size))) {}
  // The word at each multiple of 8 below the size, in order.
  void add(uint64_t word) {
    h_ = (h_ ^ word) * 0xFF51AFD7ED558CCDull;
    h_ ^= h_ >> 32;
  }
  // Then the bytes past the last whole word (none of them when data is null).
  int64_t finish(const char* data, int32_t size) {
    const int32_t i = size & ~7;
    uint64_t tail = 0;
    if (data && size > i) std::memcpy(&tail, data + i, size_t(size - i));
    const uint64_t h = mix(h_ ^ tail ^ uint64_t(size - i) << 56);
    int64_t stored;
    std::memcpy(&stored, &h, 8);
    return stored;
  }

 private:
  uint64_t h_;
};

int64_t pageChecksum(int32_t id, int32_t capacity, int32_t size, const char* data) {
  PageHash hash(id, capacity, size);
  for (int32_t i = 0; i + 8 <= size; i += 8) {
    uint64_t word = 0;
    if (data) std::memcpy(&word, data + i, 8);
    hash.add(word);
  }
  return hash.finish(data, size);
}

// The packed form of a page's bytes: one byte giving a stride k, then the
// bytes' differences from the byte k before (the first k bytes as they are;
// none when k is 0) in groups of 8 (the last may be shorter), each group one
// byte telling which of them are not zero, then those bytes in order.
// Records and index entries repeat with a fixed length, with ids and
// offsets that grow by small steps: packed, they take about a third of
// their size.
size_t packedBound(int32_t size) { return 1 + size_t(size) + size_t(size + 7) / 8 + 8; }

// Entry lengths of the stores' pages (index entries of 8 to 32 bytes,
// records of 72 and 124) and multiples at which a run of entries repeats
// (a mesh's regular steps can recur only every second or fourth entry).
constexpr uint8_t kStrides[] = {0, 4, 8, 12, 16, 20, 24, 32, 72, 80, 124, 128, 144};

uint8_t deltaAt(const uint8_t* p, int32_t i, int32_t k) {
  return k > 0 && i >= k ? uint8_t(p[i] - p[i - k]) : p[i];
}

// Eight bytes at a time, where all eight are differences (i >= k) or k is 0:
// deltaAt of bytes i to i + 7 in one word, byte b of it the byte at i + b.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kHigh = 0x8080808080808080ull;
uint64_t deltasAt(const uint8_t* p, int32_t i, int32_t k) {
  uint64_t a, b = 0;
  std::memcpy(&a, p + i, 8);
  if (k > 0) std::memcpy(&b, p + i - k, 8);
  return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);  // bytewise a - b
}
// The high bit of each byte of word that is not zero.
uint64_t nonZeroBytes(uint64_t word) { return (((word & ~kHigh) + ~kHigh) | word) & kHigh; }
// How many bytes of word are not zero: the ones and zeros of nonZeroBytes
// summed into the top byte by one multiply (the builds target no popcount
// instruction, and the library's call costs several times this).
int32_t countNonZeroBytes(uint64_t word) {
  return int32_t(((nonZeroBytes(word) >> 7) * 0x0101010101010101ull) >> 56);
}

constexpr int32_t kWindow = 256;  // the length of a sample

// How many of the bytes from i on, in whole groups of 16 before end, differ
// from the byte k before (k 0: are not zero), i >= k and end - i at most a
// sample; i moves past them. 16 lane compares at a time, each lane counting
// its equal bytes.
int32_t nonZeroDeltas16(const uint8_t* p, int32_t& i, int32_t end, int32_t k) {
#if defined(__SSE2__)
  static_assert(kWindow / 16 <= 255, "a lane's count fits its byte");
  const __m128i zero = _mm_setzero_si128();
  __m128i equal = zero;
  const int32_t from = i;
  for (; i + 16 <= end; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = k > 0 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - k)) : zero;
    equal = _mm_sub_epi8(equal, _mm_cmpeq_epi8(a, b));  // all ones where equal: one more
  }
  const __m128i sums = _mm_sad_epu8(equal, zero);
  return (i - from) - (_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#else
  (void)p, (void)i, (void)end, (void)k;
  return 0;
#endif
}

// The stride that leaves the fewest bytes not zero in a few samples of the page.
int32_t pickStride(const uint8_t* p, int32_t size) {
  const int32_t starts[] = {size / 4, 3 * (size / 4)};
  int32_t best = 0;
  int64_t bestCost = INT64_MAX;
  for (uint8_t k : kStrides) {
    int64_t cost = 0;
    for (int32_t start : starts) {
      const int32_t end = std::min(size, start + kWindow);
      int32_t i = start;
      for (; i < end && i < k; ++i) cost += deltaAt(p, i, k) != 0;
      cost += nonZeroDeltas16(p, i, end, k);
      for (; i + 8 <= end; i += 8) cost += countNonZeroBytes(deltasAt(p, i, k));
      for (; i < end; ++i) cost += deltaAt(p, i, k) != 0;
    }
    if (cost < bestCost) {
      bestCost = cost;
      best = k;
    }
  }
  return best;
}

// Appends the packed group of differences d (byte b of it that of the
// group's byte b) at out + o: its mask, then its bytes that are not zero.
// Bit b of the mask is the high bit of byte b of nonZeroBytes: the multiply
// moves each to its place in the top byte, no two adding up.
inline void packGroup(uint64_t d, uint8_t* out, size_t& o) {
  uint8_t* mask = out + o++;
  if (d == 0) {  // most groups of a regular page
    *mask = 0;
    return;
  }
  const uint64_t kept = nonZeroBytes(d);
  *mask = uint8_t(((kept >> 7) * 0x0102040810204080ull) >> 56);
  for (uint64_t bits = kept; bits != 0; bits &= bits - 1) out[o++] = uint8_t(d >> (__builtin_ctzll(bits) & ~7));
}

// The differences of the group at i byte by byte, for groups that are short
// or begin before k.
uint64_t groupDeltas(const uint8_t* p, int32_t i, int32_t size, int32_t k) {
  uint64_t d = 0;
  for (int32_t b = 0; b < std::min(8, size - i); ++b) d |= uint64_t(deltaAt(p, i + b, k)) << 8 * b;
  return d;
}

uint64_t wordAt(const uint8_t* p, int32_t i) {
  uint64_t w;
  std::memcpy(&w, p + i, 8);
  return w;
}

// Packs size bytes into out (packedBound(size) bytes); the packed length.
// hash (may be null) takes the whole words on the way: its multiplies wait
// on each other, and the packing fills the time between them.
size_t packBytes(const char* in, int32_t size, uint8_t* out, PageHash* hash = nullptr) {
  const auto* p = reinterpret_cast<const uint8_t*>(in);
  const int32_t k = pickStride(p, size);
  out[0] = uint8_t(k);
  size_t o = 1;
  int32_t i = 0;
  for (; i < size && i < k; i += 8) {
    if (hash && i + 8 <= size) hash->add(wordAt(p, i));
    packGroup(groupDeltas(p, i, size, k), out, o);
  }
  // Whole groups past the first k bytes: a word at a time.
  if (hash)
    for (; i + 8 <= size; i += 8) {
      hash->add(wordAt(p, i));
      packGroup(deltasAt(p, i, k), out, o);
    }
  for (; i + 8 <= size; i += 8) packGroup(deltasAt(p, i, k), out, o);
  if (i < size) packGroup(groupDeltas(p, i, size, k), out, o);
  return o;
}

// Unpacks n packed bytes into the first length bytes of out; false when
// they do not make exactly that many.
bool unpackBytes(const uint8_t* in, size_t n, char* out, int32_t length) {
  auto* q = reinterpret_cast<uint8_t*>(out);
  if (n < 1) return false;
  const int32_t k = in[0];
  size_t i = 1;
  for (int32_t o = 0; o < length; o += 8) {
    if (i >= n) return false;
    const uint32_t m = in[i++];
    const int32_t group = std::min(8, length - o);
    if ((m >> group) != 0 || i + __builtin_popcount(m) > n) return false;
    if (group == 8 && (k == 0 || (k >= 8 && o >= k))) {
      // A whole group whose bytes k before are all written: in one word.
      uint64_t v = 0, before = 0;
      for (int32_t b = 0; m != 0 && b < 8; ++b) {
        const bool keep = m >> b & 1;
        v |= uint64_t(keep ? in[i] : 0) << 8 * b;
        i += keep;
      }
      if (k > 0) std::memcpy(&before, q + o - k, 8);
      const uint64_t sum = ((v & ~kHigh) + (before & ~kHigh)) ^ ((v ^ before) & kHigh);  // bytewise
      std::memcpy(q + o, &sum, 8);
      continue;
    }
    for (int32_t b = 0; b < group; ++b) {
      const bool keep = m >> b & 1;
      const uint8_t v = keep ? in[i] : 0;
      i += keep;
      q[o + b] = k > 0 && o + b >= k ? uint8_t(v + q[o + b - k]) : v;
    }
  }
  return i == n;
}

// How a page row's data holds its bytes (its packed column): as they are,
// in the packed form above, or that form deflated. Pages of a mesh are
// regular enough that deflate finds a packed page's masks and steps
// repeated: at its fastest level it takes a packed page to a tenth or so,
// in less time than the packing itself.
enum PageForm { kAsIs = 0, kPacked = 1, kDeflated = 2 };

// The shortest form of each page a write-back stores, with one deflate
// stream for them all.
class PagePacker {
 public:
  PagePacker() = default;
  PagePacker(const PagePacker&) = delete;
  PagePacker& operator=(const PagePacker&) = delete;
  ~PagePacker() {
    if (ready_) deflateEnd(&z_);
  }

  // Buffers for pages whose packed bound is up to room bytes: 2 * room
  // bytes at buffers, which the caller keeps while the packer lives. pack
  // then allocates nothing for such pages.
  void lend(uint8_t* buffers, size_t room) {
    packed_ = buffers;
    deflated_ = buffers + room;
    room_ = room;
  }

  // The form of size bytes that stores them shortest (kAsIs when no other
  // is shorter); *bytes and *length tell what to store.
  // hash (may be null) takes the page's whole words.
  PageForm pack(const char* in, int32_t size, const void** bytes, size_t* length, PageHash* hash = nullptr) {
    *bytes = in;
    *length = size_t(size);
    if (packedBound(size) > room_) {
      own_.resize(2 * packedBound(size));
      lend(own_.data(), packedBound(size));
    }
    const size_t n = packBytes(in, size, packed_, hash);
    if (n >= size_t(size)) return kAsIs;
    *bytes = packed_;
    *length = n;
    if (!ready_) {
      if (deflateInit2(&z_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return fellShort();
      ready_ = true;
    } else if (deflateReset(&z_) != Z_OK) {
      return fellShort();
    }
    // Room for one byte less than the packed form: what does not finish
    // in it is not shorter.
    z_.next_in = packed_;
    z_.avail_in = uInt(n);
    z_.next_out = deflated_;
    z_.avail_out = uInt(n - 1);
    if (n < 2 || deflate(&z_, Z_FINISH) != Z_STREAM_END) return kPacked;
    *bytes = deflated_;
    *length = z_.total_out;
    return kDeflated;
  }

  // Whether a pack since the last ask could not try deflate (no memory for
  // its stream), so that its form may differ from another packer's.
  bool fellShortSinceAsked() { return std::exchange(fellShort_, false); }

 private:
  PageForm fellShort() {
    fellShort_ = true;
    return kPacked;
  }

  z_stream z_{};
  bool ready_ = false;
  bool fellShort_ = false;
  std::vector<uint8_t> own_;  // the buffers when none were lent
  uint8_t* packed_ = nullptr;
  uint8_t* deflated_ = nullptr;
  size_t room_ = 0;
};

// Inflates n deflated bytes and unpacks them into the first length bytes of
// out; false unless they make exactly one packed form of that many bytes.
bool inflateBytes(const uint8_t* in, size_t n, char* out, int32_t length) {
  struct Inflater {
    z_stream z{};
    bool ready = false;
    std::vector<uint8_t> packed;
    ~Inflater() {
      if (ready) inflateEnd(&z);
    }
  };
  thread_local Inflater f;
  if (!f.ready) {
    if (inflateInit2(&f.z, -15) != Z_OK) return false;
    f.ready = true;
  } else if (inflateReset(&f.z) != Z_OK) {
    return false;
  }
  const size_t room = packedBound(length);
  if (f.packed.size() < room) f.packed.resize(room);
  f.z.next_in = const_cast<Bytef*>(in);
  f.z.avail_in = uInt(n);
  f.z.next_out = f.packed.data();
  f.z.avail_out = uInt(room);
  if (inflate(&f.z, Z_FINISH) != Z_STREAM_END || f.z.avail_in != 0) return false;
  return unpackBytes(f.packed.data(), f.z.total_out, out, length);
}

KdfResult damaged(Database::Impl* db, int32_t id, const char* what) {
  KdbSession::message(db->path + ": page " + std::to_string(id) + " is damaged: " + what, 2);
  return KdfDamaged;
}

// Checks a page row whose sizes and bytes the statement gives from column
// first on (capacity, current size, data, checksum, packed). The bytes,
// unpacked when packed and zero-filled to the capacity, are checked in data
// (capacity bytes the caller gives), or in a buffer of the check's own when
// data is null.
KdfResult checkRow(Database::Impl* db, sqlite3_stmt* st, int first, int32_t id, char* data) {
  const int32_t cap = sqlite3_column_int(st, first);
  const int32_t cur = sqlite3_column_int(st, first + 1);
  const void* bytes = sqlite3_column_blob(st, first + 2);
  const int n = sqlite3_column_bytes(st, first + 2);
  const int64_t form = sqlite3_column_int64(st, first + 4);
  const bool packed = form != kAsIs;
  if (cap <= 0 || cap > kMaxPageSize || cur < 0 || cur > cap || (!packed && n > cap))
    return damaged(db, id, "its sizes do not fit together");
  if (form != kAsIs && form != kPacked && form != kDeflated) return damaged(db, id, "its packed form is unknown");
  std::unique_ptr<char[]> own;
  if (!data) {
    own.reset(new (std::nothrow) char[cap]);
    if (!own) return KdfNoMemory;
    data = own.get();
  }
  int32_t length = n;
  if (packed) {
    length = cur;
    const auto* in = static_cast<const uint8_t*>(bytes);
    if (!(form == kPacked ? unpackBytes(in, size_t(n), data, cur) : inflateBytes(in, size_t(n), data, cur)))
      return damaged(db, id, "its packed bytes do not make its size");
  } else if (n > 0) {
    std::memcpy(data, bytes, n);
  }
  std::memset(data + length, 0, size_t(cap - length));
  if (db->pageChecksums && sqlite3_column_type(st, first + 3) != SQLITE_NULL &&
      sqlite3_column_int64(st, first + 3) != pageChecksum(id, cap, cur, data))
    return damaged(db, id, "its bytes do not match their checksum");
  return KdfSuccess;
}

// What goes into a page's row besides its sizes: its stored form, the
// bytes to store and the checksum of the page's own bytes.
struct RowBytes {
  uint8_t* kept = nullptr;  // room for a helper's copy of the packer's bytes
  const void* bytes = nullptr;
  size_t length = 0;
  PageForm form = kAsIs;
  int64_t checksum = 0;
};

// Makes the row of page p with packer (packing: the file stores pages
// packed and with checksums). A kept row copies the packer's bytes
// into out.kept, which must have room for the packed bound of the page's
// size (nothing here allocates then); otherwise the row points into the
// packer or the page until the packer's next use.
void makeRow(bool packing, int32_t id, const Page& p, PagePacker& packer, bool keep, RowBytes& out) {
  out.bytes = p.data;
  out.length = size_t(p.curSize);
  out.form = kAsIs;
  if (packing && p.data) {
    PageHash hash(id, p.capacity, p.curSize);
    out.form = packer.pack(p.data, p.curSize, &out.bytes, &out.length, &hash);
    out.checksum = hash.finish(p.data, p.curSize);
  } else {
    out.checksum = pageChecksum(id, p.capacity, p.curSize, p.data);
  }
  if (keep && out.form != kAsIs) {
    std::memcpy(out.kept, out.bytes, out.length);
    out.bytes = out.kept;
  }
}

int helperCount() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 1 ? static_cast<int>(std::min(3u, cores - 1)) : 0;
}

// Memory for the copies and rows one helper makes: carved from mappings of
// a few megabytes, first written by the helper, given back whole.
class RowArena {
 public:
  static constexpr size_t kChunk = size_t(8) << 20;
  RowArena() = default;
  RowArena(RowArena&& o) noexcept
      : chunks_(std::move(o.chunks_)), next_(std::exchange(o.next_, nullptr)), left_(std::exchange(o.left_, 0)) {}
  RowArena& operator=(RowArena&&) = delete;
  ~RowArena() {
    for (const auto& [base, size] : chunks_) UnmapZeroed(base, size, true);
  }
  // n bytes; null when there is no memory.
  uint8_t* take(size_t n) {
    n = (n + 63) & ~size_t(63);
    if (n > left_) {
      const size_t size = std::max(kChunk, n);
      auto* p = static_cast<uint8_t*>(MapZeroed(size, true));
      if (!p) return nullptr;
      try {
        chunks_.emplace_back(p, size);
      } catch (const std::bad_alloc&) {
        UnmapZeroed(p, size, true);
        return nullptr;
      }
      next_ = p;
      left_ = size;
    }
    uint8_t* p = next_;
    next_ += n;
    left_ -= n;
    return p;
  }

 private:
  std::vector<std::pair<uint8_t*, size_t>> chunks_;
  uint8_t* next_ = nullptr;
  size_t left_ = 0;
};

// A row made ahead is taken at the commit only for a page whose bytes are
// still those it was made of, told by a keyed 128-bit digest (the rounds of
// SipHash-2-4, its 128-bit finish) under a key drawn once a process, so that
// no page can be written to match another's digest without the key.
struct PageDigest {
  uint64_t a = 0, b = 0;
  bool operator==(const PageDigest&) const = default;
};

struct DigestKey {
  uint64_t k0, k1;
};

const DigestKey& digestKey() {
  // Drawn on the first pack-ahead's thread; without a source of entropy the
  // clock and this process's addresses stand in, unknown to any deck.
  static const DigestKey key = [] {
    try {
      std::random_device device;
      auto word = [&] { return (uint64_t(device()) << 32) ^ uint64_t(device()); };
      return DigestKey{word(), word()};
    } catch (...) {
      const uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
      const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(&key)) ^ uint64_t(reinterpret_cast<uintptr_t>(&t));
      return DigestKey{t * 0x9e3779b97f4a7c15ull ^ a, std::rotl(a, 29) ^ ~t};
    }
  }();
  return key;
}

PageDigest digestOf(const char* bytes, size_t length) {
  const DigestKey& key = digestKey();
  uint64_t v0 = key.k0 ^ 0x736f6d6570736575ull, v1 = key.k1 ^ 0x646f72616e646f6dull ^ 0xee,
           v2 = key.k0 ^ 0x6c7967656e657261ull, v3 = key.k1 ^ 0x7465646279746573ull;
  auto round = [&] {
    v0 += v1; v1 = std::rotl(v1, 13); v1 ^= v0; v0 = std::rotl(v0, 32);
    v2 += v3; v3 = std::rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = std::rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = std::rotl(v1, 17); v1 ^= v2; v2 = std::rotl(v2, 32);
  };
  auto take = [&](uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  };
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t m;
    std::memcpy(&m, bytes + i, 8);
    take(m);
  }
  uint64_t last = uint64_t(length & 0xff) << 56;
  for (size_t j = 0; i + j < length; ++j) last |= uint64_t(uint8_t(bytes[i + j])) << (8 * j);
  take(last);
  v2 ^= 0xee;
  for (int r = 0; r < 4; ++r) round();
  PageDigest d;
  d.a = v0 ^ v1 ^ v2 ^ v3;
  v1 ^= 0xdd;
  for (int r = 0; r < 4; ++r) round();
  d.b = v0 ^ v1 ^ v2 ^ v3;
  return d;
}

// Rows made on helper threads during a long run of other work, from copies
// of pages as they stood when it began. The run may still write a page (no
// one tells the cache), so a write-back takes a row only when the page's
// number, capacity and current size are still those it was made of and its
// bytes still have their digest: then it is exactly the row the write-back
// would make.
class PackAhead {
 public:
  struct Row {
    int32_t id = 0, capacity = 0, size = 0;
    const char* page = nullptr;  // the page's bytes, read only to copy them
    PageDigest digest;           // of the bytes the row was made of
    RowBytes row;
    bool made = false;
    bool earlier = false;  // copy and row are an earlier request's, to be checked
  };

  PackAhead(std::vector<Row> rows, std::unique_ptr<FileFlusher> flusher)
      : rows_(std::move(rows)), flusher_(std::move(flusher)) {}
  PackAhead(const PackAhead&) = delete;
  PackAhead& operator=(const PackAhead&) = delete;
  ~PackAhead() { stop(); }

  // False when no helper started. While the run goes on, what it has
  // SQLite write to the file is flushed now and then, so that the commit's
  // sync finds little left beside the rows.
  bool start(int helpers) {
    arenas_.resize(size_t(helpers));
    for (int i = 0; i < helpers; ++i) {
      try {
        helpers_.emplace_back([this, i] { work(arenas_[size_t(i)]); });
      } catch (...) {
        break;  // no thread, or no memory for its state
      }
    }
    if (helpers_.empty()) return false;
    flusher_->start(kFlushEvery);  // goes on if it ran for an earlier request
    return true;
  }
  // Each helper ends the row it is making and stops.
  void stop() {
    handOver();
    if (flusher_) flusher_->stop();
  }
  // Stops as stop does, but the file goes on being flushed by what it returns.
  std::unique_ptr<FileFlusher> handOver() {
    stopping_ = true;
    join();
    return std::move(flusher_);
  }
  // Once stopped: gives r the row made of its page at its sizes, if any,
  // for r's helper to keep if the page still matches its copy.
  void lend(Row& r) {
    const Row* made = find(r.id);
    if (!made || made->capacity != r.capacity || made->size != r.size) return;
    r.digest = made->digest;
    r.row = made->row;
    r.earlier = true;
  }
  // Once stopped: the memory of its rows, for a request it lent rows to.
  std::vector<RowArena> arenas() { return std::move(arenas_); }
  void keep(std::vector<RowArena> arenas) {
    for (RowArena& a : arenas) kept_.push_back(std::move(a));
  }
  // Waits for the helpers to make every row; how many they made.
  size_t finish() {
    join();
    return size_t(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return r.made; }));
  }
  // Once stopped: for each page (ids[i], *pages[i]) its row made here when
  // the page still matches its copy, else null. Compared on up to helpers
  // threads besides this one.
  std::vector<const Row*> matching(const std::vector<int32_t>& ids, const std::vector<const Page*>& pages,
                                   int helpers) const {
    std::vector<const Row*> out(ids.size(), nullptr);
    constexpr size_t kChunk = 64;
    std::atomic<size_t> next{0};
    auto compare = [&] {
      for (size_t from; (from = next.fetch_add(kChunk, std::memory_order_relaxed)) < ids.size();)
        for (size_t i = from; i < std::min(ids.size(), from + kChunk); ++i) {
          const Row* r = find(ids[i]);
          if (r && stillMatches(*r, ids[i], *pages[i])) out[i] = r;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers && ids.size() > kChunk * size_t(i + 1); ++i) {
      try {
        threads.emplace_back(compare);
      } catch (...) {
        break;
      }
    }
    compare();
    for (std::thread& t : threads) t.join();
    return out;
  }

 private:
  void join() {
    for (std::thread& t : helpers_) t.join();
    helpers_.clear();
  }

  // The row made of page id, or null (rows_ is in page order).
  const Row* find(int32_t id) const {
    auto it = std::lower_bound(rows_.begin(), rows_.end(), id, [](const Row& r, int32_t v) { return r.id < v; });
    return it != rows_.end() && it->id == id && it->made ? &*it : nullptr;
  }
  static bool stillMatches(const Row& r, int32_t id, const Page& p) {
    return r.id == id && r.capacity == p.capacity && r.size == p.curSize && p.data &&
           digestOf(p.data, size_t(r.size)) == r.digest;
  }

  void work(RowArena& arena) {
    PagePacker packer;
    std::vector<char> copy;
    while (!stopping_.load(std::memory_order_relaxed)) {
      const size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= rows_.size()) return;
      make(rows_[i], packer, arena, copy);
    }
  }

  // Without memory for the copy or the row the page is left to the write-back.
  // The copy is the helper's own and is reused: what the row is checked by at
  // the commit is its digest, so that the rows made ahead do not hold a second
  // image of every page they were made of.
  static void make(Row& r, PagePacker& packer, RowArena& arena, std::vector<char>& copy) {
    if (r.earlier && digestOf(r.page, size_t(r.size)) == r.digest) {
      r.made = true;
      return;
    }
    try {
      if (copy.size() < size_t(r.size)) copy.resize(size_t(r.size));
    } catch (const std::bad_alloc&) {
      return;
    }
    std::memcpy(copy.data(), r.page, size_t(r.size));
    Page p;
    p.capacity = r.capacity;
    p.curSize = r.size;
    p.data = copy.data();
    try {
      makeRow(true, r.id, p, packer, false, r.row);
    } catch (const std::bad_alloc&) {
      return;
    }
    if (packer.fellShortSinceAsked()) return;
    // A row as is is the copy's bytes; a packed one the packer's.
    uint8_t* kept = arena.take(r.row.length);
    if (!kept) return;
    std::memcpy(kept, r.row.bytes, r.row.length);
    r.row.bytes = kept;
    r.digest = digestOf(copy.data(), size_t(r.size));
    r.made = true;
  }

  static constexpr std::chrono::milliseconds kFlushEvery{50};

  std::vector<Row> rows_;
  std::vector<RowArena> arenas_;  // one a helper
  std::vector<RowArena> kept_;    // an earlier request's, for the rows it lent
  std::unique_ptr<FileFlusher> flusher_;
  std::vector<std::thread> helpers_;
  std::atomic<size_t> next_{0};
  std::atomic<bool> stopping_{false};
};

std::string rowColumns(const Database::Impl* db) {
  return std::string("capacity, cur_size, data, ") + (db->pageChecksums ? "checksum, " : "NULL, ") +
         (db->pagePacking ? "packed" : "0");
}

}  // namespace

struct CacheFile::Impl {
  Database::Impl* db;
  PageMemory memory;  // outlives the pages that point into it
  std::unordered_map<int32_t, Page> pages;
  // The number of the next new row, good for the transaction (and the
  // rollbacks count) it was read in; 0 when it must be read again.
  int64_t nextId = 0;
  uint64_t nextIdTxn = 0, nextIdRollbacks = 0;
  // Declared after the page memory its helpers read, so that it stops first.
  std::unique_ptr<PackAhead> ahead;
  size_t takenAhead = 0;  // rows the last write-back took from it

  void forget(std::unordered_map<int32_t, Page>::iterator it) {
    memory.give(it->second.data, it->second.capacity);
    pages.erase(it);
  }

  // Reads the stored row of a page into p (a fresh buffer unless p has one
  // of the right capacity). KdfNoSuchPage when the row is gone.
  KdfResult read(int32_t id, Page* p) {
    sqlite3_stmt* st =
        db->prepare("SELECT kind, owner, flag, " + rowColumns(db) + " FROM kdb_page WHERE id=?");
    if (!st) return KdfIoError;
    sqlite3_bind_int(st, 1, id);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
      sqlite3_reset(st);
      return rc == SQLITE_DONE ? KdfNoSuchPage : KdfIoError;
    }
    const int32_t cap = sqlite3_column_int(st, 3);
    char* data = cap > 0 && cap <= kMaxPageSize ? memory.take(cap) : nullptr;
    KdfResult r = cap > 0 && cap <= kMaxPageSize && !data ? KdfNoMemory : checkRow(db, st, 3, id, data);
    if (r != KdfSuccess) {
      memory.give(data, cap);
      sqlite3_reset(st);
      return r;
    }
    // Addresses of a page that keeps its capacity stay where they were.
    if (p->data && p->capacity == cap) {
      std::memcpy(p->data, data, cap);
      memory.give(data, cap);
    } else {
      memory.give(p->data, p->capacity);
      p->data = data;
    }
    p->kind = sqlite3_column_int(st, 0);
    p->owner = sqlite3_column_int(st, 1);
    p->flag = sqlite3_column_int(st, 2);
    p->capacity = cap;
    p->curSize = sqlite3_column_int(st, 4);
    p->dirty = false;
    p->owesChecksum = false;
    sqlite3_reset(st);
    return KdfSuccess;
  }

  KdfResult get(int32_t id, Page** out) {
    if (!db->db) return KdfNotOpen;
    auto it = pages.find(id);
    if (it != pages.end()) {
      *out = &it->second;
      return KdfSuccess;
    }
    if (id <= 0) return KdfNoSuchPage;
    Page p;
    if (KdfResult r = read(id, &p); r != KdfSuccess) return r;
    *out = &(pages[id] = std::move(p));
    return KdfSuccess;
  }
};

CacheFile::CacheFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CacheFile::~CacheFile() = default;

namespace {

// Steps a statement on the page store's own rows and resets it. Those are
// not rows callers read, so the rows mark leaves their changes out.
int stepPageRow(Database::Impl* db, sqlite3_stmt* st) {
  const int64_t before = sqlite3_total_changes64(db->db);
  const int rc = sqlite3_step(st);
  sqlite3_reset(st);
  db->pageRowChanges += sqlite3_total_changes64(db->db) - before;
  return rc;
}

}  // namespace

KdfResult CacheFile::allocPage(int32_t* page, int32_t size, int32_t kind, int32_t owner, int32_t flag) {
  if (KdfResult f = fault("allocPage"); f != KdfSuccess) return f;
  Impl& c = *impl_;
  if (!page) return KdfBadSize;
  *page = 0;
  if (!c.db->db) return KdfNotOpen;
  if (size <= 0 || size > kMaxPageSize) return KdfBadSize;
  if (c.db->ensureWritable() != KdbResult::Success) return c.db->readOnly ? KdfReadOnly : KdfIoError;
  // The row's number is the next rowid, as SQLite would give it.
  if (c.nextIdTxn != c.db->txnsBegun || c.nextIdRollbacks != c.db->rollbacks) c.nextId = 0;
  if (c.nextId <= 0) {
    c.nextIdTxn = c.db->txnsBegun;
    c.nextIdRollbacks = c.db->rollbacks;
    sqlite3_stmt* last = c.db->prepare("SELECT coalesce(max(id), 0) FROM kdb_page");
    if (!last) return KdfIoError;
    const int rc = sqlite3_step(last);
    c.nextId = rc == SQLITE_ROW ? sqlite3_column_int64(last, 0) + 1 : 0;
    sqlite3_reset(last);
  }
  const int64_t id = c.nextId;
  c.nextId = 0;  // until the row is in
  if (id <= 0 || id > INT32_MAX) return KdfIoError;
  Page p;
  p.data = c.memory.take(size);
  if (!p.data) return KdfNoMemory;
  // The row says size bytes of zeros. Its checksum waits for the commit:
  // almost every new page is written before then, with a checksum of its own.
  sqlite3_stmt* st =
      c.db->prepare("INSERT INTO kdb_page(id, kind, owner, flag, capacity, cur_size, data) VALUES(?,?,?,?,?,?,x'')");
  if (!st) {
    c.memory.give(p.data, size);
    return KdfIoError;
  }
  sqlite3_bind_int64(st, 1, id);
  sqlite3_bind_int(st, 2, kind);
  sqlite3_bind_int(st, 3, owner);
  sqlite3_bind_int(st, 4, flag);
  sqlite3_bind_int(st, 5, size);
  sqlite3_bind_int(st, 6, size);
  if (stepPageRow(c.db, st) != SQLITE_DONE) {
    c.memory.give(p.data, size);
    return KdfIoError;
  }
  c.nextId = id + 1;
  p.kind = kind;
  p.owner = owner;
  p.flag = flag;
  p.capacity = size;
  p.curSize = size;
  p.owesChecksum = c.db->pageChecksums;
  // The row says size bytes of zeros until the page is written.
  c.pages[static_cast<int32_t>(id)] = std::move(p);
  *page = static_cast<int32_t>(id);
  return KdfSuccess;
}

KdfResult CacheFile::addrForRead(int32_t page, void** address, int32_t) {
  if (KdfResult f = fault("addrForRead"); f != KdfSuccess) return f;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (address) *address = p->data;
  return KdfSuccess;
}

KdfResult CacheFile::addrForWrite(int32_t page, void** address) {
  if (KdfResult f = fault("addrForWrite"); f != KdfSuccess) return f;
  if (impl_->db->readOnly) return KdfReadOnly;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  p->dirty = true;
  if (address) *address = p->data;
  return KdfSuccess;
}

KdfResult CacheFile::lockPageInMemory(int32_t page) {
  if (KdfResult f = fault("lockPageInMemory"); f != KdfSuccess) return f;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  p->locked = true;
  return KdfSuccess;
}

KdfResult CacheFile::unlockAllPagesInMemory(int32_t kind, int32_t owner) {
  if (KdfResult f = fault("unlockAllPagesInMemory"); f != KdfSuccess) return f;
  if (!impl_->db->db) return KdfNotOpen;
  for (auto& [id, p] : impl_->pages)
    if (p.kind == kind && p.owner == owner) p.locked = false;
  return KdfSuccess;
}

KdfResult CacheFile::deletePage(int32_t page) {
  if (KdfResult f = fault("deletePage"); f != KdfSuccess) return f;
  Impl& c = *impl_;
  if (!c.db->db) return KdfNotOpen;
  if (c.db->readOnly) return KdfReadOnly;
  if (c.db->ensureWritable() != KdbResult::Success) return KdfIoError;
  sqlite3_stmt* st = c.db->prepare("DELETE FROM kdb_page WHERE id=?");
  if (!st) return KdfIoError;
  if (page == c.nextId - 1) c.nextId = 0;  // the last row's number may come free
  sqlite3_bind_int(st, 1, page);
  if (stepPageRow(c.db, st) != SQLITE_DONE) return KdfIoError;
  bool existed = sqlite3_changes(c.db->db) > 0;
  if (auto it = c.pages.find(page); it != c.pages.end()) c.forget(it);
  return existed ? KdfSuccess : KdfNoSuchPage;
}

KdfResult CacheFile::getPageCurrentSize(int32_t page, int32_t* size) {
  if (KdfResult f = fault("getPageCurrentSize"); f != KdfSuccess) return f;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (size) *size = p->curSize;
  return KdfSuccess;
}

KdfResult CacheFile::getPageCapacity(int32_t page, int32_t* capacity) {
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (capacity) *capacity = p->capacity;
  return KdfSuccess;
}

KdfResult CacheFile::setPageCurrentSize(int32_t page, int32_t size) {
  if (KdfResult f = fault("setPageCurrentSize"); f != KdfSuccess) return f;
  if (impl_->db->readOnly) return KdfReadOnly;
  Page* p = nullptr;
  if (KdfResult r = impl_->get(page, &p); r != KdfSuccess) return r;
  if (size < 0 || size > p->capacity) return KdfBadSize;
  p->curSize = size;
  p->dirty = true;
  return KdfSuccess;
}

std::unique_ptr<CacheFile> kdbMakeCache(Database::Impl* db) {
  auto impl = std::make_unique<CacheFile::Impl>();
  impl->db = db;
  return std::make_unique<CacheFile>(std::move(impl));
}

namespace {

// The rows of a long write-back, made on helper threads a few pages ahead of
// the writer, which takes them in page order and makes rows itself while
// the one it wants is not ready. Making a row only reads page bytes that
// nothing changes while the write-back runs, so the rows are the ones the
// writer would make itself. Without helpers it makes each row when it is
// taken.
class RowMaker {
 public:
  static constexpr size_t kWindow = 32;  // rows made ahead at most
  // Helpers are worth their start only for this many page bytes or more.
  static constexpr int64_t kHelpFrom = int64_t(8) << 20;
  // A commit with a page larger than this makes its rows alone, so that
  // the window's buffers stay small.
  static constexpr int32_t kLargestHelped = 1 << 20;

  RowMaker(const Database::Impl* db, const std::vector<int32_t>& ids, const std::vector<const Page*>& pages)
      : packing_(db->pagePacking && db->pageChecksums), ids_(ids), pages_(pages) {}
  RowMaker(const RowMaker&) = delete;
  RowMaker& operator=(const RowMaker&) = delete;
  ~RowMaker() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stopping_ = true;
    }
    workCv_.notify_all();
    for (std::thread& t : helpers_) t.join();
  }

  // Starts up to helpers threads when the pages are worth them; false when
  // there is no memory for their buffers (nothing started then).
  bool start(int helpers) {
    int64_t bytes = 0;
    int32_t largest = 0;
    for (const Page* p : pages_) {
      bytes += p->curSize;
      largest = std::max(largest, p->curSize);
    }
    if (helpers <= 0 || bytes < kHelpFrom || largest > kLargestHelped || pages_.size() < 2 * kWindow) return true;
    try {
      slots_.resize(kWindow);
      ready_.assign(kWindow, SIZE_MAX);
      packers_.resize(size_t(helpers));
      if (packing_) {
        // One mapping for the window's copies and the packers' buffers: its
        // pages are first written by the threads that make the rows.
        const size_t room = (packedBound(largest) + 63) & ~size_t(63);
        window_.reset(room * (kWindow + 2 * (packers_.size() + 1)));
        for (size_t i = 0; i < kWindow; ++i) slots_[i].kept = window_.data() + i * room;
        uint8_t* buffers = window_.data() + kWindow * room;
        for (auto& packer : packers_) {
          packer = std::make_unique<PagePacker>();
          packer->lend(buffers, room);
          buffers += 2 * room;
        }
        ownPacker_.lend(buffers, room);
      }
    } catch (const std::bad_alloc&) {
      slots_.clear();
      packers_.clear();
      return false;
    }
    for (int i = 0; i < helpers; ++i) {
      try {
        helpers_.emplace_back([this, i] { work(*packers_[size_t(i)]); });
      } catch (...) {
        break;  // no thread, or no memory for its state: the helpers that started do the work
      }
    }
    if (helpers_.empty()) slots_.clear();
    return true;
  }

  // The row of page i, i counting up from 0; valid until the next take.
  const RowBytes& take(size_t i) {
    if (helpers_.empty()) {
      makeRow(packing_, ids_[i], *pages_[i], ownPacker_, false, own_);
      return own_;
    }
    std::unique_lock<std::mutex> lock(m_);
    taken_ = i;  // the rows before i are written: their slots are free
    workCv_.notify_all();
    while (ready_[i % kWindow] != i) {
      // Rather than wait, the writer makes the next row no helper has begun.
      if (next_ < pages_.size() && next_ < taken_ + kWindow) {
        const size_t j = next_++;
        lock.unlock();
        makeRow(packing_, ids_[j], *pages_[j], ownPacker_, true, slots_[j % kWindow]);
        lock.lock();
        ready_[j % kWindow] = j;
        continue;
      }
      readyCv_.wait(lock);
    }
    return slots_[i % kWindow];
  }

 private:
  void work(PagePacker& packer) {
    for (;;) {
      size_t i;
      {
        std::unique_lock<std::mutex> lock(m_);
        workCv_.wait(lock, [&] { return stopping_ || next_ >= pages_.size() || next_ < taken_ + kWindow; });
        if (stopping_ || next_ >= pages_.size()) return;
        i = next_++;
      }
      // The slot's buffer is large enough already: nothing here allocates.
      makeRow(packing_, ids_[i], *pages_[i], packer, true, slots_[i % kWindow]);
      {
        std::lock_guard<std::mutex> lock(m_);
        ready_[i % kWindow] = i;
      }
      readyCv_.notify_one();
    }
  }

  const bool packing_;
  const std::vector<int32_t>& ids_;
  const std::vector<const Page*>& pages_;
  PagePacker ownPacker_;
  RowBytes own_;
  std::vector<RowBytes> slots_;
  ZeroedBuffer window_;  // the slots' copies, then the packers' buffers
  std::vector<std::unique_ptr<PagePacker>> packers_;  // one per helper
  std::vector<size_t> ready_;  // the page whose row each slot holds
  std::vector<std::thread> helpers_;
  std::mutex m_;
  std::condition_variable workCv_, readyCv_;
  size_t next_ = 0, taken_ = 0;
  bool stopping_ = false;
};

}  // namespace

KdfResult kdbCacheWriteBack(CacheFile& cache, FileFlusher* flusher) {
  CacheFile::Impl& c = cache.impl();
  // In page order: rows land where the table's B-tree already stands.
  std::vector<int32_t> dirty, owing;
  for (const auto& [id, p] : c.pages) {
    if (p.dirty) dirty.push_back(id);
    else if (p.owesChecksum) owing.push_back(id);
  }
  std::sort(dirty.begin(), dirty.end());
  std::sort(owing.begin(), owing.end());
  std::vector<const Page*> pages;
  pages.reserve(dirty.size());
  int64_t bytes = 0;
  for (int32_t id : dirty) {
    pages.push_back(&c.pages.at(id));
    bytes += pages.back()->curSize;
  }
  // Rows made ahead serve this write-back at most, whatever becomes of it.
  // The pages that no longer match them have their rows made here.
  c.takenAhead = 0;
  const std::unique_ptr<PackAhead> ahead = std::move(c.ahead);
  if (ahead) ahead->stop();
  if (!flusher || bytes < RowMaker::kHelpFrom) flusher = nullptr;
  else flusher->start();
  std::vector<const PackAhead::Row*> early;  // one a page, or none
  std::vector<int32_t> lateIds;
  std::vector<const Page*> latePages;
  if (ahead) {
    try {
      if (c.db->pagePacking && c.db->pageChecksums) early = ahead->matching(dirty, pages, helperCount());
      for (size_t i = 0; i < early.size(); ++i)
        if (!early[i]) {
          lateIds.push_back(dirty[i]);
          latePages.push_back(pages[i]);
        }
    } catch (const std::bad_alloc&) {
      early.clear();
    }
  }
  // A page goes in packed when that is shorter (files made before packing
  // get it with their packed column at open).
  sqlite3_stmt* st = nullptr;
  RowMaker rows(c.db, early.empty() ? dirty : lateIds, early.empty() ? pages : latePages);
  if (!rows.start(helperCount())) return KdfNoMemory;
  size_t late = 0;
  for (size_t i = 0; i < dirty.size(); ++i) {
    const int32_t id = dirty[i];
    const Page& p = *pages[i];
    if (!st)
      st = c.db->prepare(c.db->pageChecksums
                             ? (c.db->pagePacking ? "UPDATE kdb_page SET cur_size=?, data=?, checksum=?, packed=? WHERE id=?5"
                                                  : "UPDATE kdb_page SET cur_size=?, data=?, checksum=? WHERE id=?5")
                             : "UPDATE kdb_page SET cur_size=?1, data=?2 WHERE id=?5");
    else sqlite3_reset(st);
    if (!st) return KdfIoError;
    sqlite3_bind_int(st, 1, p.curSize);
    const RowBytes& row = early.empty() || !early[i] ? rows.take(late++) : early[i]->row;
    sqlite3_bind_blob(st, 2, row.bytes, static_cast<int>(row.length), SQLITE_STATIC);
    sqlite3_bind_int64(st, 3, row.checksum);
    sqlite3_bind_int(st, 4, row.form);
    sqlite3_bind_int(st, 5, id);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) {
      sqlite3_reset(st);
      return KdfIoError;
    }
    if (flusher) flusher->wrote(row.length);
  }
  c.takenAhead = early.empty() ? 0 : dirty.size() - lateIds.size();
  if (st) {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
  // Pages made and never written: their rows still say zeros, and their
  // checksums say so now, as the rows made with them would have.
  if (!owing.empty()) {
    sqlite3_stmt* sum = c.db->prepare("UPDATE kdb_page SET checksum=? WHERE id=?");
    if (!sum) return KdfIoError;
    // The rest of making the row: no change of the rows callers read.
    for (int32_t id : owing) {
      const Page& p = c.pages.at(id);
      sqlite3_bind_int64(sum, 1, pageChecksum(id, p.capacity, p.capacity, nullptr));
      sqlite3_bind_int(sum, 2, id);
      if (stepPageRow(c.db, sum) != SQLITE_DONE) return KdfIoError;
    }
  }
  // Only once every write went through: a failed commit keeps them dirty
  // and owing.
  for (int32_t id : dirty) {
    Page& p = c.pages.at(id);
    p.dirty = false;
    p.owesChecksum = false;
  }
  for (int32_t id : owing) c.pages.at(id).owesChecksum = false;
  return KdfSuccess;
}

void kdbCacheAfterRollback(CacheFile& cache) {
  CacheFile::Impl& c = cache.impl();
  c.ahead.reset();
  // Every page in memory goes back to its committed bytes, in place where
  // its capacity allows, so locked addresses of surviving pages stay valid.
  for (auto it = c.pages.begin(); it != c.pages.end();) {
    auto here = it++;
    if (c.read(here->first, &here->second) != KdfSuccess) c.forget(here);
  }
}

bool kdbCacheDirty(const CacheFile& cache) {
  for (const auto& [id, p] : const_cast<CacheFile&>(cache).impl().pages)
    if (p.dirty || p.owesChecksum) return true;
  return false;
}

KdfResult kdbCacheVerifyAll(CacheFile& cache) {
  Database::Impl* db = cache.impl().db;
  if (!db->pageChecksums) return KdfSuccess;
  sqlite3_stmt* st = db->prepare("SELECT id, " + rowColumns(db) + " FROM kdb_page");
  if (!st) return KdfIoError;
  KdfResult r = KdfSuccess;
  int rc;
  while (r == KdfSuccess && (rc = sqlite3_step(st)) == SQLITE_ROW)
    r = checkRow(db, st, 1, sqlite3_column_int(st, 0), nullptr);
  if (r == KdfSuccess && rc != SQLITE_DONE) r = KdfIoError;
  sqlite3_reset(st);
  return r;
}

void kdbCachePackAhead(CacheFile& cache, const std::vector<KdfPageAhead>& pages) {
  CacheFile::Impl& c = cache.impl();
  // An earlier request's rows serve for pages that still match them, and
  // its flushing goes on.
  const std::unique_ptr<PackAhead> earlier = std::move(c.ahead);
  std::unique_ptr<FileFlusher> flusher = earlier ? earlier->handOver() : nullptr;
  const int helpers = helperCount();
  if (helpers == 0 || !c.db->db || c.db->readOnly || !c.db->pagePacking || !c.db->pageChecksums) return;
  digestKey();  // drawn here, not first on a helper
  try {
    std::vector<PackAhead::Row> rows;
    rows.reserve(pages.size());
    for (const KdfPageAhead& a : pages) {
      const auto it = c.pages.find(a.page);
      if (it == c.pages.end()) continue;
      const Page& p = it->second;
      // Pages of a mapping of their own are few and large: left out.
      if (!p.data || a.size < 0 || a.size > p.capacity || !c.memory.shared(p.capacity)) continue;
      PackAhead::Row& r = rows.emplace_back();
      r.id = a.page;
      r.capacity = p.capacity;
      r.size = a.size;
      r.page = p.data;
    }
    std::sort(rows.begin(), rows.end(), [](const PackAhead::Row& x, const PackAhead::Row& y) { return x.id < y.id; });
    if (earlier)
      for (PackAhead::Row& r : rows) earlier->lend(r);
    if (!flusher) flusher = std::make_unique<FileFlusher>(c.db->db);
    auto ahead = std::make_unique<PackAhead>(std::move(rows), std::move(flusher));
    if (earlier) ahead->keep(earlier->arenas());
    if (ahead->start(helpers)) c.ahead = std::move(ahead);
  } catch (const std::bad_alloc&) {
  }
}

size_t kdbCachePackAheadFinish(CacheFile& cache) {
  CacheFile::Impl& c = cache.impl();
  return c.ahead ? c.ahead->finish() : 0;
}

size_t kdbCacheRowsTakenAhead(const CacheFile& cache) {
  return const_cast<CacheFile&>(cache).impl().takenAhead;
}
