#include "photos/uMetadataIndex.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <span>

#include "metadata/uXmp.h"
#include "uPlatform.h"
#include "uStrings.h"

namespace {

constexpr int BusyTimeoutMs = 500;             // another process's write transaction lasts milliseconds
constexpr std::size_t WriteBatch = 256;        // rows per write transaction
constexpr std::size_t MaxPendingRows = 8192;   // rows kept while the file stays busy
constexpr std::int64_t TouchIntervalS = 3600;  // a hit seen longer ago is marked as seen again
constexpr double TrimTarget = 0.9;             // a trim leaves this share of the limit in use
constexpr int MaxTrimRounds = 8;

std::int64_t SystemSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The key column: 64-bit FNV-1a of the path's UTF-16 units. The path is
// stored too, so two paths of one hash only take each other's place.
std::int64_t PathHash(std::u16string_view path)
{
    std::uint64_t h = 0xCBF29CE484222325u;
    for (const char16_t c : path) {
        h ^= c;
        h *= 0x100000001B3u;
    }
    return static_cast<std::int64_t>(h);
}

// ---- facts <-> bytes ----------------------------------------------------------
// Little-endian, field by field, so that the 32-bit and the 64-bit plug-in
// read each other's rows. A candidate's position is kept when Available, its
// time when Valid. A new field of TMetadataFacts goes here and raises
// MetadataReaderGeneration.

// Fails when TMetadataFacts changes, so that a new field is not left out here.
static_assert(sizeof(void*) != 8 || sizeof(TMetadataFacts) == 232, "a new field of TMetadataFacts goes into the index");

enum : std::uint8_t { CandidateAvailable = 1, CandidateTime = 2, CandidateTimeOffset = 4 };
enum : std::uint8_t { FactOrientation = 1, FactTelemetryPath = 2 };

class TBlobWriter {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void I32(std::int32_t v) { Le(static_cast<std::uint32_t>(v), 4); }
    void I64(std::int64_t v) { Le(static_cast<std::uint64_t>(v), 8); }
    void F64(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        Le(bits, 8);
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    void Le(std::uint64_t v, int count)
    {
        for (int i = 0; i < count; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
};

// Reads past the end give 0 and clear Ok().
class TBlobReader {
public:
    explicit TBlobReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
    std::int32_t I32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Le(4))); }
    std::int64_t I64() { return static_cast<std::int64_t>(Le(8)); }
    double F64()
    {
        const std::uint64_t bits = Le(8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ == bytes_.size(); }

private:
    std::uint64_t Le(std::size_t count)
    {
        if (count > bytes_.size() - pos_) {
            ok_ = false;
            pos_ = bytes_.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < count; ++i) v |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += count;
        return v;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

std::vector<std::uint8_t> EncodeFacts(const TMetadataFacts& f)
{
    TBlobWriter w;
    w.U8(f.ExifSlotSource);
    w.U8((f.HasOrientation ? FactOrientation : 0) | (f.HasTelemetryPath ? FactTelemetryPath : 0));
    w.I32(f.Orientation);
    w.I64(f.ThumbnailOffset);
    w.I64(f.ThumbnailLength);
    w.I32(f.ThumbnailWidth);
    w.I32(f.ThumbnailHeight);
    for (int slot = msExif; slot <= msSidecarXmp; ++slot) {
        const TCoordinateCandidate& c = f.Candidates[static_cast<std::size_t>(slot)];
        w.U8((c.Available ? CandidateAvailable : 0) | (c.Time.Valid ? CandidateTime : 0) |
             (c.Time.HasOffset ? CandidateTimeOffset : 0));
        if (c.Available) {
            w.F64(c.Latitude);
            w.F64(c.Longitude);
            w.F64(c.Altitude);
        }
        if (c.Time.Valid) {
            w.I64(c.Time.LocalMs);
            w.I32(c.Time.OffsetMinutes);
        }
    }
    return w.Bytes();
}

// nullopt when the bytes are not such a record (a damaged row).
std::optional<TMetadataFacts> DecodeFacts(std::span<const std::uint8_t> bytes)
{
    TBlobReader r(bytes);
    TMetadataFacts f;
    const std::uint8_t exifSlot = r.U8();
    if (exifSlot != msExif && exifSlot != msContainer && exifSlot != msTelemetry) return std::nullopt;
    f.ExifSlotSource = static_cast<TMetadataSource>(exifSlot);
    const std::uint8_t factFlags = r.U8();
    f.HasOrientation = (factFlags & FactOrientation) != 0;
    f.HasTelemetryPath = (factFlags & FactTelemetryPath) != 0;
    f.Orientation = r.I32();
    f.ThumbnailOffset = r.I64();
    f.ThumbnailLength = r.I64();
    f.ThumbnailWidth = r.I32();
    f.ThumbnailHeight = r.I32();
    for (int slot = msExif; slot <= msSidecarXmp; ++slot) {
        TCoordinateCandidate& c = f.Candidates[static_cast<std::size_t>(slot)];
        const std::uint8_t flags = r.U8();
        c.Available = (flags & CandidateAvailable) != 0;
        if (c.Available) {
            c.Latitude = r.F64();
            c.Longitude = r.F64();
            c.Altitude = r.F64();
        }
        c.Time.Valid = (flags & CandidateTime) != 0;
        c.Time.HasOffset = (flags & CandidateTimeOffset) != 0;
        if (c.Time.Valid) {
            c.Time.LocalMs = r.I64();
            c.Time.OffsetMinutes = r.I32();
        }
    }
    if (!r.Ok() || !r.AtEnd()) return std::nullopt;
    return f;
}

// ---- SQLite handles -------------------------------------------------------------

struct TStatement {
    sqlite3_stmt* Handle = nullptr;
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    ~TStatement() { Finalize(); }
    void Finalize()
    {
        sqlite3_finalize(Handle);
        Handle = nullptr;
    }
};

bool IsCorrupt(int code) { return (code & 0xFF) == SQLITE_CORRUPT || (code & 0xFF) == SQLITE_NOTADB; }
bool IsBusy(int code) { return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED; }

constexpr const char* SchemaSql =
    "PRAGMA auto_vacuum=INCREMENTAL;"  // before the first table; lets trims shrink the file
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA journal_size_limit=4194304;"
    // Rows in the order written (a rewritten row moves to the end), so that the
    // rows trimmed together lie together and free whole pages. pathHash:
    // PathHash(path). sidecarSize and sidecarWritten are NULL without a sidecar.
    "CREATE TABLE IF NOT EXISTS facts(id INTEGER PRIMARY KEY, pathHash INTEGER NOT NULL UNIQUE,"
    " path TEXT NOT NULL, size INTEGER NOT NULL,"
    " written INTEGER NOT NULL, sidecarSize INTEGER, sidecarWritten INTEGER, sources INTEGER NOT NULL,"
    " generation INTEGER NOT NULL, seen INTEGER NOT NULL, facts BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS factsSeen ON facts(seen);";

}  // namespace

// ---- the index file ------------------------------------------------------------

struct TMetadataIndex::TImpl {
    struct TRow {
        TIndexKey Key;
        std::vector<std::uint8_t> Facts;
    };

    std::u16string File;
    std::int64_t LimitBytes = 0;
    TIndexClock Clock = nullptr;
    std::mutex Lock;  // one thread at a time on the connection and the pending rows
    sqlite3* Db = nullptr;
    TStatement Select, Upsert, Touch;
    bool Failed = false;
    std::vector<TRow> Pending;
    std::vector<std::int64_t> Touched;  // path hashes of hits to mark as seen now

    ~TImpl() { Close(); }

    void Close()
    {
        Select.Finalize();
        Upsert.Finalize();
        Touch.Finalize();
        sqlite3_close_v2(Db);
        Db = nullptr;
    }

    // SQLITE_OK, or the code of the step that failed (the connection closed).
    int OpenOnce()
    {
        const std::size_t slash = File.find_last_of(u"\\/");
        if (slash != std::u16string::npos && slash > 0) plat::CreateDirectoryPath(File.substr(0, slash));
        int rc = sqlite3_open_v2(Utf16ToUtf8(File).c_str(), &Db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(Db, 1);
        if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(Db, BusyTimeoutMs);
        if (rc == SQLITE_OK) rc = sqlite3_exec(Db, SchemaSql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = Prepare(Select, "SELECT path, size, written, sidecarSize, sidecarWritten, sources,"
                                                  " generation, seen, facts FROM facts WHERE pathHash=?");
        if (rc == SQLITE_OK)
            rc = Prepare(Upsert, "INSERT OR REPLACE INTO facts(pathHash, path, size, written, sidecarSize, sidecarWritten,"
                                 " sources, generation, seen, facts) VALUES(?,?,?,?,?,?,?,?,?,?)");
        if (rc == SQLITE_OK) rc = Prepare(Touch, "UPDATE facts SET seen=? WHERE pathHash=?");
        if (rc != SQLITE_OK) Close();
        return rc;
    }

    int Prepare(TStatement& statement, const char* sql)
    {
        return sqlite3_prepare_v3(Db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement.Handle, nullptr);
    }

    void Open()
    {
        int rc = OpenOnce();
        if (IsCorrupt(rc)) {
            SetAside();
            rc = OpenOnce();
        }
        if (rc != SQLITE_OK) Fail(rc);
    }

    // Moves a corrupt file and its journal out of the way; the next opening
    // begins a new one.
    void SetAside()
    {
        plat::RenameFilePath(File, File + u".corrupt");
        plat::DeleteFilePath(File + u"-wal");
        plat::DeleteFilePath(File + u"-shm");
    }

    // Ends the use of the index; a corrupt file is set aside.
    void Fail(int code)
    {
        Failed = true;
        Pending.clear();
        Touched.clear();
        Close();
        if (IsCorrupt(code)) SetAside();
    }

    std::int64_t Now() const { return Clock ? Clock() : SystemSeconds(); }

    TIndexFind Find(const TIndexKey& key)
    {
        TIndexFind found;
        if (!Db) return found;
        sqlite3_stmt* s = Select.Handle;
        const std::int64_t hash = PathHash(key.Path);
        sqlite3_bind_int64(s, 1, hash);
        const int rc = sqlite3_step(s);
        found.FileKnown = rc == SQLITE_ROW && RowHasFile(s, key);
        if (found.FileKnown && RowHasSidecar(s, key)) {
            const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 8));
            found.Facts = DecodeFacts({blob, static_cast<std::size_t>(sqlite3_column_bytes(s, 8))});
            if (found.Facts && sqlite3_column_int64(s, 7) < Now() - TouchIntervalS) Touched.push_back(hash);
        }
        sqlite3_reset(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(rc);
        return found;
    }

    // The row is of key's path, file stamp, sources and reader generation.
    static bool RowHasFile(sqlite3_stmt* s, const TIndexKey& key)
    {
        const auto* path = static_cast<const char16_t*>(sqlite3_column_text16(s, 0));
        const auto pathUnits = static_cast<std::size_t>(sqlite3_column_bytes16(s, 0)) / 2;
        const auto sources = static_cast<std::uint8_t>(sqlite3_column_int(s, 5));
        return path && std::u16string_view(path, pathUnits) == key.Path &&
               static_cast<std::uint64_t>(sqlite3_column_int64(s, 1)) == key.File.Size &&
               sqlite3_column_int64(s, 2) == key.File.LastWriteTime && (sources & key.Sources) == key.Sources &&
               sqlite3_column_int(s, 6) == MetadataReaderGeneration;
    }

    static bool RowHasSidecar(sqlite3_stmt* s, const TIndexKey& key)
    {
        const bool sidecarNone = sqlite3_column_type(s, 3) == SQLITE_NULL;
        return sidecarNone == !key.Sidecar.Exists &&
               (sidecarNone || (static_cast<std::uint64_t>(sqlite3_column_int64(s, 3)) == key.Sidecar.Size &&
                                sqlite3_column_int64(s, 4) == key.Sidecar.LastWriteTime));
    }

    // Writes the pending rows and marks in one transaction, then trims. A
    // file busy for longer than the time-out keeps them for the next try.
    void WritePending()
    {
        if (!Db || (Pending.empty() && Touched.empty())) return;
        int rc = sqlite3_exec(Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (IsBusy(rc) && Pending.size() <= MaxPendingRows) return;
        const std::int64_t now = Now();
        for (std::size_t i = 0; rc == SQLITE_OK && i < Pending.size(); ++i) rc = WriteRow(Pending[i], now);
        for (std::size_t i = 0; rc == SQLITE_OK && i < Touched.size(); ++i) rc = WriteTouch(Touched[i], now);
        if (rc == SQLITE_OK) rc = sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
            Fail(rc);
            return;
        }
        Pending.clear();
        Touched.clear();
        TrimToLimit();
    }

    int WriteRow(const TRow& row, std::int64_t now)
    {
        sqlite3_stmt* s = Upsert.Handle;
        const TIndexKey& k = row.Key;
        sqlite3_bind_int64(s, 1, PathHash(k.Path));
        sqlite3_bind_text16(s, 2, k.Path.data(), static_cast<int>(k.Path.size() * 2), SQLITE_STATIC);
        sqlite3_bind_int64(s, 3, static_cast<std::int64_t>(k.File.Size));
        sqlite3_bind_int64(s, 4, k.File.LastWriteTime);
        if (k.Sidecar.Exists) {
            sqlite3_bind_int64(s, 5, static_cast<std::int64_t>(k.Sidecar.Size));
            sqlite3_bind_int64(s, 6, k.Sidecar.LastWriteTime);
        } else {
            sqlite3_bind_null(s, 5);
            sqlite3_bind_null(s, 6);
        }
        sqlite3_bind_int(s, 7, k.Sources);
        sqlite3_bind_int(s, 8, MetadataReaderGeneration);
        sqlite3_bind_int64(s, 9, now);
        sqlite3_bind_blob(s, 10, row.Facts.data(), static_cast<int>(row.Facts.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    int WriteTouch(std::int64_t pathHash, std::int64_t now)
    {
        sqlite3_stmt* s = Touch.Handle;
        sqlite3_bind_int64(s, 1, now);
        sqlite3_bind_int64(s, 2, pathHash);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    std::int64_t QueryInt(const char* sql)
    {
        TStatement s;
        std::int64_t value = 0;
        if (sqlite3_prepare_v2(Db, sql, -1, &s.Handle, nullptr) == SQLITE_OK && sqlite3_step(s.Handle) == SQLITE_ROW)
            value = sqlite3_column_int64(s.Handle, 0);
        return value;
    }

    // The bytes of the pages that hold rows.
    std::int64_t UsedBytes()
    {
        return (QueryInt("PRAGMA page_count") - QueryInt("PRAGMA freelist_count")) * QueryInt("PRAGMA page_size");
    }

    // A file over the limit drops the rows seen least recently until the
    // pages in use are at TrimTarget of it (pages free up as their rows go,
    // a few rounds), then gives the free pages back. A busy file is trimmed
    // at a later write.
    void TrimToLimit()
    {
        if (QueryInt("PRAGMA page_count") * QueryInt("PRAGMA page_size") <= LimitBytes) return;
        const auto target = static_cast<std::int64_t>(TrimTarget * static_cast<double>(LimitBytes));
        TStatement trim;
        int rc = sqlite3_prepare_v2(Db, "DELETE FROM facts WHERE id IN (SELECT id FROM facts ORDER BY seen LIMIT ?)",
                                    -1, &trim.Handle, nullptr);
        for (int round = 0; rc == SQLITE_OK && round < MaxTrimRounds; ++round) {
            const std::int64_t used = UsedBytes(), rows = QueryInt("SELECT count(*) FROM facts");
            if (used <= target || rows == 0) break;
            const auto drop = static_cast<std::int64_t>(
                std::ceil(static_cast<double>(rows) * static_cast<double>(used - target) / static_cast<double>(used)));
            sqlite3_bind_int64(trim.Handle, 1, drop);
            rc = sqlite3_step(trim.Handle);
            sqlite3_reset(trim.Handle);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(Db, "PRAGMA incremental_vacuum", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && !IsBusy(rc)) Fail(rc);
    }
};

TMetadataIndex::TMetadataIndex(const std::u16string& file, std::int64_t limitBytes, TIndexClock clock)
    : impl_(std::make_unique<TImpl>())
{
    impl_->File = file;
    impl_->LimitBytes = limitBytes;
    impl_->Clock = clock;
    impl_->Open();
}

TMetadataIndex::~TMetadataIndex() { Flush(); }

bool TMetadataIndex::Available() const
{
    const std::lock_guard lock(impl_->Lock);
    return !impl_->Failed;
}

std::optional<TMetadataFacts> TMetadataIndex::Find(const TIndexKey& key)
{
    const std::lock_guard lock(impl_->Lock);
    return impl_->Find(key).Facts;
}

std::vector<TIndexFind> TMetadataIndex::FindAll(const std::vector<TIndexKey>& keys, const std::atomic<bool>* cancelled)
{
    std::vector<TIndexFind> found(keys.size());
    const std::lock_guard lock(impl_->Lock);
    // One read transaction: one round of file locks instead of one per row.
    const int rc = impl_->Db ? sqlite3_exec(impl_->Db, "BEGIN", nullptr, nullptr, nullptr) : SQLITE_OK;
    if (rc != SQLITE_OK) {
        impl_->Fail(rc);
        return found;
    }
    for (std::size_t i = 0; i < keys.size() && impl_->Db && !(cancelled && *cancelled); ++i)
        if (keys[i].File.Exists) found[i] = impl_->Find(keys[i]);
    if (impl_->Db) sqlite3_exec(impl_->Db, "COMMIT", nullptr, nullptr, nullptr);
    return found;
}

void TMetadataIndex::Store(const TIndexKey& key, const TMetadataFacts& facts)
{
    if (!facts.Complete) return;
    const std::lock_guard lock(impl_->Lock);
    if (!impl_->Db) return;
    impl_->Pending.push_back({key, EncodeFacts(facts)});
    if (impl_->Pending.size() >= WriteBatch) impl_->WritePending();
}

bool TMetadataIndex::Flush()
{
    const std::lock_guard lock(impl_->Lock);
    impl_->WritePending();
    // Still busy at the end: what is pending is given up, and said so.
    if (!impl_->Pending.empty() || !impl_->Touched.empty()) impl_->Fail(SQLITE_BUSY);
    return !impl_->Failed;
}

std::u16string DefaultMetadataIndexFile()
{
    std::u16string base = plat::LocalAppDataFolder();
    if (base.empty()) base = plat::TempFolder();
    return base + u"PinshotLister" + plat::PathSeparator() + u"index.sqlite";
}

// ---- one load -------------------------------------------------------------------

namespace {

TFileStamp StampOf(const std::optional<plat::TDirEntry>& entry)
{
    if (!entry || entry->IsDirectory) return {};
    return {true, entry->Size, entry->LastWriteTime};
}

}  // namespace

TIndexedLoad::TIndexedLoad(const TFileStamps& stamps, const TGeoOptions& options)
    : stamps_(stamps), options_(options),
      sources_((options.ReadEmbeddedXmp ? IndexEmbeddedXmp : 0) | (options.ReadSidecarXmp ? IndexSidecarXmp : 0)),
      index_(options.MetadataIndexFile, std::int64_t{options.IndexMB} * 1024 * 1024)
{
}

TIndexKey TIndexedLoad::KeyOf(const std::u16string& fileName, bool listingDone, bool& final) const
{
    TIndexKey key{plat::FoldPathCase(fileName), {}, {}, sources_};
    const std::u16string sidecar = SidecarPath(fileName);
    final = true;
    if (const auto listed = stamps_.find(key.Path); listed != stamps_.end()) {
        key.File = listed->second;
        const auto listedSidecar = stamps_.find(plat::FoldPathCase(sidecar));
        if (listedSidecar != stamps_.end())
            key.Sidecar = listedSidecar->second;
        else
            final = listingDone;  // the sidecar may come later in the listing
    } else if (index_.Available()) {
        key.File = StampOf(plat::FileEntry(fileName));
        key.Sidecar = StampOf(plat::FileEntry(sidecar));
    }
    return key;
}

void TIndexedLoad::Look(TPinshotList& photos, bool listingDone, std::vector<std::int32_t>& hits,
                        std::vector<std::int32_t>& toRead, const std::atomic<bool>* cancelled)
{
    std::vector<std::int32_t> look;
    std::vector<TIndexKey> keys;
    {
        const std::lock_guard lock(lock_);
        if (listingDone) {
            for (std::size_t i = 0; i < keys_.size(); ++i) {
                if (final_[i]) continue;
                // The photo itself may be handed over: its sidecar's name comes from the folded path.
                const auto listedSidecar = stamps_.find(plat::FoldPathCase(SidecarPath(keys_[i].Path)));
                if (listedSidecar != stamps_.end()) keys_[i].Sidecar = listedSidecar->second;
                final_[i] = 1;
            }
            for (const auto& [index, facts] : keptBack_) {
                const TIndexKey& key = keys_[static_cast<std::size_t>(index)];
                if (key.File.Exists) index_.Store(key, facts);
            }
            keptBack_.clear();
            look = std::exchange(waiting_, {});
        }
        for (auto i = static_cast<std::int32_t>(keys_.size()); i < photos.Count(); ++i) {
            bool final = true;
            keys_.push_back(KeyOf(photos.GetPhoto(i).FileName, listingDone, final));
            final_.push_back(final ? 1 : 0);
            look.push_back(i);
        }
        for (const std::int32_t i : look) keys.push_back(keys_[static_cast<std::size_t>(i)]);
    }
    const std::vector<TIndexFind> found = index_.FindAll(keys, cancelled);
    const std::lock_guard lock(lock_);
    for (std::size_t k = 0; k < look.size(); ++k) {
        const std::int32_t i = look[k];
        const bool final = final_[static_cast<std::size_t>(i)] != 0;
        if (found[k].Facts && final) {
            ApplyMetadataFacts(*found[k].Facts, options_, photos.GetPhoto(i));
            hits.push_back(i);
        } else if (found[k].FileKnown && !final) {
            waiting_.push_back(i);
        } else {
            toRead.push_back(i);
        }
    }
}

void TIndexedLoad::Read(std::int32_t index, TPinshot& photo)
{
    const TMetadataFacts facts = ReadMetadataFacts(photo.FileName, options_);
    ApplyMetadataFacts(facts, options_, photo);
    const std::lock_guard lock(lock_);
    if (!final_.at(static_cast<std::size_t>(index))) {
        if (facts.Complete) keptBack_.emplace_back(index, facts);
        return;
    }
    const TIndexKey& key = keys_.at(static_cast<std::size_t>(index));
    if (key.File.Exists) index_.Store(key, facts);
}

bool TIndexedLoad::Finish() { return index_.Flush(); }

bool UsesMetadataIndex(const TGeoOptions& options, void (*reader)(TPinshot&, const TGeoOptions&))
{
    return options.MetadataIndex && !options.MetadataIndexFile.empty() && reader == &ReadPhotoMetadata;
}
