// Vector engines built at two register widths. A portable x86-64 build carries two copies of an
// engine: one for the baseline's 16-byte registers, and one for 32-byte registers (AVX2), taken
// when the machine running the program has them. A build for a machine's own instruction set
// carries only the copy that fits it. Each copy does the same operations in the same order in each
// lane, so both give the same bits.
//
//   namespace narrow_engine { ... }
//   #if defined(FOUNDATIONS_WIDE_REGISTERS)
//   FOUNDATIONS_BEGIN_WIDE_REGISTERS
//   namespace wide_engine { ... }
//   FOUNDATIONS_END_WIDE_REGISTERS
//   #endif
#pragma once

#if defined(__x86_64__) && !defined(__AVX__) && (defined(__clang__) || defined(__GNUC__))
#define FOUNDATIONS_WIDE_REGISTERS 1
#if defined(__clang__)
#define FOUNDATIONS_BEGIN_WIDE_REGISTERS \
    _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define FOUNDATIONS_END_WIDE_REGISTERS _Pragma("clang attribute pop")
#else
#define FOUNDATIONS_BEGIN_WIDE_REGISTERS _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define FOUNDATIONS_END_WIDE_REGISTERS _Pragma("GCC pop_options")
#endif
#endif

namespace foundations {

/// Single-precision values one register holds in the build's own (narrow) copy of an engine.
#if defined(__AVX__)
inline constexpr int narrow_register_reals = 8;
#else
inline constexpr int narrow_register_reals = 4;
#endif

/// Single-precision values one register holds in the wide copy.
inline constexpr int wide_register_reals = 8;

/// Whether the machine running the program has the wide copy's registers (false in a build that
/// carries no wide copy).
inline bool machine_has_wide_registers() {
#if defined(FOUNDATIONS_WIDE_REGISTERS)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace foundations
