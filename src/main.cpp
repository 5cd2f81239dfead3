// The program's entry: the allocator's settings for a run, then the driver.
#include "futtatas.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // A run allocates and frees arrays of megabytes step after step (pieces of output on the
  // workers, a step's index). Memory freed is kept for the next allocation rather than given
  // back and faulted in again a page at a time: blocks up to 32 MiB come from the heap, and
  // the heap is not trimmed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  return futtat(argc, argv);
}
