#pragma once
// The dBASE III table file: a 32-byte header (version, date of last change, record count,
// header length, record length), one 32-byte descriptor per field, the byte 0x0D, the
// fixed-length records (a deleted-flag byte, blank or '*', then the fields) and the
// end-of-file byte 0x1A.
//
// Reading never trusts the header further than the file goes: a record count that disagrees
// with the file's length (a crash between writing a record and updating the header, or a
// file cut short) opens with the records that are whole. After a crash the header is put
// right on the first write; that repair only ever removes the broken tail of a record the
// header never counted. A file that holds fewer whole records than its header counts (cut
// short, or its header damaged) is never shortened: it reads, but writing to it is refused
// with e4data.
// A header that contradicts itself (a record length other than the fields' widths and the
// deleted flag, field descriptors that do not fit the header length) is refused with e4data
// and the file is not touched: reading such a file by guesswork would lose records on the
// first write. Records are written in place with one write each and the header count after
// the record, so a record that was written is whole on disk when the program is killed.

#include <cstdint>
#include <string>
#include <vector>

namespace tw::tables {

struct FieldDef {
  std::string name;  // upper case as stored, at most 10 characters
  char type = 'C';
  int len = 0;
  int dec = 0;
  int offset = 0;  // from the start of the record (the deleted flag is byte 0)
};

class TableFile {
 public:
  TableFile() = default;
  ~TableFile();
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;

  // Each returns 0 or an e4 code with a description in error.
  int open(const std::string& path, bool readOnly, std::string& error);
  int create(const std::string& path, const std::vector<FieldDef>& fields, bool overwrite, std::string& error);
  int close(std::string& error);

  bool isOpen() const { return fd_ >= 0; }
  bool readOnly() const { return readOnly_; }
  const std::string& path() const { return path_; }
  const std::vector<FieldDef>& fields() const { return fields_; }
  std::uint32_t recordCount() const { return count_; }
  // The records the header counts: more than recordCount() when the file was cut short (or
  // its header damaged); the table is then for reading only.
  std::uint32_t headerRecordCount() const { return cutShort_ ? headerCount_ : count_; }
  int recordLength() const { return recLen_; }

  // Record n (from 1) into buf (recordLength bytes).
  int read(std::uint32_t rec, char* buf, std::string& error) const;
  // Reads records first..first+count-1 into buf in one go.
  int readMany(std::uint32_t first, std::uint32_t count, char* buf, std::string& error) const;
  int write(std::uint32_t rec, const char* buf, std::string& error);
  // Writes buf as a new last record; the count grows only when everything was written.
  int append(const char* buf, std::string& error);
  // Forces written records to the disk.
  int sync(std::string& error);

  // Whole-file write lock, shared with other programs that lock the file (0, r4locked or e4lock).
  int lock(int attempts, std::string& error);
  void unlock();
  bool locked() const { return locked_; }

 private:
  int writeHeaderCount(std::string& error);
  int repairIfNeeded(std::string& error);

  int fd_ = -1;
  bool readOnly_ = false;
  bool locked_ = false;
  bool needsRepair_ = false;  // the header count or the file's tail disagree with the records
  bool cutShort_ = false;     // the header counts more records than the file holds whole
  bool written_ = false;      // something was written since the table was opened or made
  std::string path_;
  std::vector<FieldDef> fields_;
  std::uint32_t count_ = 0;
  std::uint32_t headerCount_ = 0;
  std::uint32_t headerLen_ = 0;
  int recLen_ = 0;
};

}  // namespace tw::tables
