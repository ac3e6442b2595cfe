#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace core {

// Fixed-width unsigned integers of L 64-bit limbs (least significant first) for the exact errors:
// only the operations they need, no allocation, every carry kept.

__extension__ using cUint128 = unsigned __int128;
__extension__ using cInt128 = __int128;

// The number of significant bits of a limb: 0 for zero.
constexpr int Bit_Width(uint64_t value)
{
    return static_cast<int>(std::bit_width(value));
}

// |value| of a signed 128-bit value, as unsigned.
constexpr cUint128 Magnitude(cInt128 value)
{
    return value < 0 ? cUint128(0) - static_cast<cUint128>(value) : static_cast<cUint128>(value);
}

// The number of significant bits of a 128-bit value: 0 for zero.
constexpr int Bit_Length(cUint128 value)
{
    const auto high = static_cast<uint64_t>(value >> 64);
    return high != 0 ? 64 + Bit_Width(high) : Bit_Width(static_cast<uint64_t>(value));
}

// |±a - ±b| from magnitudes and signs: a difference when the signs agree, else a sum (which
// must fit).
constexpr cUint128 Distance(cUint128 a, bool a_negative, cUint128 b, bool b_negative)
{
    if (a_negative != b_negative) {
        return a + b;
    }
    return a >= b ? a - b : b - a;
}

template <size_t L> struct cWide {
    std::array<uint64_t, L> Limb{};

    static constexpr cWide From(cUint128 value)
    {
        static_assert(L >= 2);
        cWide result;
        result.Limb[0] = static_cast<uint64_t>(value);
        result.Limb[1] = static_cast<uint64_t>(value >> 64);
        return result;
    }

    constexpr bool Is_Zero() const
    {
        for (uint64_t limb : Limb) {
            if (limb != 0) {
                return false;
            }
        }
        return true;
    }

    // The number of significant bits: 0 for zero.
    constexpr int Bit_Length() const
    {
        for (size_t i = L; i-- > 0;) {
            if (Limb[i] != 0) {
                return static_cast<int>(64 * i) + Bit_Width(Limb[i]);
            }
        }
        return 0;
    }

    // Bit `index` (0 is the least significant).
    constexpr bool Bit(int index) const
    {
        const auto limb = static_cast<size_t>(index / 64);
        return limb < L && ((Limb[limb] >> (index % 64)) & 1) != 0;
    }

    // this · 2^shift; requires Bit_Length() + shift <= 64·L.
    constexpr cWide Shifted_Left(int shift) const
    {
        cWide result;
        const auto limbs = static_cast<size_t>(shift / 64);
        const int bits = shift % 64;
        for (size_t i = L; i-- > limbs;) {
            uint64_t value = Limb[i - limbs] << bits;
            if (bits != 0 && i > limbs) {
                value |= Limb[i - limbs - 1] >> (64 - bits);
            }
            result.Limb[i] = value;
        }
        return result;
    }

    // floor(this / 2^shift).
    constexpr cWide Shifted_Right(int shift) const
    {
        cWide result;
        const auto limbs = static_cast<size_t>(shift / 64);
        const int bits = shift % 64;
        for (size_t i = 0; i + limbs < L; ++i) {
            uint64_t value = Limb[i + limbs] >> bits;
            if (bits != 0 && i + limbs + 1 < L) {
                value |= Limb[i + limbs + 1] << (64 - bits);
            }
            result.Limb[i] = value;
        }
        return result;
    }

    // Whether any of the lowest `count` bits is set.
    constexpr bool Any_Below(int count) const
    {
        for (size_t i = 0; i < L && static_cast<int>(64 * i) < count; ++i) {
            const int in_limb = count - static_cast<int>(64 * i);
            const uint64_t mask = in_limb >= 64 ? ~uint64_t{0} : (uint64_t{1} << in_limb) - 1;
            if ((Limb[i] & mask) != 0) {
                return true;
            }
        }
        return false;
    }

    // this - other; requires this >= other.
    constexpr cWide Minus(const cWide& other) const
    {
        cWide result;
        uint64_t borrow = 0;
        for (size_t i = 0; i < L; ++i) {
            const cUint128 difference = cUint128{Limb[i]} - other.Limb[i] - borrow;
            result.Limb[i] = static_cast<uint64_t>(difference);
            borrow = static_cast<uint64_t>(difference >> 64) != 0 ? 1 : 0;
        }
        return result;
    }

    // this + other; requires the sum to fit.
    constexpr cWide Plus(const cWide& other) const
    {
        cWide result;
        uint64_t carry = 0;
        for (size_t i = 0; i < L; ++i) {
            const cUint128 sum = cUint128{Limb[i]} + other.Limb[i] + carry;
            result.Limb[i] = static_cast<uint64_t>(sum);
            carry = static_cast<uint64_t>(sum >> 64);
        }
        return result;
    }

    // this · factor, one limb wider.
    constexpr cWide<L + 1> Times(uint64_t factor) const
    {
        cWide<L + 1> result;
        uint64_t carry = 0;
        for (size_t i = 0; i < L; ++i) {
            const cUint128 product = cUint128{Limb[i]} * factor + carry;
            result.Limb[i] = static_cast<uint64_t>(product);
            carry = static_cast<uint64_t>(product >> 64);
        }
        result.Limb[L] = carry;
        return result;
    }

    // The same value in W limbs; requires it to fit.
    template <size_t W> constexpr cWide<W> Resized() const
    {
        cWide<W> result;
        for (size_t i = 0; i < L && i < W; ++i) {
            result.Limb[i] = Limb[i];
        }
        return result;
    }

    // floor(this / divisor) into this; returns the remainder. Requires divisor > 0.
    constexpr uint64_t Divide(uint64_t divisor)
    {
        uint64_t remainder = 0;
        for (size_t i = L; i-- > 0;) {
            const cUint128 current = (cUint128{remainder} << 64) | Limb[i];
            Limb[i] = static_cast<uint64_t>(current / divisor);
            remainder = static_cast<uint64_t>(current % divisor);
        }
        return remainder;
    }

    friend constexpr int Compare(const cWide& a, const cWide& b)
    {
        for (size_t i = L; i-- > 0;) {
            if (a.Limb[i] != b.Limb[i]) {
                return a.Limb[i] < b.Limb[i] ? -1 : 1;
            }
        }
        return 0;
    }
    friend constexpr bool operator==(const cWide&, const cWide&) = default;
};

} // namespace core
