#include "view/PieceCache.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// How many other states of its piece a state knows its differences from: the latest ones, which
// are the ones a piece goes back to.
constexpr std::size_t maxDiffers = 16;

int rowsOf(const PieceCache::Source& source) {
    int rows = 0;
    for (const PieceCache::Block& block : source)
        rows += block.rows;
    return rows;
}

int bitOf(int row, int sourceRows) {
    return sourceRows <= 64 ? row : int(std::int64_t(row) * 64 / sourceRows);
}

std::size_t bytesIn(const PieceCache::Source& source) {
    std::size_t size = 0;
    for (const PieceCache::Block& block : source)
        size += block.rowBytes * std::size_t(block.rows);
    return size;
}

}  // namespace

PieceCache::Rows PieceCache::RowBits(int first, int last, int sourceRows) {
    first = std::max(first, 0);
    last = std::min(last, sourceRows - 1);
    if (first > last)
        return 0;
    const int low = bitOf(first, sourceRows);
    const int high = bitOf(last, sourceRows);
    const Rows upTo = high == 63 ? AllRows : (Rows(1) << (high + 1)) - 1;
    return upTo & ~((Rows(1) << low) - 1);
}

PieceCache::PieceCache(std::size_t maxEntries, std::size_t maxBytes)
    : m_maxEntries(std::max<std::size_t>(1, maxEntries)), m_maxBytes(maxBytes) {}

void PieceCache::Part::Add(Rows moreRows, std::size_t moreFrom, std::size_t moreTo) {
    if (moreRows == 0)
        return;
    from = rows == 0 ? moreFrom : std::min(from, moreFrom);
    to = rows == 0 ? moreTo : std::max(to, moreTo);
    rows |= moreRows;
}

PieceCache::Part PieceCache::differing(const std::vector<uchar>& kept, const Source& source,
                                       bool firstOnly) {
    if (bytesIn(source) != kept.size())
        return Everything;
    const int sourceRows = rowsOf(source);
    Part result;
    std::size_t at = 0;
    int index = 0;
    for (const Block& block : source) {
        const uchar* row = block.data;
        for (int y = 0; y < block.rows; ++y, ++index, row += block.stride, at += block.rowBytes) {
            const uchar* keptRow = kept.data() + at;
            if (std::memcmp(keptRow, row, block.rowBytes) == 0)
                continue;
            std::size_t first = 0;
            while (keptRow[first] == row[first])
                ++first;
            std::size_t end = block.rowBytes;
            while (keptRow[end - 1] == row[end - 1])
                --end;
            result.Add(Rows(1) << bitOf(index, sourceRows), first, end);
            if (firstOnly)
                return result;
        }
    }
    return result;
}

void PieceCache::partAmong(const Source& source, const Part& part, std::vector<RowsAt>& result) {
    const int sourceRows = rowsOf(source);
    // The first row of a bit: the bit's own row, or where rows share bits the first row r with
    // r * 64 / sourceRows rounded down equal to it.
    const auto firstRowOf = [sourceRows](int bit) {
        return sourceRows <= 64 ? std::min(bit, sourceRows)
                                : int((std::int64_t(bit) * sourceRows + 63) / 64);
    };
    auto block = source.begin();
    int blockFirst = 0;
    std::size_t blockAt = 0;
    // Each run of bits set is a run of rows, split where the blocks meet.
    for (Rows left = part.rows; left != 0;) {
        const int low = std::countr_zero(left);
        const int end = low + std::countr_one(left >> low);
        left = end == 64 ? 0 : left & ~((Rows(1) << end) - 1);
        const int last = firstRowOf(end) - 1;
        for (int row = firstRowOf(low); row <= last;) {
            while (row >= blockFirst + block->rows) {
                blockAt += block->rowBytes * std::size_t(block->rows);
                blockFirst += block->rows;
                ++block;
            }
            const int y = row - blockFirst;
            const int count = std::min(last, blockFirst + block->rows - 1) - row + 1;
            const std::size_t from = std::min(part.from, block->rowBytes);
            const std::size_t to = std::min(part.to, block->rowBytes);
            if (from < to)
                result.push_back(
                    {blockAt + std::size_t(y) * block->rowBytes + from,
                     block->data + std::ptrdiff_t(y) * block->stride + std::ptrdiff_t(from),
                     to - from, block->rowBytes, block->stride, count});
            row += count;
        }
    }
}

bool PieceCache::sameRows(const std::vector<uchar>& kept, const std::vector<RowsAt>& runs) {
    for (const RowsAt& run : runs) {
        const uchar* at = kept.data() + run.at;
        const uchar* row = run.data;
        for (int y = 0; y < run.rows; ++y, at += run.rowBytes, row += run.stride) {
            if (std::memcmp(at, row, run.bytes) != 0)
                return false;
        }
    }
    return true;
}

PieceCache::Part PieceCache::differsFrom(const Entry& entry, std::uint64_t other) {
    for (const auto& [id, part] : entry.differs) {
        if (id == other)
            return part;
    }
    return Everything;
}

std::size_t PieceCache::bytesOf(const Entry& entry) {
    return sizeof(Entry) + entry.source.size() + entry.pixels.size() * sizeof(quint32) +
           maxDiffers * sizeof(entry.differs.front());
}

const std::vector<quint32>* PieceCache::Find(int piece, const Source& source, const Part& changed,
                                             bool* unchanged) {
    if (unchanged)
        *unchanged = false;
    const auto found = m_pieces.find(piece);
    if (found == m_pieces.end())
        return nullptr;
    std::vector<Entry>& entries = found->second.entries;
    const Part part = found->second.firstIsLast ? changed : Everything;
    // Nothing changed: the source is the last state.
    if (part.rows == 0 && entries.front().source.size() == bytesIn(source)) {
        entries.front().used = ++m_clock;
        if (unchanged)
            *unchanged = true;
        return &entries.front().pixels;
    }
    const std::uint64_t last = entries.front().id;
    // The changed part is found once, for every state compared in it alone.
    m_changedRows.clear();
    if (!part.Whole())
        partAmong(source, part, m_changedRows);
    const std::size_t size = bytesIn(source);
    // A piece is looked for when its source has changed, so the state it was in, first, is
    // compared last.
    const std::size_t count = entries.size();
    for (std::size_t i = 1; i <= count; ++i) {
        const auto entry = entries.begin() + std::ptrdiff_t(i % count);
        bool whole = part.Whole();
        if (!whole && entry->id != last) {
            // Outside the changed part the source holds the last state's bytes: a state apart
            // from it there is not the source. Its first and last differing bytes lie in rows
            // of its differences, so either outside the changed bytes tells it apart. Where it
            // is not apart, only the changed part tells.
            const Part apart = differsFrom(*entry, last);
            if (!apart.Whole() &&
                ((apart.rows & ~part.rows) ||
                 (apart.rows != 0 && (apart.from < part.from || apart.to > part.to))))
                continue;
            whole = apart.Whole();
        }
        // The changed part tells most states apart, also the ones compared whole.
        if (entry->source.size() == size && sameRows(entry->source, m_changedRows) &&
            (!whole || differing(entry->source, source, true).rows == 0)) {
            // It stands first now, the one it takes the place of where it stood: the order
            // of the others matters little, as a state apart from the last is passed over
            // unread.
            if (unchanged)
                *unchanged = i == count;
            entry->used = ++m_clock;
            std::swap(entries.front(), *entry);
            found->second.firstIsLast = true;
            return &entries.front().pixels;
        }
    }
    return nullptr;
}

void PieceCache::Keep(int piece, const Source& source, std::vector<quint32> pixels) {
    Entry entry;
    for (const Block& block : source) {
        const uchar* row = block.data;
        for (int y = 0; y < block.rows; ++y, row += block.stride)
            entry.source.insert(entry.source.end(), row, row + block.rowBytes);
    }
    entry.pixels = std::move(pixels);
    entry.used = ++m_clock;
    entry.id = ++m_lastId;
    const std::size_t bytes = bytesOf(entry);
    if (bytes > m_maxBytes) {
        if (const auto found = m_pieces.find(piece); found != m_pieces.end())
            found->second.firstIsLast = false;
        return;
    }
    Piece& kept = m_pieces[piece];
    entry.differs.reserve(maxDiffers);
    for (std::size_t i = 0; i < std::min(kept.entries.size(), maxDiffers); ++i) {
        Entry& other = kept.entries[i];
        const Part apart = differing(other.source, source, false);
        entry.differs.emplace_back(other.id, apart);
        if (other.differs.size() == maxDiffers)
            other.differs.erase(other.differs.begin());
        other.differs.emplace_back(entry.id, apart);
    }
    kept.entries.insert(kept.entries.begin(), std::move(entry));
    kept.firstIsLast = true;
    ++m_entries;
    m_bytes += bytes;
    while (m_entries > m_maxEntries || m_bytes > m_maxBytes)
        dropOlderHalf();
}

void PieceCache::dropOlderHalf() {
    std::vector<std::uint64_t> uses;
    uses.reserve(m_entries);
    for (const auto& [index, piece] : m_pieces) {
        for (const Entry& entry : piece.entries)
            uses.push_back(entry.used);
    }
    // Every use is a different tick, so the median splits the entries in two.
    auto middle = uses.begin() + std::ptrdiff_t(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const std::uint64_t keepFrom = *middle;
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        // A piece's first state is its latest used, so it goes only with all the others: the
        // states that stay need nothing more. Differences from a state gone name an id no state
        // has again; they are left to age out.
        Piece& piece = it->second;
        for (auto entry = piece.entries.begin(); entry != piece.entries.end();) {
            if (entry->used < keepFrom) {
                --m_entries;
                m_bytes -= bytesOf(*entry);
                entry = piece.entries.erase(entry);
            } else {
                ++entry;
            }
        }
        it = piece.entries.empty() ? m_pieces.erase(it) : std::next(it);
    }
}

void PieceCache::Clear() {
    m_pieces.clear();
    m_entries = 0;
    m_bytes = 0;
}
