#pragma once

#include "platform/fpu.h"

// While it lives, the calling thread's x87 unit rounds to a 53-bit significand (as a program that
// switched the control word would); the destructor restores the word it found.
class cFpu_53_Bit_Significand {
public:
    cFpu_53_Bit_Significand() : Saved(platform::Fpu_Control_Word())
    {
        const auto double_precision = static_cast<unsigned short>((Saved & ~0x0300) | 0x0200);
        __asm__ volatile("fldcw %0" : : "m"(double_precision));
    }
    ~cFpu_53_Bit_Significand() { __asm__ volatile("fldcw %0" : : "m"(Saved)); }
    cFpu_53_Bit_Significand(const cFpu_53_Bit_Significand&) = delete;
    cFpu_53_Bit_Significand& operator=(const cFpu_53_Bit_Significand&) = delete;

private:
    unsigned short Saved;
};
