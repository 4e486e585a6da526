#pragma once

#include <cstdint>
#include <vector>

class XString;
struct AttendanceRow;

// The keys staged into an attendance table that was empty when its staging
// began. It tells for certain that a key has not been staged yet, so that the
// update that would look for the key's row is known to change nothing and is
// left out; a key it has not seen is taken for one it has only rarely, and
// then the update simply runs. A bit filter of fixed size: a large staging
// only makes such mistakes more frequent.
class StagedKeyFilter
{
public:
    static constexpr int kBits = 1 << 23;

    // Starts empty and in use.
    void Start();
    // Out of use: every key may have been staged.
    void Stop();
    bool InUse() const { return !m_bits.empty(); }

    // The key of a staged row: student, date as staged, key value and header.
    void Add(const AttendanceRow& row, const XString& date);
    // False only when the key has certainly not been added.
    bool MayHold(const AttendanceRow& row, const XString& date) const;

private:
    static constexpr int kProbes = 4;
    static void Positions(const AttendanceRow& row, const XString& date, std::uint32_t (&positions)[kProbes]);

    std::vector<std::uint64_t> m_bits;
};
