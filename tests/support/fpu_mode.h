#pragma once

#include "platform/fpu.h"

// While it lives, the calling thread computes in another floating-point mode, as a program that
// switched the control words would: the x87 precision-control field set to `x87_precision`
// (0x0000: 24-bit, 0x0200: 53-bit, 0x0300: the 64-bit significand) and `sse_bits` set in MXCSR.
// The destructor restores both words as it found them.
class cFpu_Mode {
public:
    explicit cFpu_Mode(unsigned short x87_precision, unsigned sse_bits = 0)
        : Saved_X87(platform::Fpu_Control_Word()), Saved_Sse(platform::Sse_Control_Status())
    {
        const auto x87 = static_cast<unsigned short>((Saved_X87 & ~0x0300) | x87_precision);
        __asm__ volatile("fldcw %0" : : "m"(x87));
        __builtin_ia32_ldmxcsr(Saved_Sse | sse_bits);
    }
    ~cFpu_Mode()
    {
        __builtin_ia32_ldmxcsr(Saved_Sse);
        __asm__ volatile("fldcw %0" : : "m"(Saved_X87));
    }
    cFpu_Mode(const cFpu_Mode&) = delete;
    cFpu_Mode& operator=(const cFpu_Mode&) = delete;

private:
    unsigned short Saved_X87;
    unsigned Saved_Sse;
};

// The x87 unit with a 53-bit significand.
inline constexpr unsigned short X87_53_Bit_Significand = 0x0200;
inline constexpr unsigned short X87_64_Bit_Significand = 0x0300;
