#include "platform/tables/TableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/tables/Code4.h"

namespace tw::tables {

namespace {

constexpr std::uint32_t kDescriptorSize = 32;
constexpr char kHeaderEnd = 0x0D;
constexpr char kEndOfFile = 0x1A;
// dBASE III without memo file.
constexpr unsigned char kVersion = 0x03;
// Language driver byte: Windows ANSI (code page 1252), so readers that honour it convert
// text correctly.
constexpr unsigned char kLanguageAnsi = 0x03;

std::uint32_t GetU32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t GetU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void PutU32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
void PutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void PutToday(unsigned char* p) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  p[0] = static_cast<unsigned char>(tm.tm_year % 256);  // years since 1900
  p[1] = static_cast<unsigned char>(tm.tm_mon + 1);
  p[2] = static_cast<unsigned char>(tm.tm_mday);
}

std::string SysError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

// Writes all of buf at off; false on any failure or short write.
bool WriteAll(int fd, const void* buf, std::size_t n, off_t off) {
  const char* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    off += w;
  }
  return true;
}

bool ReadAll(int fd, void* buf, std::size_t n, off_t off) {
  char* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;  // the file ended early
      return false;
    }
    p += r;
    n -= static_cast<std::size_t>(r);
    off += r;
  }
  return true;
}

}  // namespace

TableFile::~TableFile() {
  std::string ignored;
  close(ignored);
}

int TableFile::open(const std::string& path, bool readOnly, std::string& error) {
  std::string ignored;
  close(ignored);
  int fd = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0) {
    error = SysError("cannot open table", path);
    return e4open;
  }
  auto fail = [&](int code, const std::string& why) {
    ::close(fd);
    error = path + ": " + why;
    return code;
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(e4open, "not a regular file");
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  unsigned char head[32];
  if (size < sizeof head || !ReadAll(fd, head, sizeof head, 0)) return fail(e4data, "too short for a table header");
  const std::uint32_t headerCount = GetU32(head + 4);
  const std::uint32_t headerLen = GetU16(head + 8);
  const int recLen = GetU16(head + 10);
  if (headerLen < 32 + kDescriptorSize + 1 || headerLen > size)
    return fail(e4data, "header length " + std::to_string(headerLen) + " does not fit the file");
  if (recLen < 2) return fail(e4data, "record length " + std::to_string(recLen) + " is not valid");

  std::vector<unsigned char> desc(headerLen - 32);
  if (!ReadAll(fd, desc.data(), desc.size(), 32)) return fail(e4data, "cannot read the field descriptors");
  std::vector<FieldDef> fields;
  int offset = 1;
  std::size_t at = 0;
  for (; at + kDescriptorSize <= desc.size() && desc[at] != kHeaderEnd; at += kDescriptorSize) {
    const unsigned char* d = desc.data() + at;
    FieldDef f;
    std::size_t nameLen = 0;
    while (nameLen < 11 && d[nameLen] != 0) ++nameLen;
    f.name.assign(reinterpret_cast<const char*>(d), nameLen);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    if (f.name.empty()) return fail(e4data, "a field without a name");
    for (char& c : f.name) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u < 0x20) return fail(e4data, "a field name with a control character");
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    f.type = static_cast<char>(d[11]);
    if (f.type >= 'a' && f.type <= 'z') f.type = static_cast<char>(f.type - 'a' + 'A');
    f.len = d[16];
    f.dec = d[17];
    // Long character fields keep the high byte of their width where the decimals would be.
    if (f.type == 'C' && f.dec != 0) {
      f.len += 256 * f.dec;
      f.dec = 0;
    }
    if (f.len <= 0) return fail(e4data, "field " + f.name + " has no width");
    f.offset = offset;
    offset += f.len;
    fields.push_back(std::move(f));
  }
  if (fields.empty()) return fail(e4data, "no field descriptors");
  // The descriptors end with their terminator inside the header; a header length that cuts
  // them off, or one that leaves no room for the terminator, means the header is damaged.
  if (at >= desc.size() || desc[at] != kHeaderEnd)
    return fail(e4data, "the field descriptors do not fit the header length " + std::to_string(headerLen));
  // A record is its deleted flag and its fields, nothing more and nothing less: a record
  // length that says otherwise would place every record wrongly (and a repair cut them away).
  if (offset != recLen)
    return fail(e4data, "record length " + std::to_string(recLen) + " disagrees with the fields, which need " +
                            std::to_string(offset));

  // Whole records only: a partly written last record (a crash while appending) or a header
  // count left behind by a crash between the record and the header count are both read as
  // the records that are really there.
  const std::uint64_t whole = (size - headerLen) / static_cast<std::uint64_t>(recLen);
  std::uint32_t count = whole > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(whole);
  const std::uint64_t expectedSize = headerLen + static_cast<std::uint64_t>(count) * recLen + 1;

  fd_ = fd;
  readOnly_ = readOnly;
  path_ = path;
  fields_ = std::move(fields);
  headerLen_ = headerLen;
  recLen_ = recLen;
  count_ = count;
  needsRepair_ = headerCount != count || size != expectedSize;
  cutShort_ = headerCount > count;
  headerCount_ = headerCount;
  return 0;
}

int TableFile::create(const std::string& path, const std::vector<FieldDef>& fieldsIn, bool overwrite,
                      std::string& error) {
  std::string ignored;
  close(ignored);
  std::vector<FieldDef> fields = fieldsIn;
  int offset = 1;
  for (FieldDef& f : fields) {
    f.offset = offset;
    offset += f.len;
  }
  if (fields.empty() || fields.size() > 255 || offset > 65535) {
    error = path + ": a table needs 1 to 255 fields and records of at most 65535 bytes";
    return e4fieldType;
  }
  const std::uint32_t headerLen = 32 + kDescriptorSize * static_cast<std::uint32_t>(fields.size()) + 1;
  std::vector<unsigned char> header(headerLen + 1, 0);
  header[0] = kVersion;
  PutToday(&header[1]);
  PutU32(&header[4], 0);
  PutU16(&header[8], static_cast<std::uint16_t>(headerLen));
  PutU16(&header[10], static_cast<std::uint16_t>(offset));
  header[29] = kLanguageAnsi;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    unsigned char* d = &header[32 + i * kDescriptorSize];
    std::memcpy(d, fields[i].name.data(), std::min<std::size_t>(fields[i].name.size(), 10));
    d[11] = static_cast<unsigned char>(fields[i].type);
    d[16] = static_cast<unsigned char>(fields[i].len & 0xFF);
    d[17] = static_cast<unsigned char>(fields[i].type == 'C' ? (fields[i].len >> 8) : fields[i].dec);
  }
  header[headerLen - 1] = kHeaderEnd;
  header[headerLen] = kEndOfFile;

  int flags = O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    error = SysError(errno == EEXIST ? "will not replace the existing table" : "cannot create table", path);
    return e4create;
  }
  if (!WriteAll(fd, header.data(), header.size(), 0) || ::fsync(fd) != 0) {
    error = SysError("cannot write the header of", path);
    ::close(fd);
    ::unlink(path.c_str());
    return e4create;
  }
  fd_ = fd;
  readOnly_ = false;
  path_ = path;
  fields_ = std::move(fields);
  headerLen_ = headerLen;
  recLen_ = offset;
  count_ = 0;
  needsRepair_ = false;
  cutShort_ = false;
  return 0;
}

int TableFile::close(std::string& error) {
  if (fd_ < 0) return 0;
  int rc = 0;
  // A table only read since it was opened has nothing to force to the disk.
  if (!readOnly_ && written_ && ::fsync(fd_) != 0) {
    error = SysError("cannot write", path_);
    rc = e4write;
  }
  unlock();
  ::close(fd_);
  fd_ = -1;
  written_ = false;
  fields_.clear();
  count_ = 0;
  return rc;
}

int TableFile::read(std::uint32_t rec, char* buf, std::string& error) const { return readMany(rec, 1, buf, error); }

int TableFile::readMany(std::uint32_t first, std::uint32_t count, char* buf, std::string& error) const {
  if (fd_ < 0 || first < 1 || count == 0 || first - 1 + static_cast<std::uint64_t>(count) > count_) {
    error = path_ + ": no record " + std::to_string(first);
    return e4parm;
  }
  off_t off = static_cast<off_t>(headerLen_ + static_cast<std::uint64_t>(first - 1) * recLen_);
  if (!ReadAll(fd_, buf, static_cast<std::size_t>(count) * recLen_, off)) {
    error = SysError("cannot read record " + std::to_string(first) + " of", path_);
    return e4read;
  }
  return 0;
}

int TableFile::repairIfNeeded(std::string& error) {
  if (!needsRepair_) return 0;
  // The header counts records the file does not hold whole (a copy cut short, or a header
  // that no longer matches its records): putting the end right would cut away the rest of
  // what the header promised, so the table is left for reading only.
  if (cutShort_) {
    error = path_ + ": the file ends inside the records its header counts; it is left as it is";
    return e4data;
  }
  const std::uint64_t end = headerLen_ + static_cast<std::uint64_t>(count_) * recLen_;
  // Only the broken tail of a record that was never whole goes: when the file now holds a
  // whole record beyond the ones read (another program wrote to it since), it is left as it is.
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    error = SysError("cannot examine", path_);
    return e4read;
  }
  if (static_cast<std::uint64_t>(st.st_size) >= end + static_cast<std::uint64_t>(recLen_)) {
    error = path_ + ": the table changed on disk after it was read; nothing was written";
    return e4data;
  }
  const char eof = kEndOfFile;
  written_ = true;
  if (::ftruncate(fd_, static_cast<off_t>(end)) != 0 || !WriteAll(fd_, &eof, 1, static_cast<off_t>(end))) {
    error = SysError("cannot put right the end of", path_);
    return e4write;
  }
  int rc = writeHeaderCount(error);
  if (rc == 0) needsRepair_ = false;
  return rc;
}

int TableFile::writeHeaderCount(std::string& error) {
  unsigned char part[7];
  PutToday(part);
  PutU32(part + 3, count_);
  if (!WriteAll(fd_, part, sizeof part, 1)) {
    error = SysError("cannot write the record count of", path_);
    return e4write;
  }
  return 0;
}

int TableFile::write(std::uint32_t rec, const char* buf, std::string& error) {
  if (fd_ < 0 || rec < 1 || rec > count_) {
    error = path_ + ": no record " + std::to_string(rec);
    return e4parm;
  }
  if (readOnly_) {
    error = path_ + ": the table is open for reading only";
    return e4write;
  }
  if (int rc = repairIfNeeded(error)) return rc;
  written_ = true;
  off_t off = static_cast<off_t>(headerLen_ + static_cast<std::uint64_t>(rec - 1) * recLen_);
  if (!WriteAll(fd_, buf, static_cast<std::size_t>(recLen_), off)) {
    error = SysError("cannot write record " + std::to_string(rec) + " of", path_);
    return e4write;
  }
  return 0;
}

int TableFile::append(const char* buf, std::string& error) {
  if (fd_ < 0) return e4parm;
  if (readOnly_) {
    error = path_ + ": the table is open for reading only";
    return e4write;
  }
  if (count_ == 0xFFFFFFFFu) {
    error = path_ + ": the table is full";
    return e4write;
  }
  if (int rc = repairIfNeeded(error)) return rc;
  written_ = true;
  std::string block(buf, static_cast<std::size_t>(recLen_));
  block.push_back(kEndOfFile);
  off_t off = static_cast<off_t>(headerLen_ + static_cast<std::uint64_t>(count_) * recLen_);
  // Leaves the file as it was: the old records and their end-of-file mark, nothing of the new
  // record beyond them (a reader that goes by the file's size would count a part of one).
  auto cutBack = [&] {
    const int saved = errno;
    if (::ftruncate(fd_, off) == 0) {
      const char end = kEndOfFile;
      WriteAll(fd_, &end, 1, off);
    }
    errno = saved;
  };
  if (!WriteAll(fd_, block.data(), block.size(), off)) {
    error = SysError("cannot append a record to", path_);
    cutBack();
    return e4write;
  }
  ++count_;
  if (int rc = writeHeaderCount(error)) {
    --count_;
    cutBack();
    return rc;
  }
  return 0;
}

int TableFile::sync(std::string& error) {
  if (fd_ < 0 || readOnly_) return 0;
  if (::fdatasync(fd_) != 0) {
    error = SysError("cannot write", path_);
    return e4write;
  }
  return 0;
}

int TableFile::lock(int attempts, std::string& error) {
  if (fd_ < 0) return e4parm;
  if (locked_) return 0;
  struct flock fl {};
  fl.l_type = readOnly_ ? F_RDLCK : F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  if (attempts < 1) attempts = 1;
  for (int i = 0; i < attempts; ++i) {
    if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) {
      locked_ = true;
      return 0;
    }
    if (errno != EAGAIN && errno != EACCES) {
      error = SysError("cannot lock", path_);
      return e4lock;
    }
    if (i + 1 < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  error = path_ + ": locked by another user";
  return r4locked;
}

void TableFile::unlock() {
  if (fd_ < 0 || !locked_) return;
  struct flock fl {};
  fl.l_type = F_UNLCK;
  fl.l_whence = SEEK_SET;
  ::fcntl(fd_, F_OFD_SETLK, &fl);
  locked_ = false;
}

}  // namespace tw::tables
