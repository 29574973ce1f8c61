/*
 * Tells whether this processor runs each kernel variant and gives each a fixed name.
 */
#include "engine/kernel_variants.h"

bool KernelVariantSupported(KernelVariant variant) {
  // Prepares the processor data that __builtin_cpu_supports reads.
  __builtin_cpu_init();
  switch (variant) {
    case KernelVariant::kPortable:
      return true;
    case KernelVariant::kAvx2:
      return __builtin_cpu_supports("avx2");
    case KernelVariant::kAvx512Vbmi:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
  }
  // Reached only for a value outside the enumeration, which counts as unsupported.
  return false;
}

const char* KernelVariantName(KernelVariant variant) {
  switch (variant) {
    case KernelVariant::kPortable:
      return "Portable";
    case KernelVariant::kAvx2:
      return "Avx2";
    case KernelVariant::kAvx512Vbmi:
      return "Avx512Vbmi";
  }
  return "Unknown";
}
