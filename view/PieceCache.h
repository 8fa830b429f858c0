#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

// Pieces of a composed picture remembered with the exact source bytes they were made from, so
// that a piece whose sources come back to a state seen before is copied rather than composed
// again. The bytes themselves decide, compared where they lie; the last used state of a piece is
// tried first. Bounded in entries and bytes: past either bound the older half goes.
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

    PieceCache(std::size_t maxEntries, std::size_t maxBytes);

    // The pixels kept for this piece made from exactly these source bytes; null when none are.
    // The pointer holds until the next Keep or Clear.
    const std::vector<quint32>* Find(int piece, const Source& source);
    void Keep(int piece, const Source& source, std::vector<quint32> pixels);
    void Clear();

    std::size_t Entries() const { return m_entries; }
    std::size_t Bytes() const { return m_bytes; }

private:
    struct Entry {
        std::vector<uchar> source;
        std::vector<quint32> pixels;
        std::uint64_t used = 0;
    };
    static bool same(const std::vector<uchar>& kept, const Source& source);
    static std::size_t bytesOf(const Entry& entry);
    void dropOlderHalf();

    std::size_t m_maxEntries;
    std::size_t m_maxBytes;
    std::unordered_map<int, std::vector<Entry>> m_pieces;
    std::size_t m_entries = 0;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
};
