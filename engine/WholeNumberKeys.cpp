/*
 * Tells whether a number is among a cache's keys, from a bitmap when the keys lie close together,
 * else by binary search in a sorted list. Serves rebuilds a stale index and must return true
 * before Contains is asked. Contains doesn't check the version, so a cache change shows only after
 * the next Serves.
 */
#include "WholeNumberKeys.h"

#include <algorithm>
#include <string_view>

#include "XStringPair.h"
#include "XText.h"
#include "XVector.h"

bool WholeNumberKeys::Serves()
{
    if (!m_built || m_version != m_cache.Version())
        Build();
    return m_serves;
}

bool WholeNumberKeys::Contains(long long number) const
{
    if (!m_bits.empty()) {
        // In unsigned arithmetic a number below the least wraps far above the span.
        const unsigned long long offset = static_cast<unsigned long long>(number) - static_cast<unsigned long long>(m_least);
        return offset < m_span && (m_bits[offset / 64] >> (offset % 64) & 1) != 0;
    }
    // Reached for widely spread keys and for an empty cache, where nothing is found.
    return std::binary_search(m_numbers.begin(), m_numbers.end(), number);
}

void WholeNumberKeys::Build()
{
    m_built = true;
    m_version = m_cache.Version();
    m_numbers.clear();
    m_bits.clear();
    m_serves = true;
    for (int i = 0; i < m_cache.Count(); ++i) {
        const auto* pair = static_cast<const XStringPair*>(m_cache.At(i));
        long long number = 0;
        if (!XParseWholeNumber(std::string_view(pair->key.Buffer(), static_cast<size_t>(pair->key.Length())),
                               number)) {
            // The version is already recorded, so Serves keeps answering false without a new scan
            // until the cache changes.
            m_serves = false;
            m_numbers.clear();
            return;
        }
        m_numbers.push_back(number);
    }
    std::sort(m_numbers.begin(), m_numbers.end());
    if (m_numbers.empty())
        return;
    // At most 64 bits a key, and never more than 8 MB.
    constexpr unsigned long long kBitsPerKey = 64;
    constexpr unsigned long long kMostBits = 64ull << 20;
    const unsigned long long span =
        static_cast<unsigned long long>(m_numbers.back()) - static_cast<unsigned long long>(m_numbers.front()) + 1;
    // The span is 0 when the keys cover the whole 64-bit range and the + 1 wraps. Keys 5 and 132
    // span 128, exactly 64 * 2, and get two words; 5 and 133 stay a list.
    if (span == 0 || span > kMostBits || span > kBitsPerKey * m_numbers.size())
        return;
    m_least = m_numbers.front();
    m_span = span;
    m_bits.assign((span + 63) / 64, 0);
    for (long long number : m_numbers) {
        const unsigned long long offset = static_cast<unsigned long long>(number) - static_cast<unsigned long long>(m_least);
        m_bits[offset / 64] |= 1ull << (offset % 64);
    }
    // The bits answer alone from here on.
    std::vector<long long>().swap(m_numbers);
}
