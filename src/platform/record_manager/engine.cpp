// The record manager engine: the open files' slots, the dispatch of each operation, reads
// (with the read transaction of BeginReads, its cursor and its last record), writes and
// transactions. A file's schema and check are in stored_file, bulk loads in bulk_load.
#include "platform/record_manager/engine.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/record_manager/bulk_load.h"
#include "platform/record_manager/position_block.h"
#include "platform/record_manager/stored_file.h"

namespace zt::platform {

namespace st = record_status;
namespace op = record_op;

namespace {

// The file name of an Open or Create: the key buffer up to a zero byte, less its trailing
// blanks. The name comes from a blank-padded field, so a blank inside it (a data folder
// "C:\MY FAMILY\") is part of the name, and only the blanks after it end it.
std::string PathOf(const std::string& key_buffer) {
  std::string_view name(key_buffer);
  name = name.substr(0, name.find('\0'));
  const std::size_t last = name.find_last_not_of(' ');
  return std::string(last == std::string_view::npos ? std::string_view{}
                                                    : name.substr(0, last + 1));
}

// A record address as Get Position gives it and Get Direct takes it: four bytes, little-endian.
void PutAddress(std::span<char> data, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>(v >> (8 * i));
}
std::int64_t GetAddress(std::span<const char> data) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return v;
}

}  // namespace

struct RecordEngine::Impl {
  explicit Impl(Dos& d) : dos(d) {}

  struct Slot {
    std::uint32_t generation = 1;
    std::unique_ptr<OpenFile> file;
  };

  Dos& dos;
  std::vector<Slot> slots;
  bool in_transaction = false;
  int read_depth = 0;  // BeginReads not yet ended
  std::uint64_t temp_counter = 0;
  std::int64_t bulk_cache_kib = 0;  // SetBulkLoadCacheKib's; 0: BulkLoadCacheKib()
  bool creates_unsynced = false;    // SetCreatesUnsynced's
  // Files closed aside, finishing on threads of their own; last, so that the engine's end
  // waits for them before anything else goes.
  ClosesAside closing;

  // The open file a position block refers to, or null.
  OpenFile* Resolve(std::span<char> bytes) {
    if (!PositionBlock::Ours(bytes)) return nullptr;
    const PositionBlock block(bytes);
    const std::uint32_t slot = block.Slot();
    if (slot >= slots.size() || slots[slot].generation != block.Generation()) return nullptr;
    return slots[slot].file.get();
  }

  // Closes a file taken out of the engine: commits its part of a transaction and finishes a
  // bulk load. A commit or a finish that fails is the status: the records it held are not there.
  static int CloseFile(OpenFile& f) {
    EndRead(f);
    int status = st::kSuccess;
    if (f.in_transaction) {
      status = StepOnce(f.commit.get());
      if (status != st::kSuccess) (void)StepOnce(f.rollback.get());  // status tells
      f.in_transaction = false;
    }
    if (f.bulk && status == st::kSuccess) status = FinishBulkLoad(f);
    return status;
  }

  // Takes the slot's file out of the engine; the slot's blocks no longer reach it.
  std::unique_ptr<OpenFile> TakeSlot(std::uint32_t slot) {
    Slot& s = slots[slot];
    std::unique_ptr<OpenFile> f = std::move(s.file);
    ++s.generation;
    return f;
  }

  int CloseSlot(std::uint32_t slot) {
    std::unique_ptr<OpenFile> f = TakeSlot(slot);
    return f ? CloseFile(*f) : st::kSuccess;
  }

  int CloseAside(std::span<char> block) {
    PositionBlock b(block);
    std::shared_ptr<OpenFile> f = TakeSlot(b.Slot());
    b.Clear();
    return closing.Start([f] { return CloseFile(*f); });
  }

  int WaitForCloses() { return closing.Wait(); }

  void CloseAll() {
    for (std::uint32_t i = 0; i < slots.size(); ++i) {
      if (slots[i].file) (void)CloseSlot(i);  // a reset closes all; no caller to tell
    }
    (void)WaitForCloses();
    in_transaction = false;
  }

  int Open(std::span<char> block, const std::string& key_buffer, int mode);
  int Create(std::span<const char> data, std::uint16_t data_length, const std::string& key_buffer);
  int Close(std::span<char> block);
  int Read(int operation, OpenFile& f, std::span<char> block, std::span<char> data,
           std::uint16_t& data_length, std::string& key_buffer, int key_number);
  int Write(int operation, OpenFile& f, std::span<char> block, std::span<char> data,
            std::uint16_t& data_length, std::string& key_buffer, int key_number);
  // Get Next inside a read transaction from the record delivered last (current).
  int ReadOnward(OpenFile& f, std::size_t k, std::int64_t current, std::span<char> block,
                 std::span<char> data, std::uint16_t& data_length, std::string& key_buffer);
  int Transaction(int operation);

  // Inside BeginReads, a file's first read opens its read transaction. A failed read may have
  // ended it already (SQLite rolls back on some errors), so the connection itself is asked.
  int JoinReads(OpenFile& f) {
    if (read_depth == 0 || f.in_transaction || !sqlite3_get_autocommit(f.db.get())) {
      return st::kSuccess;
    }
    f.last_pos = 0;
    StopCursor(f);
    const int status = StepOnce(f.begin_read.get());
    if (status == st::kSuccess) f.reading = true;
    return status;
  }
  // True when the file is in its read transaction still (an error may have rolled it back).
  static bool Holding(const OpenFile& f) {
    return f.reading && !sqlite3_get_autocommit(f.db.get());
  }
  // Ends the file's read transaction; a read-only one cannot fail to commit anything.
  static void StopCursor(OpenFile& f) {
    if (f.cursor.stmt == nullptr) return;
    sqlite3_reset(f.cursor.stmt);
    sqlite3_clear_bindings(f.cursor.stmt);
    f.cursor.stmt = nullptr;
    f.cursor.pos = 0;
  }
  static void EndRead(OpenFile& f) {
    f.last_pos = 0;
    StopCursor(f);
    if (!f.reading) return;
    f.reading = false;
    if (!sqlite3_get_autocommit(f.db.get())) (void)StepOnce(f.commit.get());
  }

  // Hands a found record to the caller and makes it the current one along key_number.
  int Deliver(OpenFile& f, std::int64_t pos, const void* bytes, int size, std::span<char> block,
              std::span<char> data, std::uint16_t& data_length, std::string& key_buffer,
              int key_number);
  int JoinTransaction(OpenFile& f) {
    EndRead(f);
    if (!in_transaction || f.in_transaction) return st::kSuccess;
    const int status = StepOnce(f.begin.get());
    if (status == st::kSuccess) f.in_transaction = true;
    return status;
  }
};

namespace {

// SQLite counts the memory it holds under a lock that every connection takes at every
// allocation, so an import's writer and the file finishing beside it wait on each other.
// Nothing here reads the count: it is turned off once, before SQLite starts (a later call is
// refused by SQLite and changes nothing).
void SetUpLibrary() {
  static const bool done = [] {
    (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

RecordEngine::RecordEngine(Dos& dos) : impl_(std::make_unique<Impl>(dos)) {
  SetUpLibrary();
}
RecordEngine::~RecordEngine() = default;

void RecordEngine::BeginReads() {
  ++impl_->read_depth;
}

void RecordEngine::EndReads() {
  if (impl_->read_depth == 0 || --impl_->read_depth > 0) return;
  for (Impl::Slot& s : impl_->slots) {
    if (s.file) Impl::EndRead(*s.file);
  }
}

int RecordEngine::CloseAside(std::span<char> block) {
  if (!loaded_) return st::kNotLoaded;
  if (block.size() < kPositionBlockSize) return st::kPositionBlockTooShort;
  if (impl_->Resolve(block) == nullptr) return st::kFileNotOpen;
  return impl_->CloseAside(block);
}

int RecordEngine::WaitForCloses() {
  return impl_->WaitForCloses();
}

void RecordEngine::SetBulkLoadCacheKib(std::int64_t kib) {
  impl_->bulk_cache_kib = kib;
}

void RecordEngine::SetCreatesUnsynced(bool unsynced) {
  impl_->creates_unsynced = unsynced;
}

void RecordEngine::SetLoaded(bool loaded) {
  loaded_ = loaded;
}

int RecordEngine::Call(int operation, std::span<char> block, std::span<char> data,
                       std::uint16_t& data_length, std::string& key_buffer, int key_number) {
  if (!loaded_) return st::kNotLoaded;
  if (block.size() < kPositionBlockSize) return st::kPositionBlockTooShort;
  Impl& m = *impl_;
  switch (operation) {
    case op::kOpen:
      return m.Open(block, key_buffer, key_number);
    case op::kCreate:
      return m.Create(data, data_length, key_buffer);
    case op::kStop:
      m.CloseAll();
      loaded_ = false;
      return st::kSuccess;
    case op::kReset:
      m.CloseAll();
      return st::kSuccess;
    case op::kBeginTransaction:
    case op::kEndTransaction:
    case op::kAbortTransaction:
      return m.Transaction(operation);
    default:
      break;
  }
  OpenFile* f = m.Resolve(block);
  switch (operation) {
    case op::kClose:
      return f ? m.Close(block) : st::kFileNotOpen;
    case op::kGetEqual:
    case op::kGetNext:
    case op::kGetGreaterOrEqual:
    case op::kGetLast:
    case op::kGetPosition:
    case op::kGetDirect:
      return f ? m.Read(operation, *f, block, data, data_length, key_buffer, key_number)
               : st::kFileNotOpen;
    case op::kInsert:
    case op::kUpdate:
    case op::kDelete:
      return f ? m.Write(operation, *f, block, data, data_length, key_buffer, key_number)
               : st::kFileNotOpen;
    default:
      return st::kInvalidOperation;
  }
}

// Every failure gives back what the steps before it took: the file is held by f until the
// slot takes it.
int RecordEngine::Impl::Open(std::span<char> block, const std::string& key_buffer, int mode) {
  // The block's old file is given up for the new one; only the new open is answered.
  if (OpenFile* old = Resolve(block); old != nullptr) (void)CloseSlot(PositionBlock(block).Slot());
  const std::string name = PathOf(key_buffer);
  if (name.empty()) return st::kInvalidFileName;
  const std::string host = dos.HostPath(name);
  if (host.empty()) return st::kInvalidFileName;
  auto f = std::make_unique<OpenFile>();
  if (const int status = OpenStoredFile(host, mode == open_mode::kReadOnly, *f);
      status != st::kSuccess) {
    return status;
  }
  if (mode == open_mode::kBulkLoad) {
    if (f->read_only) return st::kAccessDenied;
    const std::int64_t cache_kib = bulk_cache_kib > 0 ? bulk_cache_kib : BulkLoadCacheKib();
    if (const int status = BeginBulkLoad(*f, host, cache_kib); status != st::kSuccess) {
      return status;
    }
  }
  if (const int status = PrepareStatements(*f); status != st::kSuccess) return status;

  std::uint32_t slot = 0;
  while (slot < slots.size() && slots[slot].file) ++slot;
  if (slot == slots.size()) slots.emplace_back();
  slots[slot].file = std::move(f);
  PositionBlock(block).Fill(slot, slots[slot].generation);
  return st::kSuccess;
}

int RecordEngine::Impl::Create(std::span<const char> data, std::uint16_t data_length,
                               const std::string& key_buffer) {
  const std::string name = PathOf(key_buffer);
  if (name.empty()) return st::kInvalidFileName;
  const std::string host = dos.HostPath(name);
  if (host.empty()) return st::kInvalidFileName;
  const std::size_t len = std::min<std::size_t>(data_length, data.size());
  return CreateStoredFile(host, std::string_view(data.data(), len), ++temp_counter,
                          !creates_unsynced);
}

int RecordEngine::Impl::Close(std::span<char> block) {
  PositionBlock b(block);
  const int status = CloseSlot(b.Slot());
  b.Clear();
  return status;
}

int RecordEngine::Impl::Deliver(OpenFile& f, std::int64_t pos, const void* bytes, int size,
                                std::span<char> block, std::span<char> data,
                                std::uint16_t& data_length, std::string& key_buffer,
                                int key_number) {
  // The stored form padded back to the record length, written straight into the buffer.
  const std::string_view stored(bytes ? static_cast<const char*>(bytes) : "",
                                static_cast<std::size_t>(size));
  const std::size_t whole = std::max(stored.size(), f.spec.record_length);
  const std::size_t room = std::min<std::size_t>(data_length, data.size());
  const std::size_t n = std::min(room, whole);
  const std::size_t copied = std::min(n, stored.size());
  if (copied > 0) std::memcpy(data.data(), stored.data(), copied);
  if (n > copied) std::memset(data.data() + copied, ' ', n - copied);
  data_length = static_cast<std::uint16_t>(n);
  PositionBlock b(block);
  b.SetPos(pos);
  b.SetPath(key_number);
  if (Holding(f)) {
    if (bytes != f.last_stored.data()) f.last_stored.assign(stored);
    f.last_pos = pos;
  }
  // RecordKey reads blanks past the stored form, as the padded record holds.
  const std::string value = f.spec.RecordKey(static_cast<std::size_t>(key_number), stored);
  if (key_buffer.size() < value.size()) key_buffer.resize(value.size(), ' ');
  key_buffer.replace(0, value.size(), value);
  return n < whole ? st::kDataBufferTooShort : st::kSuccess;
}

int RecordEngine::Impl::Read(int operation, OpenFile& f, std::span<char> block,
                             std::span<char> data, std::uint16_t& data_length,
                             std::string& key_buffer, int key_number) {
  const auto key_count = static_cast<int>(f.spec.keys.size());
  const std::int64_t current = PositionBlock(block).Pos();
  const std::int32_t path = PositionBlock(block).Path();
  if (operation == op::kGetPosition) {
    if (current <= 0) return st::kInvalidPositioning;
    if (data_length < 4 || data.size() < 4) return st::kDataBufferTooShort;
    if (current > 0xFFFFFFFFll) return st::kInvalidRecordAddress;
    PutAddress(data, static_cast<std::uint32_t>(current));
    data_length = 4;
    return st::kSuccess;
  }
  if (key_number < 0 || key_number >= key_count) return st::kInvalidKeyNumber;
  if (const int status = JoinReads(f); status != st::kSuccess) return status;
  const auto k = static_cast<std::size_t>(key_number);
  sqlite3_stmt* s = nullptr;
  std::string search;  // must outlive the step: bound without a copy
  int not_found = st::kEndOfFile;
  switch (operation) {
    case op::kGetEqual:
    case op::kGetGreaterOrEqual:
      if (key_buffer.size() < f.spec.keys[k].length) return st::kKeyBufferTooShort;
      search = f.spec.SearchKey(k, key_buffer);
      s = operation == op::kGetEqual ? f.keys[k].equal.get() : f.keys[k].greater_or_equal.get();
      sqlite3_bind_blob(s, 1, search.data(), static_cast<int>(search.size()), SQLITE_STATIC);
      if (operation == op::kGetEqual) not_found = st::kKeyNotFound;
      break;
    case op::kGetNext:
      if (current <= 0 || path < 0) return st::kInvalidPositioning;
      if (path != key_number) return st::kDifferentKeyNumber;
      if (Holding(f) && current == f.last_pos)
        return ReadOnward(f, k, current, block, data, data_length, key_buffer);
      s = f.keys[k].next.get();
      sqlite3_bind_int64(s, 1, current);
      break;
    case op::kGetLast:
      s = f.keys[k].last.get();
      break;
    case op::kGetDirect: {
      if (data_length < 4 || data.size() < 4) return st::kDataBufferTooShort;
      const std::int64_t pos = GetAddress(data);
      if (Holding(f) && pos == f.last_pos) {
        return Deliver(f, pos, f.last_stored.data(), static_cast<int>(f.last_stored.size()), block,
                       data, data_length, key_buffer, key_number);
      }
      s = f.direct.get();
      sqlite::StatementUse use(s);
      sqlite3_bind_int64(s, 1, pos);
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_DONE) return st::kInvalidRecordAddress;
      if (rc != SQLITE_ROW) return StatusOf(rc);
      return Deliver(f, pos, sqlite3_column_blob(s, 0), sqlite3_column_bytes(s, 0), block, data,
                     data_length, key_buffer, key_number);
    }
    default:
      return st::kInvalidOperation;
  }
  sqlite::StatementUse use(s);
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return not_found;
  if (rc != SQLITE_ROW) return StatusOf(rc);
  return Deliver(f, sqlite3_column_int64(s, 0), sqlite3_column_blob(s, 1),
                 sqlite3_column_bytes(s, 1), block, data, data_length, key_buffer, key_number);
}

int RecordEngine::Impl::ReadOnward(OpenFile& f, std::size_t k, std::int64_t current,
                                   std::span<char> block, std::span<char> data,
                                   std::uint16_t& data_length, std::string& key_buffer) {
  OpenFile::Cursor& c = f.cursor;
  if (c.stmt == nullptr || c.key != k || c.pos != current) {
    StopCursor(f);
    // The current record's key from the record itself; a null key has no next.
    if (f.spec.IsNull(k, f.last_stored)) return st::kEndOfFile;
    c.from = f.spec.StoredKey(k, f.last_stored);
    c.stmt = f.keys[k].onward.get();
    c.key = k;
    sqlite3_bind_int64(c.stmt, 1, current);
    sqlite3_bind_blob(c.stmt, 2, c.from.data(), static_cast<int>(c.from.size()), SQLITE_STATIC);
  }
  const int rc = sqlite3_step(c.stmt);
  if (rc != SQLITE_ROW) {
    StopCursor(f);
    return rc == SQLITE_DONE ? st::kEndOfFile : StatusOf(rc);
  }
  const std::int64_t pos = sqlite3_column_int64(c.stmt, 0);
  const int status =
      Deliver(f, pos, sqlite3_column_blob(c.stmt, 1), sqlite3_column_bytes(c.stmt, 1), block, data,
              data_length, key_buffer, static_cast<int>(k));
  c.pos = pos;
  return status;
}

int RecordEngine::Impl::Write(int operation, OpenFile& f, std::span<char> block,
                              std::span<char> data, std::uint16_t& data_length,
                              std::string& key_buffer, int key_number) {
  if (f.read_only) return st::kAccessDenied;
  PositionBlock b(block);
  const std::int64_t current = b.Pos();
  const std::size_t key_count = f.spec.keys.size();
  if (operation == op::kDelete) {
    if (current <= 0) return st::kInvalidPositioning;
    if (const int status = JoinTransaction(f); status != st::kSuccess) return status;
    sqlite3_bind_int64(f.erase.get(), 1, current);
    const int status = StepOnce(f.erase.get());
    if (status == st::kSuccess) b.SetPos(0);
    return status;
  }
  const std::size_t len = std::min<std::size_t>(data_length, data.size());
  if (len < f.spec.record_length) return st::kDataBufferTooShort;
  const std::string_view record(data.data(), f.spec.VariableLength() ? len : f.spec.record_length);
  if (key_number < 0 || static_cast<std::size_t>(key_number) >= key_count) {
    return st::kInvalidKeyNumber;
  }
  if (operation == op::kUpdate) {
    if (current <= 0) return st::kInvalidPositioning;
    // A key that may not change keeps its value.
    sqlite3_stmt* d = f.direct.get();
    sqlite::StatementUse use(d);
    sqlite3_bind_int64(d, 1, current);
    const int rc = sqlite3_step(d);
    if (rc == SQLITE_DONE) return st::kInvalidPositioning;
    if (rc != SQLITE_ROW) return StatusOf(rc);
    std::string whole;
    const std::string_view old =
        WholeRecord(f.spec, sqlite3_column_blob(d, 0), sqlite3_column_bytes(d, 0), whole);
    for (std::size_t k = 0; k < key_count; ++k) {
      if (!f.spec.keys[k].modifiable && f.spec.RecordKey(k, old) != f.spec.RecordKey(k, record)) {
        return st::kModifiableKey;
      }
    }
  }
  if (const int status = JoinTransaction(f); status != st::kSuccess) return status;
  sqlite3_stmt* s = operation == op::kInsert ? f.insert.get() : f.update.get();
  sqlite::StatementUse use(s);
  const std::string_view stored = StoredForm(f.spec, record);
  sqlite3_bind_blob(s, 1, record.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
  // Every key's stored form into one buffer of the file's, bound once it is whole.
  std::string& forms = f.key_forms;
  forms.clear();
  f.key_starts.assign(key_count, std::string::npos);  // npos: a null key, left out
  for (std::size_t k = 0; k < key_count; ++k) {
    if (f.spec.IsNull(k, record)) continue;
    f.key_starts[k] = forms.size();
    f.spec.AppendStoredKey(k, record, forms);
  }
  for (std::size_t k = 0; k < key_count; ++k) {
    const int index = static_cast<int>(k) + 2;
    if (f.key_starts[k] == std::string::npos) {
      sqlite3_bind_null(s, index);
    } else {
      sqlite3_bind_blob(s, index, forms.data() + f.key_starts[k],
                        static_cast<int>(f.spec.keys[k].length), SQLITE_STATIC);
    }
  }
  if (operation == op::kUpdate) sqlite3_bind_int64(s, static_cast<int>(key_count) + 2, current);
  const int rc = sqlite3_step(s);
  if (rc != SQLITE_DONE) return StatusOf(rc);
  if (operation == op::kInsert) {
    b.SetPos(sqlite3_last_insert_rowid(f.db.get()));
    b.SetPath(key_number);
  }
  std::string& value = f.key_forms;
  value.clear();
  f.spec.AppendRecordKey(static_cast<std::size_t>(key_number), record, value);
  if (key_buffer.size() < value.size()) key_buffer.resize(value.size(), ' ');
  key_buffer.replace(0, value.size(), value);
  return st::kSuccess;
}

int RecordEngine::Impl::Transaction(int operation) {
  if (operation == op::kBeginTransaction) {
    if (in_transaction) return st::kTransactionActive;
    in_transaction = true;
    return st::kSuccess;
  }
  if (!in_transaction) return st::kNoTransaction;
  int result = st::kSuccess;
  for (Slot& s : slots) {
    if (!s.file || !s.file->in_transaction) continue;
    int status =
        StepOnce(operation == op::kEndTransaction ? s.file->commit.get() : s.file->rollback.get());
    if (status != st::kSuccess) {
      (void)StepOnce(s.file->rollback.get());  // a failed commit leaves nothing half done
      if (result == st::kSuccess) result = status;
    } else if (s.file->bulk) {
      StartWriteback(*s.file);
    }
    s.file->in_transaction = false;
  }
  in_transaction = false;
  return result;
}

}  // namespace zt::platform
