// Instruction-set variants of the engine's hand-written kernels.
//
// Every kernel family (the tone mapping and the blend of the compositor, the
// registration's byte products, the warps' row kernels) follows one pattern:
// the family lists the variants it has, plainest first; KernelVariantSupported
// tells whether this processor can run one; a `...With(variant, ...)` entry
// point runs a chosen variant, which tests and benchmarks use; and the plain
// entry point runs the best variant the processor supports, chosen once. All
// variants of a family give identical results, and one agreement test per
// family runs each supported variant against the portable one.
//
// The loops that GCC clones for AVX2 by itself (target_clones in kernels.cpp)
// are not families in this sense: the compiler writes and dispatches their
// variants from one source.
#pragma once

#include <cstddef>

enum class KernelVariant {
  kPortable,     // any x86-64
  kAvx2,         // 256-bit vectors
  kAvx512Vbmi,   // 512-bit vectors with byte permutes (AVX-512 F, BW and VBMI)
};

// Whether this processor runs the variant.
bool KernelVariantSupported(KernelVariant variant);

// "Portable", "Avx2", "Avx512Vbmi": for test names and benchmark labels.
const char* KernelVariantName(KernelVariant variant);

// The last of a family's variants (listed plainest first) that this processor
// supports; the portable variant when none of the others is.
template <std::size_t N>
KernelVariant BestSupportedVariant(const KernelVariant (&variants)[N]) {
  KernelVariant best = KernelVariant::kPortable;
  for (const KernelVariant variant : variants) {
    if (KernelVariantSupported(variant)) best = variant;
  }
  return best;
}
