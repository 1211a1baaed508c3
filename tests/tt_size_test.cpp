// The transposition table at any size: sizes, refused sizes, the index and check bits at each
// size, clearing, the book at the least size, and threads probing and storing at once.
#include <gtest/gtest.h>
#include "support/test_engine.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "base/tables.h"
#include "book/book.h"
#include "book/format.h"
#include "movegen/movegen.h"
#include "position/setup.h"
#include "search/tt.h"

namespace {

constexpr uint64_t MB = uint64_t(1) << 20;

// The largest power of two of buckets that fits in megabytes MB.
uint64_t ExpectedBuckets(uint64_t megabytes) {
  uint64_t buckets = 1;
  while (buckets * 2 * sizeof(TTBucket) <= megabytes * MB) buckets *= 2;
  return buckets;
}

// The number of key bits that index a half of the table.
int IndexBits() {
  int bits = 0;
  while ((uint64_t(2) << bits) < TestTable().BucketCount()) ++bits;
  return bits;
}

Position At(uint64_t key, uint32_t side = White) {
  Position pos;
  pos.HashKey = key;
  pos.SideToMove = side;
  return pos;
}

void Resize(uint64_t megabytes) {
  std::string error;
  ASSERT_TRUE(TestTable().Resize(megabytes, error)) << megabytes << " MB: " << error;
}

class TTSizeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override {
    Resize(DefaultHashMB);
    TestTable().Clear();
  }
  void TearDown() override {
    Resize(DefaultHashMB);
    TestTable().Clear();
  }
};

TEST_F(TTSizeTest, SizesRoundDownToAPowerOfTwoOfBuckets) {
  EXPECT_EQ(TestTable().SizeMB(), DefaultHashMB);
  EXPECT_EQ(TestTable().BucketCount(), uint64_t(1) << 19) << "the default keeps its 2^19 buckets";
  EXPECT_LE(MinHashMB, DefaultHashMB);
  EXPECT_GE(MaxHashMB(), DefaultHashMB);
  for (uint64_t megabytes : {MinHashMB, uint64_t(2), uint64_t(17), uint64_t(19), uint64_t(36), uint64_t(100),
                             uint64_t(1000)}) {
    if (megabytes > MaxHashMB()) continue;
    SCOPED_TRACE(megabytes);
    Resize(megabytes);
    EXPECT_EQ(TestTable().SizeMB(), megabytes);
    EXPECT_EQ(TestTable().BucketCount(), ExpectedBuckets(megabytes));
    // Two halves, one for each side to move, indexed by the key's low bits.
    TranspositionTable& tt = TestTable();
    const uint64_t half = tt.BucketCount() / 2;
    EXPECT_EQ(&tt.BucketOf(At(0, White)) - &tt.BucketOf(At(0, Black)), int64_t(half));
    EXPECT_EQ(&tt.BucketOf(At(half, Black)), &tt.BucketOf(At(0, Black)));
  }
}

TEST_F(TTSizeTest, ASizeWithTheSameBucketsKeepsTheEntries) {
  TestTable().Store(At(0x123456789abcdefull), 0x0d24, 17, 3, BoundExact);
  Resize(19);  // still 2^19 buckets
  EXPECT_EQ(TestTable().SizeMB(), 19u);
  const TTSlot* slot = TestTable().Probe(At(0x123456789abcdefull));
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(SlotMove(*slot), 0x0d24);
  Resize(64);  // a new table: empty
  EXPECT_EQ(TestTable().Probe(At(0x123456789abcdefull)), nullptr);
}

TEST_F(TTSizeTest, RefusedSizesKeepTheTableAndSayWhy) {
  const Position pos = At(0x0123456789abcdefull);
  TestTable().Store(pos, 0x0d24, 17, 3, BoundExact);
  const uint64_t buckets = TestTable().BucketCount();
  for (uint64_t megabytes : {uint64_t(0), MaxHashMB() + 1, ~uint64_t(0)}) {
    SCOPED_TRACE(megabytes);
    std::string error;
    EXPECT_FALSE(TestTable().Resize(megabytes, error));
    EXPECT_NE(error.find(std::to_string(megabytes) + " MB"), std::string::npos) << error;
    EXPECT_EQ(TestTable().SizeMB(), DefaultHashMB);
    EXPECT_EQ(TestTable().BucketCount(), buckets);
    const TTSlot* slot = TestTable().Probe(pos);
    ASSERT_NE(slot, nullptr) << "the entries stay";
    EXPECT_EQ(SlotMove(*slot), 0x0d24);
  }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(TTSizeTest, MemoryTheSystemRefusesKeepsTheTable) {
  // In a child whose address space is capped just above what it uses: the mapping and the
  // C allocator both fail. (Sanitizers reserve far more address space than any cap allows.)
  const Position pos = At(0x0123456789abcdefull);
  TestTable().Store(pos, 0x0d24, 17, 3, BoundExact);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + 64 * MB;
    const rlimit limit{cap, cap};
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    std::string error;
    const bool refused = !TestTable().Resize(256, error) && error.find("256 MB") != std::string::npos;
    const TTSlot* slot = TestTable().Probe(pos);
    const bool kept = TestTable().SizeMB() == DefaultHashMB && slot && SlotMove(*slot) == 0x0d24;
    _exit(refused && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused, or the table changed; 2: no cap";
}
#endif

TEST_F(TTSizeTest, EveryStoredKeyBitIsIndexOrCheckAtEverySize) {
  // Flipping one bit of the key loses the entry, unless the bit is neither an index bit nor
  // one of the stored bits 16-63: only below 2^17 buckets are there such bits.
  const uint64_t key = 0x9e3779b97f4a7c15ull;
  for (uint64_t megabytes : {MinHashMB, uint64_t(3), DefaultHashMB, uint64_t(40)}) {
    SCOPED_TRACE(megabytes);
    Resize(megabytes);
    TestTable().Clear();
    const int indexBits = IndexBits();
    TestTable().Store(At(key), 0x0d24, 5, 4, BoundExact);
    ASSERT_NE(TestTable().Probe(At(key)), nullptr);
    EXPECT_EQ(TestTable().Probe(At(key, Black)), nullptr) << "the other side's half";
    for (int bit = 0; bit < 64; ++bit) {
      const bool aliased = bit >= indexBits && bit < 16;
      EXPECT_EQ(TestTable().Probe(At(key ^ (uint64_t(1) << bit))) != nullptr, aliased) << "bit " << bit;
    }
    // Positions that differ only above the index share the bucket: both stay.
    const uint64_t other = key ^ (uint64_t(0xabcd) << 40);
    TestTable().Store(At(other), 0x0111, 6, 4, BoundExact);
    EXPECT_EQ(&TestTable().BucketOf(At(other)), &TestTable().BucketOf(At(key)));
    ASSERT_NE(TestTable().Probe(At(key)), nullptr);
    ASSERT_NE(TestTable().Probe(At(other)), nullptr);
    EXPECT_EQ(SlotMove(*TestTable().Probe(At(key))), 0x0d24);
    EXPECT_EQ(SlotMove(*TestTable().Probe(At(other))), 0x0111);
    // The last bucket of each half is inside the table.
    const uint64_t top = TestTable().BucketCount() / 2 - 1;
    const TTBucket* first = &TestTable().BucketOf(At(0, Black));
    EXPECT_EQ(&TestTable().BucketOf(At(top, Black)), first + top);
    EXPECT_EQ(&TestTable().BucketOf(At(top, White)) - first, int64_t(TestTable().BucketCount() - 1));
  }
}

TEST_F(TTSizeTest, ClearEmptiesTheTableEveryTime) {
  std::mt19937_64 random(7);
  for (uint64_t megabytes : {MinHashMB, DefaultHashMB}) {
    SCOPED_TRACE(megabytes);
    Resize(megabytes);
    for (int round = 0; round < 3; ++round) {
      std::vector<uint64_t> keys(1000);
      for (uint64_t& k : keys) {
        k = random();
        TestTable().Store(At(k), 0x0d24, 1, 2, BoundLower);
      }
      TestTable().StoreBookMove(At(keys[0], Black), 0x0d24);
      TestTable().Clear();
      for (uint64_t k : keys) ASSERT_EQ(TestTable().Probe(At(k)), nullptr) << "round " << round;
      ASSERT_EQ(TestTable().Probe(At(keys[0], Black)), nullptr);
    }
  }
}

TEST(ZeroedMemoryTest, ComesZeroedAndIsZeroedAgainEitherWay) {
  for (size_t bytes : {size_t(4096) * 3 + 12, size_t(5) << 20}) {
    for (bool dropPages : {false, true}) {
      SCOPED_TRACE(testing::Message() << bytes << " bytes, drop " << dropPages);
      ZeroedMemory memory = AllocateZeroed(bytes);
      ASSERT_NE(memory.Address, nullptr);
      ASSERT_EQ(memory.Bytes, bytes);
      unsigned char* p = static_cast<unsigned char*>(memory.Address);
      EXPECT_EQ(p[0] | p[bytes / 2] | p[bytes - 1], 0);
      for (size_t i = 0; i < bytes; i += 1000) p[i] = 0xa5;
      p[bytes - 1] = 0x5a;
      ZeroAgain(memory, dropPages);
      size_t nonzero = 0;
      for (size_t i = 0; i < bytes; ++i) nonzero += p[i] != 0;
      EXPECT_EQ(nonzero, 0u);
      ReleaseZeroed(memory);
      EXPECT_EQ(memory.Address, nullptr);
    }
  }
  EXPECT_GT(PhysicalMemoryBytes(), uint64_t(64) * MB);
}

// The lines of a book file, as its records hold them.
std::vector<std::vector<Move>> ReadBookLines(const std::string& name) {
  std::vector<std::vector<Move>> lines;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return lines;
  long count = 0;
  if (std::fscanf(f, "%ld", &count) == 1) {
    int c;
    while ((c = std::fgetc(f)) != '\n' && c != EOF) {
    }
    for (int length; (length = std::fgetc(f)) != EOF;) {
      std::vector<Move> line;
      for (int i = 0; i < length; ++i) {
        const int lo = std::fgetc(f), hi = std::fgetc(f);
        line.push_back(Move(lo | (hi << 8)));
      }
      lines.push_back(line);
    }
  }
  std::fclose(f);
  EXPECT_EQ(long(lines.size()), count) << name;
  return lines;
}

TEST_F(TTSizeTest, TheWholeBookLoadsAtEverySize) {
  // The book the engine ships (built beside the programs). Every position on every line must
  // have a book move, and one that some line plays there: where lines meet, only one of their
  // moves can stay, but a position whose entry another position's took is a hole in the book.
  const std::string book = FindBookFile(BookFileName);
  if (book.empty()) GTEST_SKIP() << "no " << BookFileName << " built";
  const std::vector<std::vector<Move>> lines = ReadBookLines(book);
  ASSERT_FALSE(lines.empty());
  Position start;
  ASSERT_TRUE(SetupPosition(start, StartFen));
  std::map<std::pair<uint64_t, uint32_t>, std::set<Move>> played;
  for (const std::vector<Move>& line : lines) {
    Position pos = start;
    UndoRecord undo;
    for (Move m : line) {
      played[{pos.HashKey, pos.SideToMove}].insert(m);
      ASSERT_TRUE(MakeCheckedMove(pos, m, undo));
    }
  }
  std::mt19937 draws(1);
  for (uint64_t megabytes : {MinHashMB, uint64_t(2), DefaultHashMB}) {
    SCOPED_TRACE(megabytes);
    Resize(megabytes);
    TestTable().Clear();
    ASSERT_TRUE(LoadBook(TestTable(), start, book.c_str(), draws));
    int holes = 0;
    for (const std::vector<Move>& line : lines) {
      Position pos = start;
      UndoRecord undo;
      for (Move m : line) {
        const Move move = BookMove(TestTable(), pos);
        const std::set<Move>& here = played[{pos.HashKey, pos.SideToMove}];
        if (move == 0 || !here.count(move)) ++holes;
        ASSERT_TRUE(MakeCheckedMove(pos, m, undo));
      }
    }
    EXPECT_EQ(holes, 0) << played.size() << " positions in " << lines.size() << " lines";
  }
}

TEST_F(TTSizeTest, ThreadsProbeAndStoreAtOnce) {
  // A smoke test for the thread sanitizer: two threads store and probe keys of their own and
  // keys they share in a small table, so that they often meet in a bucket.
  Resize(MinHashMB);
  std::atomic<uint64_t> hits{0};
  auto work = [&hits](uint64_t seed) {
    std::mt19937_64 random(seed);
    std::mt19937_64 shared(99);
    uint64_t found = 0;
    for (int i = 0; i < 50000; ++i) {
      const uint64_t key = i % 2 ? random() : shared();
      const Position pos = At(key, uint32_t(key >> 63));
      TestTable().Prefetch(pos);
      if (const TTSlot* slot = TestTable().Probe(pos)) {
        found += SlotMove(*slot) != 0 && SlotDepth(*slot) >= 0 && SlotBound(*slot) <= BoundUpper;
        (void)SlotScore(*slot);
        (void)SlotGeneration(*slot);
      }
      TestTable().Store(pos, Move(key & TTMoveBits) | 1, int(key % 200) - 100, int(key % 20), BoundLower);
    }
    hits += found;
  };
  std::thread a(work, 1), b(work, 2);
  a.join();
  b.join();
  EXPECT_GT(hits.load(), 0u);
}

}  // namespace
