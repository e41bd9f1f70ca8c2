// Byte streams over files and memory.
#include <w32layer.h>

#include <string.h>

#include "machine_control.h"
#include "stream.h"
#include "support.h"

namespace {

// Pins down the behaviour that FileStream and MemoryStream share and the points where they differ,
// mainly at the end of the data. The file tests work on real files in the test's folder and also
// check the Windows error code that a failure leaves behind. The memory tests run on small local
// buffers, so they can look at the bytes next to the ones a call may touch. The last test reads
// and writes numbers through the byte functions on top of a stream.
class FileStreamTest : public FileTest {};

// Errno values outside the table, negative ones too, give 120. Other tests here rely on some rows:
// 2 for a missing file, 13 to 5 for opening a folder, 28 to 112 for a full disk.
TEST(MapCErrnoTest, TableAndDefault) {
  const struct {
    int nErrno;
    DWORD dwWin;
  } kCases[] = {{2, 2},   {7, 10},  {8, 11},  {9, 6},   {10, 128}, {11, 89},  {12, 8},  {13, 5},  {17, 183},
                {18, 17}, {19, 15}, {20, 3},  {22, 87}, {24, 4},   {28, 112}, {32, 109}, {41, 145},
                // anything else
                {0, 120}, {1, 120}, {39, 120}, {-1, 120}};
  for (const auto &c : kCases) EXPECT_EQ(MapCErrno(c.nErrno), c.dwWin) << "errno " << c.nErrno;
}

TEST_F(FileStreamTest, ReadAtEndSucceedsWithCountZero) {
  WriteFileBytes(Path("a.bin"), "abc");
  FileStream file;
  ASSERT_TRUE(file.OpenRead(Path("a.bin").c_str()));
  EXPECT_EQ(file.GetSize(), 3);
  char buf[8];
  // Starts at a value that no read returns, so the checks show that the count was written. At the
  // end a file read succeeds with 0, where a memory stream fails.
  LONG n = -5;
  ASSERT_TRUE(file.Read(buf, sizeof(buf), &n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(file.GetPosition(), 3);
  ASSERT_TRUE(file.Read(buf, sizeof(buf), &n));
  EXPECT_EQ(n, 0);
}

TEST_F(FileStreamTest, GetSizeFollowsWritesAlsoAfterReads) {
  FileStream file;
  ASSERT_TRUE(file.Create(Path("w.bin").c_str()));
  EXPECT_EQ(file.GetSize(), 0);
  LONG n = 0;
  ASSERT_TRUE(file.Write("0123456789", 10, &n));
  EXPECT_EQ(n, 10);
  ASSERT_EQ(file.Seek(2, 0), 2);
  char buf[3];
  ASSERT_TRUE(file.Read(buf, 3, &n));
  EXPECT_EQ(file.GetSize(), 10);
  EXPECT_EQ(file.GetPosition(), 5);  // measuring the size kept the position
  ASSERT_TRUE(file.Read(buf, 3, &n));
  // The first read took offsets 2 to 4, so this one gets "567" only if GetSize put the position
  // back to 5.
  EXPECT_EQ(memcmp(buf, "567", 3), 0);
  file.Close();
  EXPECT_EQ(ReadFileBytes(Path("w.bin")), "0123456789");
}

TEST_F(FileStreamTest, OpensCreateTruncateAndKeep) {
  WriteFileBytes(Path("x.bin"), "old content");
  {
    // The inner block destroys the stream, and so closes the file, before its content is read
    // back.
    FileStream file;
    ASSERT_TRUE(file.OpenReadWrite(Path("x.bin").c_str()));
    EXPECT_EQ(file.GetSize(), 11);  // kept
    // Writing starts at offset 0 and replaces three bytes only. The count pointer may be null.
    ASSERT_TRUE(file.Write("OLD", 3, nullptr));
  }
  EXPECT_EQ(ReadFileBytes(Path("x.bin")), "OLD content");
  {
    FileStream file;
    ASSERT_TRUE(file.OpenReadWrite(Path("new.bin").c_str()));  // created
    EXPECT_EQ(file.GetSize(), 0);
  }
  EXPECT_TRUE(FileExists(Path("new.bin")));
  {
    FileStream file;
    ASSERT_TRUE(file.Create(Path("x.bin").c_str()));  // truncated
    EXPECT_EQ(file.GetSize(), 0);
  }
  EXPECT_EQ(ReadFileBytes(Path("x.bin")), "");
}

// An open stream has to refuse before it touches the second file, since Create would already have
// emptied it. Size, position and the next byte, the 'i' of "first", prove that the first file is
// still the open one.
TEST_F(FileStreamTest, SecondOpenFailsWithInvalidHandleAndKeepsTheFile) {
  WriteFileBytes(Path("a.bin"), "first");
  WriteFileBytes(Path("b.bin"), "second file");
  FileStream file;
  ASSERT_TRUE(file.OpenRead(Path("a.bin").c_str()));
  char c;
  ASSERT_TRUE(file.Read(&c, 1, nullptr));
  EXPECT_FALSE(file.OpenRead(Path("b.bin").c_str()));
  EXPECT_EQ(file.GetLastErrorCode(), 6u);
  EXPECT_FALSE(file.Create(Path("b.bin").c_str()));
  EXPECT_EQ(ReadFileBytes(Path("b.bin")), "second file");  // not truncated
  EXPECT_EQ(file.GetSize(), 5);
  EXPECT_EQ(file.GetPosition(), 1);
  ASSERT_TRUE(file.Read(&c, 1, nullptr));
  EXPECT_EQ(c, 'i');
}

TEST_F(FileStreamTest, ClosedStreamReportsInvalidHandle) {
  FileStream file;
  char c;
  EXPECT_FALSE(file.Read(&c, 1, nullptr));
  EXPECT_EQ(file.GetLastErrorCode(), 6u);
  EXPECT_FALSE(file.Write(&c, 1, nullptr));
  EXPECT_EQ(file.Seek(0, 0), -1);
  EXPECT_EQ(file.ReadAlloc(1), nullptr);
  file.Close();  // harmless
  file.Close();
}

TEST_F(FileStreamTest, OpenFailuresCarryWindowsCodes) {
  FileStream file;
  EXPECT_FALSE(file.OpenRead(Path("missing.bin").c_str()));
  EXPECT_EQ(file.GetLastErrorCode(), 2u);
  // A missing folder gives 2 as well, not the Windows code 3, because the C runtime reports one
  // errno for both.
  EXPECT_FALSE(file.OpenRead(Path("no\\such\\folder.bin").c_str()));
  EXPECT_EQ(file.GetLastErrorCode(), 2u);
  EXPECT_FALSE(file.OpenRead(Dir().c_str()));  // a folder
  EXPECT_EQ(file.GetLastErrorCode(), 5u);
  // The last error is not reset by a success.
  WriteFileBytes(Path("a.bin"), "a");
  ASSERT_TRUE(file.OpenRead(Path("a.bin").c_str()));
  EXPECT_EQ(file.GetLastErrorCode(), 5u);
}

TEST_F(FileStreamTest, WriteOnFullDiskFails) {
  NEEDS_MACHINE_CONTROL("a full disk");
  FileStream file;
  ASSERT_TRUE(file.Create(Path("full.bin").c_str()));
  W32SimulateDiskFull('C', TRUE);
  LONG n = 0;
  // The result is kept and the disk switched back before anything is judged, so the simulated
  // fault does not reach later steps.
  bool bOk = file.Write("abc", 3, &n);
  W32SimulateDiskFull('C', FALSE);
  EXPECT_FALSE(bOk);
  // -1 tells a failed write from one that wrote 0 bytes.
  EXPECT_EQ(n, -1);
  EXPECT_EQ(file.GetLastErrorCode(), 112u);
}

TEST_F(FileStreamTest, ReadAllocNeverExceedsTheBytesLeft) {
  WriteFileBytes(Path("a.bin"), "0123456789");
  FileStream file;
  ASSERT_TRUE(file.OpenRead(Path("a.bin").c_str()));
  ASSERT_EQ(file.Seek(4, 0), 4);
  // From position 4 of 10 six bytes are left. The length is compared with that before anything is
  // allocated, and a refusal does not move the position.
  EXPECT_EQ(file.ReadAlloc(7), nullptr);            // one byte more than is left
  EXPECT_EQ(file.ReadAlloc(0xFFFFFFF0u), nullptr);  // a hostile length allocates nothing
  EXPECT_EQ(file.GetPosition(), 4);
  BYTE *pBlock = file.ReadAlloc(6);
  ASSERT_NE(pBlock, nullptr);
  EXPECT_EQ(memcmp(pBlock, "456789", 6), 0);
  file.FreeAlloc(pBlock);
  pBlock = file.ReadAlloc(0);  // at the end: an empty block
  EXPECT_NE(pBlock, nullptr);
  file.FreeAlloc(pBlock);
  file.FreeAlloc(nullptr);
}

TEST_F(FileStreamTest, FailedSeekKeepsThePosition) {
  WriteFileBytes(Path("a.bin"), "0123456789");
  FileStream file;
  ASSERT_TRUE(file.OpenRead(Path("a.bin").c_str()));
  ASSERT_EQ(file.Seek(3, 0), 3);
  // 3 - 10 would be -7, before the start of the file. The second argument is the origin: 0 start,
  // 1 current position, 2 end.
  EXPECT_EQ(file.Seek(-10, 1), -1);
  EXPECT_EQ(file.GetPosition(), 3);
  EXPECT_EQ(file.Seek(-2, 2), 8);
}

// ---------------------------------------------------------------------------------------------

struct MemFixture {
  BYTE buf[16];
  MemoryStream mem;
  // Each byte holds its own offset, so a value read tells where it came from. The stream points
  // into buf and is valid only as long as the fixture is.
  MemFixture() {
    for (int i = 0; i < 16; i++) buf[i] = (BYTE)i;
    mem.Open(buf, sizeof(buf));
  }
};

TEST(MemoryStreamTest, OpenRules) {
  BYTE b[4];
  MemoryStream mem;
  EXPECT_FALSE(mem.Open(nullptr, 4));
  EXPECT_FALSE(mem.Open(b, -1));
  ASSERT_TRUE(mem.Open(b, 4));
  // The refused second Open leaves the first buffer in place, and only Close makes the stream
  // ready for another one.
  EXPECT_FALSE(mem.Open(b, 4));  // already open
  EXPECT_EQ(mem.GetSize(), 4);
  mem.Close();
  char c;
  EXPECT_FALSE(mem.Read(&c, 1, nullptr));
  EXPECT_EQ(mem.ReadAlloc(0), nullptr);
  ASSERT_TRUE(mem.Open(b, 0));  // an empty buffer is a stream too
}

TEST(MemoryStreamTest, ReadsAtAndNearTheEnd) {
  MemFixture f;
  BYTE out[32];
  LONG n = 0;
  ASSERT_EQ(f.mem.Seek(12, 0), 12);
  // Four bytes are left from 12 to 16, so a request for 10 is cut and still succeeds. Only a read
  // that starts at the size fails.
  ASSERT_TRUE(f.mem.Read(out, 10, &n));  // more than is left: the rest
  EXPECT_EQ(n, 4);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(f.mem.GetPosition(), 16);
  EXPECT_FALSE(f.mem.Read(out, 1, &n));  // at the size
  EXPECT_FALSE(f.mem.Read(out, 0, &n));  // also for length 0
  EXPECT_EQ(ReadByte(&f.mem), 0);        // a failed read gives 0
}

TEST(MemoryStreamTest, WritesAreCutAtTheEnd) {
  MemFixture f;
  LONG n = 0;
  ASSERT_EQ(f.mem.Seek(-4, 2), 12);
  ASSERT_TRUE(f.mem.Write("ABCDEFGHIJ", 10, &n));
  EXPECT_EQ(n, 4);
  EXPECT_EQ(memcmp(f.buf + 12, "ABCD", 4), 0);
  // The byte before the write position shows that the cut write did not start too early.
  EXPECT_EQ(f.buf[11], 11);
  EXPECT_FALSE(f.mem.Write("X", 1, &n));  // at the end
  EXPECT_EQ(f.mem.GetSize(), 16);         // never grows
}

TEST(MemoryStreamTest, ReadAllocPointsIntoTheBuffer) {
  MemFixture f;
  ASSERT_EQ(f.mem.Seek(10, 0), 10);
  EXPECT_EQ(f.mem.ReadAlloc(7), nullptr);  // one more than is left
  EXPECT_EQ(f.mem.GetPosition(), 10);
  BYTE *p = f.mem.ReadAlloc(6);
  // No copy is made: the block is the buffer itself, so it lives as long as the buffer and changes
  // with it.
  EXPECT_EQ(p, f.buf + 10);
  EXPECT_EQ(f.mem.GetPosition(), 16);
  f.mem.FreeAlloc(p);  // nothing to free
}

// Positions and lengths from hostile input never reach outside the buffer.
TEST(MemoryStreamTest, NoAccessOutsideTheBuffer) {
  MemFixture f;
  BYTE out[4];
  EXPECT_EQ(f.mem.Seek(-1, 0), -1);  // before the start: refused
  EXPECT_EQ(f.mem.GetPosition(), 0);
  ASSERT_EQ(f.mem.Seek(8, 0), 8);
  EXPECT_EQ(f.mem.Seek(-9, 1), -1);
  // 8 + 0x7FFFFFFF is 0x80000007, a negative number in 32 bits.
  EXPECT_EQ(f.mem.Seek(0x7FFFFFFF, 1), -1);  // would wrap a 32-bit position
  EXPECT_EQ(f.mem.GetPosition(), 8);
  // 8 + 0xFFFFFFFF wraps to 7, which would look like a place inside the 16 bytes.
  EXPECT_EQ(f.mem.ReadAlloc(0xFFFFFFFFu), nullptr);  // position + n wraps in 32 bits
  EXPECT_EQ(f.mem.ReadAlloc(0x7FFFFFFFu), nullptr);
  ASSERT_EQ(f.mem.Seek(100, 0), 100);  // beyond the end is a position, but nothing is there
  EXPECT_FALSE(f.mem.Read(out, 1, nullptr));
  EXPECT_FALSE(f.mem.Write(out, 1, nullptr));
  EXPECT_EQ(f.mem.ReadAlloc(0), nullptr);
}

TEST(ByteFunctionsTest, LittleEndianNumbers) {
  BYTE buf[8] = {0x01, 0x02, 0x03, 0x04};
  MemoryStream mem;
  ASSERT_TRUE(mem.Open(buf, sizeof(buf)));
  EXPECT_EQ(ReadU32(&mem), 0x04030201u);
  // ReadU32 moved the position to 4, so the number fills buf[4] to buf[7], lowest byte first.
  WriteU32(&mem, 0xA1B2C3D4u);
  EXPECT_EQ(buf[4], 0xD4);
  EXPECT_EQ(buf[7], 0xA1);
  mem.Seek(0, 0);
  WriteByte(&mem, 0x1FF);  // the low byte
  mem.Seek(0, 0);
  EXPECT_EQ(ReadByte(&mem), 0xFF);
  mem.Seek(6, 0);
  DWORD dw = 7;
  EXPECT_FALSE(ReadU32Checked(&mem, &dw));  // only two bytes left
}

}  // namespace
