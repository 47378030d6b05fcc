/* The codec library's own memory under guard pages: while a GuardedHeap lives, every block
   the library allocates through the C runtime ends against an inaccessible page, so a read or
   write past the end of any of them stops the test program at the faulting instruction. */
#ifndef KVX_GUARDHEAP_H
#define KVX_GUARDHEAP_H

#include <windows.h>
#include <stddef.h>

namespace kvt {

class GuardedHeap {
public:
  /* guards the allocations of `module` (the codec library as loaded) from now on */
  explicit GuardedHeap(HMODULE module);
  ~GuardedHeap();
  /* FALSE when the module's imports could not be redirected */
  bool active() const { return active_; }
  /* guarded blocks not yet freed */
  static size_t Live();
  /* `seen` is shown every guarded block as the library lets it go (freed, or left behind by
     realloc), before it is released; NULL stops it */
  static void WatchReleases(void (*seen)(const BYTE *block, size_t size, void *arg), void *arg);
  GuardedHeap(const GuardedHeap &) = delete;
  GuardedHeap &operator=(const GuardedHeap &) = delete;
private:
  HMODULE module_;
  bool active_;
};

}  // namespace kvt

#endif
