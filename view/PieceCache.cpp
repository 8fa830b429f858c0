#include "view/PieceCache.h"

#include <algorithm>
#include <cstring>

PieceCache::PieceCache(std::size_t maxEntries, std::size_t maxBytes)
    : m_maxEntries(std::max<std::size_t>(1, maxEntries)), m_maxBytes(maxBytes) {}

bool PieceCache::same(const std::vector<uchar>& kept, const Source& source) {
    std::size_t at = 0;
    for (const Block& block : source) {
        if (kept.size() - at < block.rowBytes * std::size_t(block.rows))
            return false;
        const uchar* row = block.data;
        for (int y = 0; y < block.rows; ++y, row += block.stride, at += block.rowBytes) {
            if (std::memcmp(kept.data() + at, row, block.rowBytes) != 0)
                return false;
        }
    }
    return at == kept.size();
}

std::size_t PieceCache::bytesOf(const Entry& entry) {
    return sizeof(Entry) + entry.source.size() + entry.pixels.size() * sizeof(quint32);
}

const std::vector<quint32>* PieceCache::Find(int piece, const Source& source) {
    const auto found = m_pieces.find(piece);
    if (found == m_pieces.end())
        return nullptr;
    std::vector<Entry>& entries = found->second;
    // The state found or kept last stands first. A piece is looked for when its source has
    // changed, so that one is compared last; the one before it, where it most often goes back
    // to, first.
    const std::size_t count = entries.size();
    for (std::size_t i = 1; i <= count; ++i) {
        const auto entry = entries.begin() + std::ptrdiff_t(i % count);
        if (same(entry->source, source)) {
            entry->used = ++m_clock;
            std::rotate(entries.begin(), entry, entry + 1);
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
    const std::size_t bytes = bytesOf(entry);
    if (bytes > m_maxBytes)
        return;
    std::vector<Entry>& entries = m_pieces[piece];
    entries.insert(entries.begin(), std::move(entry));
    ++m_entries;
    m_bytes += bytes;
    while (m_entries > m_maxEntries || m_bytes > m_maxBytes)
        dropOlderHalf();
}

void PieceCache::dropOlderHalf() {
    std::vector<std::uint64_t> uses;
    uses.reserve(m_entries);
    for (const auto& [piece, entries] : m_pieces) {
        for (const Entry& entry : entries)
            uses.push_back(entry.used);
    }
    // Every use is a different tick, so the median splits the entries in two.
    auto middle = uses.begin() + std::ptrdiff_t(uses.size() / 2);
    std::nth_element(uses.begin(), middle, uses.end());
    const std::uint64_t keepFrom = *middle;
    for (auto it = m_pieces.begin(); it != m_pieces.end();) {
        auto& entries = it->second;
        for (auto entry = entries.begin(); entry != entries.end();) {
            if (entry->used < keepFrom) {
                --m_entries;
                m_bytes -= bytesOf(*entry);
                entry = entries.erase(entry);
            } else {
                ++entry;
            }
        }
        it = entries.empty() ? m_pieces.erase(it) : std::next(it);
    }
}

void PieceCache::Clear() {
    m_pieces.clear();
    m_entries = 0;
    m_bytes = 0;
}
