// Vector engines built at up to three register widths. A portable x86-64 build carries three copies
// of an engine: one for the baseline's 16-byte registers, one for 32-byte registers (AVX2) and,
// where an engine has one, one for 64-byte registers (AVX-512), each taken when the machine running
// the program has its registers. A build for a machine's own instruction set carries only the
// copies that its instruction set does not already cover. Each copy does the same operations in
// the same order in each lane, so all give the same bits.
//
//   namespace narrow_engine { ... }
//   #if defined(FOUNDATIONS_WIDE_REGISTERS)
//   FOUNDATIONS_BEGIN_WIDE_REGISTERS
//   namespace wide_engine { ... }
//   FOUNDATIONS_END_WIDE_REGISTERS
//   #endif
//   #if defined(FOUNDATIONS_WIDEST_REGISTERS)
//   FOUNDATIONS_BEGIN_WIDEST_REGISTERS
//   namespace widest_engine { ... }
//   FOUNDATIONS_END_WIDEST_REGISTERS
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

#if defined(__x86_64__) && !defined(__AVX512F__) && (defined(__clang__) || defined(__GNUC__))
#define FOUNDATIONS_WIDEST_REGISTERS 1
#if defined(__clang__)
#define FOUNDATIONS_BEGIN_WIDEST_REGISTERS \
    _Pragma("clang attribute push(__attribute__((target(\"avx512f,avx512vl,avx512dq,avx512bw\"))), apply_to = function)")
#define FOUNDATIONS_END_WIDEST_REGISTERS _Pragma("clang attribute pop")
#else
#define FOUNDATIONS_BEGIN_WIDEST_REGISTERS \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512vl,avx512dq,avx512bw\")")
#define FOUNDATIONS_END_WIDEST_REGISTERS _Pragma("GCC pop_options")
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

/// Single-precision values one register holds in the widest copy.
inline constexpr int widest_register_reals = 16;

/// Whether the machine running the program has the widest copy's registers (false in a build that
/// carries no widest copy).
inline bool machine_has_widest_registers() {
#if defined(FOUNDATIONS_WIDEST_REGISTERS)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

}  // namespace foundations
