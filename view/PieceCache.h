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
// A caller that knows which part of a piece's source can have changed since the piece was last
// found or kept says so, and only that part is read: the cache knows, for the states it keeps
// of a piece, where each differs from the others, so a state that differs from the last one
// elsewhere is passed over unread.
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
    static constexpr std::size_t WholeRow = ~std::size_t(0);
    // A part of a source: some of its rows, and in each of them the bytes from one offset up to
    // another, counted from the row's start in whatever block it lies.
    struct Part {
        Rows rows = 0;
        std::size_t from = 0;
        std::size_t to = WholeRow;

        bool Whole() const { return rows == AllRows && from == 0 && to == WholeRow; }
        // Takes in more rows and bytes: the part round both.
        void Add(Rows moreRows, std::size_t moreFrom, std::size_t moreTo);
    };
    static constexpr Part Everything{AllRows, 0, WholeRow};

    PieceCache(std::size_t maxEntries, std::size_t maxBytes);

    // The pixels kept for this piece made from exactly these source bytes; null when none are.
    // Outside changed, the source must hold the bytes of the state this piece was last found or
    // kept in; *unchanged tells whether the state found is that one. The pointer holds until the
    // next Keep or Clear.
    const std::vector<quint32>* Find(int piece, const Source& source,
                                     const Part& changed = Everything, bool* unchanged = nullptr);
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
        // Where this state differs from other states of its piece, by their id: the rows, and
        // the bytes from the first to the last that differ; the latest few.
        std::vector<std::pair<std::uint64_t, Part>> differs;
    };
    struct Piece {
        // The state found or kept last stands first.
        std::vector<Entry> entries;
        // Whether that first state is the one last found or kept: not when the one kept last was
        // too large to keep.
        bool firstIsLast = false;
    };
    // Where the kept bytes differ from the source: the rows, and the first and last bytes in
    // them; with firstOnly, no more than the first such row. Everything when the sizes differ.
    static Part differing(const std::vector<uchar>& kept, const Source& source, bool firstOnly);
    // Bytes of rows of one block of a source, where they lie and where they stand in a kept
    // copy: bytes of each row compared, rows a row's length apart in the copy.
    struct RowsAt {
        std::size_t at;
        const uchar* data;
        std::size_t bytes;
        std::size_t rowBytes;
        std::ptrdiff_t stride;
        int rows;
    };
    static void partAmong(const Source& source, const Part& part, std::vector<RowsAt>& result);
    static bool sameRows(const std::vector<uchar>& kept, const std::vector<RowsAt>& runs);
    static Part differsFrom(const Entry& entry, std::uint64_t other);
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
