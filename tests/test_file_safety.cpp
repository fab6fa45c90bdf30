// SPDX-License-Identifier: GPL-3.0-or-later
// The file items' reads and writes (common/whole_file) and the traffic
// record's start, on real files: a failed write keeps the file it would
// have replaced, special files are never replaced and never read without
// end, and nothing waits on a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/whole_file.h"
#include "core/traffic_record.h"
#include "file_text.h"
#include "special_files.h"
#include "temp_dir.h"

namespace {

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// A good 4,773-byte file, and a replacement that a 3,000-byte limit cuts off.
TEST(WholeFileTest, FailedWriteKeepsTheOldFileAndAGoodOneReplacesItWhole) {
  const std::string old(4773, 'o'), replacement(4800, 'n');
  const struct {
    const char* name;
    bool throughLink;
  } cases[] = {{"plain", false}, {"through a symbolic link", true}};
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.Path() + "/profile.json";
    WriteFile(file, old);
    ::chmod(file.c_str(), 0640);
    const std::string named = c.throughLink ? dir.Path() + "/link.json" : file;
    if (c.throughLink) ::symlink("profile.json", named.c_str());
    const size_t entries = EntriesIn(dir.Path());
    {
      FileSizeLimit limit(3000);
      EXPECT_EQ(WriteWholeFile(named, replacement),
                named + ": File too large; the existing file is unchanged")
          << c.name;
    }
    EXPECT_EQ(FileText(file), old) << c.name;
    EXPECT_EQ(EntriesIn(dir.Path()), entries) << c.name << ": no temporary file is left";

    ASSERT_EQ(WriteWholeFile(named, replacement), "") << c.name;
    EXPECT_EQ(FileText(file), replacement) << c.name;
    EXPECT_EQ(EntriesIn(dir.Path()), entries) << c.name;
    struct stat st;
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << c.name;
    if (c.throughLink) {
      EXPECT_EQ(IdentityOf(named).type, S_IFLNK) << "the link stays a link";
    }
  }
  // A new file, and one in a folder that is not there.
  TempDir dir;
  EXPECT_EQ(WriteWholeFile(dir.Path() + "/new.csv", "a,b\r\n"), "");
  EXPECT_EQ(FileText(dir.Path() + "/new.csv"), "a,b\r\n");
  EXPECT_EQ(WriteWholeFile(dir.Path() + "/missing/x.csv", "a"),
            dir.Path() + "/missing/x.csv: No such file or directory");
}

TEST(WholeFileTest, SpecialFilesAreNeitherReplacedNorReadWithoutEnd) {
  TempDir dir;
  const std::string fifo = dir.Path() + "/fifo", folder = dir.Path() + "/folder",
                    large = dir.Path() + "/large.hex";
  ASSERT_TRUE(MakeFifo(fifo));
  ::mkdir(folder.c_str(), 0755);
  WriteFile(large, std::string(1001, 'x'));

  const struct {
    std::string path;
    std::string written;  // what WriteWholeFile says
  } writes[] = {
      {fifo, fifo + ": a FIFO (named pipe); only a regular file or a character device such as "
                    "/dev/null is written"},
      {folder, folder + ": a folder; only a regular file or a character device such as "
                        "/dev/null is written"},
      {"/dev/full", "/dev/full: No space left on device"},  // written in place
  };
  for (const auto& w : writes) {
    const FileIdentity before = IdentityOf(w.path);
    EXPECT_EQ(WriteWholeFile(w.path, "bytes"), w.written);
    EXPECT_EQ(IdentityOf(w.path), before) << w.path;
  }
  EXPECT_EQ(EntriesIn(dir.Path()), 3u) << "no temporary file is left";

  const struct {
    std::string path;
    std::string said;
  } reads[] = {
      {fifo, fifo + ": a FIFO (named pipe), not a regular file"},  // no writer: must not wait
      {"/dev/zero", "/dev/zero: a character device, not a regular file"},
      {folder, folder + ": a folder, not a regular file"},
      {large, large + ": 1001 bytes, more than a file of this kind can be (at most 1000)"},
  };
  for (const auto& r : reads) {
    std::string bytes = "untouched";
    EXPECT_EQ(ReadWholeFile(r.path, 1000, &bytes), r.said);
    EXPECT_EQ(bytes, "untouched");
  }
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(large, 1001, &bytes), "");
  EXPECT_EQ(bytes.size(), 1001u);

  // The traffic record: a FIFO without a reader is refused at once (it
  // would wait for one), and one with a reader too.
  TrafficRecord record;
  const std::string refused =
      fifo +
      ": a FIFO (named pipe); only a regular file or a character device such as "
      "/dev/null records";
  EXPECT_EQ(record.Start(fifo), refused);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(record.Start(fifo), refused);
  ::close(reader);
  EXPECT_EQ(record.Start(folder).rfind(folder + ": ", 0), 0u);
  EXPECT_FALSE(record.Recording());
  EXPECT_EQ(IdentityOf(fifo).type, S_IFIFO);
}

TEST(WholeFileTest, CharacterDeviceIsWrittenWhereItIs) {
  TempDir dir;
  const std::string device = dir.Path() + "/null";
  if (!MakeNullDevice(device)) GTEST_SKIP() << "making a device node is refused here";
  const FileIdentity before = IdentityOf(device);
  EXPECT_EQ(WriteWholeFile(device, "bytes"), "");
  EXPECT_EQ(IdentityOf(device), before);
  TrafficRecord record;
  EXPECT_EQ(record.Start(device), "");
  record.Event("COM1", "opened");
  record.Flush();
  EXPECT_TRUE(record.Recording());
  record.Stop();
  EXPECT_EQ(IdentityOf(device), before);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "no temporary file is left";
}

// A partial result goes to a new file beside the one named, never over one.
TEST(WholeFileTest, NewFileBesideNeverOverwritesOne) {
  const struct {
    const char* named;
    const char* existing;
    const char* written;
  } cases[] = {
      {"m.hex", "", "m.partial.hex"},
      {"m.hex", "m.partial.hex", "m.partial-2.hex"},
      {"image", "", "image.partial"},
      {".hidden", "", ".hidden.partial"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (*c.existing) WriteFile(dir.Path() + "/" + c.existing, "keep");
    std::string written;
    ASSERT_EQ(WriteNewFileBeside(dir.Path() + "/" + c.named, "partial", "bytes", &written), "");
    EXPECT_EQ(written, dir.Path() + "/" + c.written);
    EXPECT_EQ(FileText(written), "bytes");
    if (*c.existing) {
      EXPECT_EQ(FileText(dir.Path() + "/" + c.existing), "keep");
    }
  }
}

}  // namespace
