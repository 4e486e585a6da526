/*
 * Remembers rows as bits in a fixed-size Bloom filter: Add sets the bits that Positions derives
 * from a row and its date, and MayHold tests the same bits. A false answer is certain for rows
 * added since Start, while a true one may come from other rows' bits.
 */
#include "StagedKeyFilter.h"

#include "AttendanceTable.h"
#include "XString.h"

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Each field's length goes in before its bytes, so that no two keys run
// together into the same bytes.
void Mix(std::uint64_t& hash, const XString& text)
{
    const unsigned length = static_cast<unsigned>(text.Length());
    for (int shift = 0; shift < 32; shift += 8) {
        hash ^= (length >> shift) & 0xFF;
        hash *= kFnvPrime;
    }
    for (int i = 0; i < text.Length(); ++i) {
        // Without the cast, a signed char 0xE9 would be sign-extended and flip the upper 56 bits
        // too.
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= kFnvPrime;
    }
}

std::uint64_t Spread(std::uint64_t value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdull;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ull;
    value ^= value >> 33;
    return value;
}

}  // namespace

void StagedKeyFilter::Start()
{
    // Also wipes earlier bits; kBits must be a multiple of 64, or the highest positions would fall
    // past the last word.
    m_bits.assign(kBits / 64, 0);
}

void StagedKeyFilter::Stop()
{
    m_bits.clear();
    // clear() alone keeps the memory allocated.
    m_bits.shrink_to_fit();
}

void StagedKeyFilter::Positions(const AttendanceRow& row, const XString& date, std::uint32_t (&positions)[kProbes])
{
    std::uint64_t hash = kFnvOffset;
    for (const XString* part : {&row.stdkey, &date, &row.keyValue, &row.header})
        Mix(hash, *part);
    const std::uint64_t first = Spread(hash);
    // An odd step is never zero, which would put every probe on one bit.
    const std::uint64_t step = Spread(first) | 1;
    for (int i = 0; i < kProbes; ++i)
        positions[i] = static_cast<std::uint32_t>((first + static_cast<std::uint64_t>(i) * step) % kBits);
}

void StagedKeyFilter::Add(const AttendanceRow& row, const XString& date)
{
    if (!InUse())
        return;
    std::uint32_t positions[kProbes];
    Positions(row, date, positions);
    // Position 200 is bit 8 of word 3.
    for (std::uint32_t position : positions)
        m_bits[position / 64] |= std::uint64_t(1) << (position % 64);
}

bool StagedKeyFilter::MayHold(const AttendanceRow& row, const XString& date) const
{
    // Without bits nothing can be ruled out.
    if (!InUse())
        return true;
    std::uint32_t positions[kProbes];
    Positions(row, date, positions);
    for (std::uint32_t position : positions)
        if (!(m_bits[position / 64] & (std::uint64_t(1) << (position % 64))))
            return false;
    return true;
}
