/* Guard-page allocations for the codec library: its imports of calloc, malloc, realloc and
   free from the C runtime are pointed here. Each block is placed so that its last byte
   (rounded up to 16, the runtime's alignment) is the last byte before a PAGE_NOACCESS page. */
#include "guardheap.h"
#include "qvt_support.h"
#include <stdio.h>
#include <string.h>
#include <map>

namespace kvt {

namespace {

struct Region {
  BYTE *base;
  size_t size;
  BYTE *guard;   /* the inaccessible page after it */
};

typedef void *(__cdecl *CallocFn)(size_t, size_t);
typedef void *(__cdecl *MallocFn)(size_t);
typedef void *(__cdecl *ReallocFn)(void *, size_t);
typedef void(__cdecl *FreeFn)(void *);

CRITICAL_SECTION g_lock;
bool g_lockMade;
std::map<void *, Region> *g_blocks;
size_t g_page = 4096;
void (*g_seen)(const BYTE *, size_t, void *);
void *g_seenArg;
CallocFn g_calloc;
MallocFn g_malloc;
ReallocFn g_realloc;
FreeFn g_free;

void *GuardedAlloc(size_t size)
{
  size_t page = g_page;
  size_t rounded = (size + 15) & ~(size_t)15;
  if (rounded < size)
    return NULL;
  if (!rounded)
    rounded = 16;
  size_t pages = (rounded + page - 1) / page + 1;
  BYTE *base = (BYTE *)VirtualAlloc(NULL, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (!base)
    return NULL;
  DWORD old;
  VirtualProtect(base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
  BYTE *p = base + (pages - 1) * page - rounded;
  EnterCriticalSection(&g_lock);
  (*g_blocks)[p] = Region{base, size, base + (pages - 1) * page};
  LeaveCriticalSection(&g_lock);
  return p;
}

/* the block's size when it is one of ours (and it is forgotten when `take`), else -1 */
bool Ours(void *p, size_t *size, bool take)
{
  EnterCriticalSection(&g_lock);
  auto it = g_blocks->find(p);
  bool ours = it != g_blocks->end();
  if (ours) {
    *size = it->second.size;
    if (take) {
      if (g_seen)
        g_seen((const BYTE *)p, it->second.size, g_seenArg);
      VirtualFree(it->second.base, 0, MEM_RELEASE);
      g_blocks->erase(it);
    }
  }
  LeaveCriticalSection(&g_lock);
  return ours;
}

void *__cdecl HookMalloc(size_t n)
{
  return GuardedAlloc(n);
}

void *__cdecl HookCalloc(size_t n, size_t size)
{
  if (size && n > (size_t)-1 / size)
    return NULL;
  return GuardedAlloc(n * size);   /* VirtualAlloc gives zeroed pages */
}

void __cdecl HookFree(void *p)
{
  size_t size;
  if (p && !Ours(p, &size, true))
    g_free(p);   /* a block from before the guard */
}

void *__cdecl HookRealloc(void *p, size_t n)
{
  if (!p)
    return GuardedAlloc(n);
  size_t had;
  if (!Ours(p, &had, false))
    return g_realloc(p, n);
  if (!n) {
    HookFree(p);
    return NULL;
  }
  void *q = GuardedAlloc(n);
  if (!q)
    return NULL;
  memcpy(q, p, had < n ? had : n);
  HookFree(p);
  return q;
}

/* A touch of a guard page ends the program at once with what was overrun (the debugger Wine
   would start instead waits until the test's time limit) */
LONG CALLBACK OnFault(EXCEPTION_POINTERS *e)
{
  const EXCEPTION_RECORD *r = e->ExceptionRecord;
  if (r->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || r->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  BYTE *at = (BYTE *)r->ExceptionInformation[1];
  const Region *hit = NULL;
  const void *block = NULL;
  EnterCriticalSection(&g_lock);
  for (const auto &b : *g_blocks)
    if (at >= b.second.guard && at < b.second.guard + g_page) {
      hit = &b.second;
      block = b.first;
    }
  size_t size = hit ? hit->size : 0;
  LeaveCriticalSection(&g_lock);
  if (!hit)
    return EXCEPTION_CONTINUE_SEARCH;
  fprintf(stderr, "guarded heap: the codec library %s byte %u of its block of %u bytes\n",
          r->ExceptionInformation[0] ? "wrote" : "read", (unsigned)(at - (const BYTE *)block), (unsigned)size);
  fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_CONTINUE_SEARCH;
}

void *g_handler;

/* Points the module's import of msvcrt.dll!name at `to`; the import it had, or NULL */
void *Redirect(HMODULE module, const char *name, void *to)
{
  return qvt::PatchModuleImport(module, "msvcrt.dll", name, to);
}

}  // namespace

GuardedHeap::GuardedHeap(HMODULE module) : module_(module), active_(false)
{
  if (!g_lockMade) {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    g_page = si.dwPageSize;
    InitializeCriticalSection(&g_lock);
    g_blocks = new std::map<void *, Region>;
    g_lockMade = true;
  }
  if (!module)
    return;
  void *c = Redirect(module, "calloc", (void *)HookCalloc);
  void *m = Redirect(module, "malloc", (void *)HookMalloc);
  void *r = Redirect(module, "realloc", (void *)HookRealloc);
  void *f = Redirect(module, "free", (void *)HookFree);
  /* a second guard keeps the first one's runtime entries */
  if (c && c != (void *)HookCalloc) {
    g_calloc = (CallocFn)c;
    g_malloc = (MallocFn)m;
    g_realloc = (ReallocFn)r;
    g_free = (FreeFn)f;
  }
  active_ = c && m && r && f;
  if (active_ && !g_handler)
    g_handler = AddVectoredExceptionHandler(1, OnFault);
}

GuardedHeap::~GuardedHeap()
{
  if (!active_)
    return;
  /* new blocks come from the runtime again; free and realloc stay ours while guarded blocks
     live, so that none of them reaches the runtime's free */
  Redirect(module_, "calloc", (void *)g_calloc);
  Redirect(module_, "malloc", (void *)g_malloc);
  if (!Live()) {
    Redirect(module_, "realloc", (void *)g_realloc);
    Redirect(module_, "free", (void *)g_free);
  }
}

void GuardedHeap::WatchReleases(void (*seen)(const BYTE *, size_t, void *), void *arg)
{
  g_seen = seen;
  g_seenArg = arg;
}

size_t GuardedHeap::Live()
{
  if (!g_lockMade)
    return 0;
  EnterCriticalSection(&g_lock);
  size_t n = g_blocks->size();
  LeaveCriticalSection(&g_lock);
  return n;
}

}  // namespace kvt
