#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

// Pieces of a composed picture remembered with the exact source bytes they were made from, so
// that a piece whose sources come back to a state seen before is copied rather than composed
// again. The bytes themselves decide, compared where they lie. Bounded in entries and bytes:
// past either bound the older half goes.
//
// A caller that knows which rows of a piece's source can have changed since the piece was last
// found or kept says so, and only those rows are read: the cache knows, for the states it keeps
// of a piece, the rows in which each differs from the others, so a state that differs from the
// last one elsewhere is passed over unread.
class PieceCache {
public:
    // Rows of source bytes, read where they lie: rowBytes at data, and a row every stride.
    struct Block {
        const uchar* data;
        std::size_t rowBytes;
        std::ptrdiff_t stride;
        int rows;
    };
    using Source = std::vector<Block>;
    // Rows of a source, counted through its blocks in turn, as bits: a source of more than 64
    // rows shares each bit between neighbouring rows.
    using Rows = std::uint64_t;
    static constexpr Rows AllRows = ~Rows(0);
    static Rows RowBits(int first, int last, int sourceRows);

    PieceCache(std::size_t maxEntries, std::size_t maxBytes);

    // The pixels kept for this piece made from exactly these source bytes; null when none are.
    // Outside changed, the source must hold the bytes of the state this piece was last found or
    // kept in. The pointer holds until the next Keep or Clear.
    const std::vector<quint32>* Find(int piece, const Source& source, Rows changed = AllRows);
    void Keep(int piece, const Source& source, std::vector<quint32> pixels);
    void Clear();

    std::size_t Entries() const { return m_entries; }
    std::size_t Bytes() const { return m_bytes; }

private:
    struct Entry {
        std::uint64_t id = 0;
        std::vector<uchar> source;
        std::vector<quint32> pixels;
        std::uint64_t used = 0;
        // The rows in which this state differs from other states of its piece, by their id;
        // the latest few.
        std::vector<std::pair<std::uint64_t, Rows>> differs;
    };
    struct Piece {
        // The state found or kept last stands first.
        std::vector<Entry> entries;
        // Whether that first state is the one last found or kept: not when the one kept last was
        // too large to keep.
        bool firstIsLast = false;
    };
    // The rows in which the kept bytes differ from the source; with firstOnly, no more than the
    // first such row. AllRows when the sizes differ.
    static Rows differing(const std::vector<uchar>& kept, const Source& source, bool firstOnly);
    // Rows of one block of a source, where they lie and where they stand in a kept copy.
    struct RowsAt {
        std::size_t at;
        const uchar* data;
        std::size_t rowBytes;
        std::ptrdiff_t stride;
        int rows;
    };
    static void rowsAmong(const Source& source, Rows rows, std::vector<RowsAt>& result);
    static bool sameRows(const std::vector<uchar>& kept, const std::vector<RowsAt>& runs);
    static Rows differsFrom(const Entry& entry, std::uint64_t other);
    static std::size_t bytesOf(const Entry& entry);
    void dropOlderHalf();

    std::size_t m_maxEntries;
    std::size_t m_maxBytes;
    std::unordered_map<int, Piece> m_pieces;
    std::size_t m_entries = 0;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
    std::uint64_t m_lastId = 0;
    std::vector<RowsAt> m_changedRows;
};
