// What is on disk when the program dies: flushed records survive a kill, and a table left
// mid-write opens with its whole records.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/tables/tests/TableTestSupport.h"

namespace {

std::string RunReader(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char b[512];
    while (std::fgets(b, sizeof b, p)) out += b;
    pclose(p);
  }
  return out;
}

const FIELD4INFO kFields[] = {{"NAME", r4str, 10, 0}, {"N", r4num, 8, 0}, {nullptr, 0, 0, 0}};
const TAG4INFO kTags[] = {{"NAME_TAG", "NAME", ".NOT. DELETED()", r4unique, 0}, {nullptr, nullptr, nullptr, 0, 0}};

class CrashSafetyTest : public TableTest {};

TEST_F(CrashSafetyTest, FlushedRecordsSurviveTheProgramBeingKilled) {
  const std::string path = Path("k.dbf");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child writes 500 records and changes record 7, flushes, tells the parent, then goes
    // on appending without flushing until it is killed.
    Code4 code;
    Data4 data;
    if (data.create(code, path.c_str(), kFields, kTags) != 0) _exit(2);
    for (long i = 1;; ++i) {
      data.appendStart();
      data.blank();
      Field4(data, "NAME").assign(("P" + std::to_string(i)).c_str());
      Field4(data, "N").assignLong(i);
      if (data.append() != 0) _exit(3);
      if (i == 500) {
        data.go(7);
        Field4(data, "N").assignLong(-7);
        if (data.flush() != 0) _exit(4);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(5);
      }
    }
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  usleep(20000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(ready[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  Data4 data;
  ASSERT_EQ(data.open(code_, path.c_str()), 0);
  ASSERT_GE(data.recCount(), 500);
  ASSERT_EQ(data.reindex(), 0);
  ASSERT_EQ(data.go(7), 0);
  EXPECT_EQ(Field4(data, "N").getLong(), -7);
  // Every record is whole: its number matches its position, its name its number.
  ASSERT_EQ(data.select("NAME_TAG"), 0);
  long seen = 0;
  for (long i = 1; i <= data.recCount(); ++i) {
    ASSERT_EQ(data.go(i), 0);
    long n = Field4(data, "N").getLong();
    EXPECT_EQ(i == 7 ? 7 : n, i);
    EXPECT_EQ(Text(Field4(data, "NAME")), "P" + std::to_string(i));
    ++seen;
  }
  EXPECT_EQ(seen, data.recCount());
  EXPECT_EQ(data.seek("P500      "), r4success);
}

// An append the disk cannot take whole (here a file-size limit cuts it in the middle, as a full
// disk does) fails and leaves the file as long as before: no partial record that a reader going
// by the file's size would count. The table takes the next record once there is room.
TEST_F(CrashSafetyTest, AnAppendTheDiskCannotHoldLeavesNoPartOfItsRecord) {
  const std::string path = Path("full.dbf");
  struct stat before {};
  {
    Data4 data;
    ASSERT_EQ(data.create(code_, path.c_str(), kFields), 0);
    for (long i = 1; i <= 3; ++i) {
      ASSERT_EQ(data.appendStart(), 0);
      data.blank();
      Field4(data, "N").assignLong(i);
      ASSERT_EQ(data.append(), 0);
    }
    ASSERT_EQ(data.close(), 0);
  }
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    Code4 code;
    Data4 data;
    if (data.open(code, path.c_str()) != 0) _exit(2);
    // Room for half a record more.
    const rlim_t limit = static_cast<rlim_t>(before.st_size) + 5;
    const rlimit r{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(3);
    data.appendStart();
    data.blank();
    Field4(data, "NAME").assign("CUT");
    _exit(data.append() != 0 ? 0 : 4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the append that did not fit reported success";
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_size, before.st_size);
  // GDAL's reader sees the three whole records.
  const std::string ogr = RunReader("ogrinfo -ro -al -so '" + path + "'");
  EXPECT_NE(ogr.find("Feature Count: 3"), std::string::npos) << ogr;
  Data4 data;
  ASSERT_EQ(data.open(code_, path.c_str()), 0);
  EXPECT_EQ(data.recCount(), 3);
  ASSERT_EQ(data.appendStart(), 0);
  data.blank();
  Field4(data, "N").assignLong(4);
  ASSERT_EQ(data.append(), 0);
  EXPECT_EQ(data.recCount(), 4);
}

}  // namespace
