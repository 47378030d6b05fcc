/* CGrowBuffer: the growth rule and the queue over the bytes. */
#include <string.h>
#include "growbuffer.h"

/* the first allocation of a buffer of unknown size, and the least step it grows by */
static const DWORD kGrowStep = 10000;
/* the largest buffer kept (a larger stated length is not reserved ahead) */
static const DWORD kLimit = 0x10000000;

static DWORD g_limit = kLimit;

void CGrowBuffer::SetLimitForTest(DWORD bytes)
{
  g_limit = bytes ? bytes : kLimit;
}

CGrowBuffer::CGrowBuffer() : m_handle(NULL), m_base(NULL), m_held(0), m_capacity(0) {}

CGrowBuffer::~CGrowBuffer()
{
  Free();
}

void CGrowBuffer::Free()
{
  if (m_handle) {
    GlobalUnlock(m_handle);
    GlobalFree(m_handle);
  }
  m_handle = NULL;
  m_base = NULL;
  m_held = 0;
  m_capacity = 0;
}

void CGrowBuffer::Release(KVXN13_QUEUE &queue)
{
  Free();
  memset(&queue, 0, sizeof(queue));
}

void CGrowBuffer::Aim(KVXN13_QUEUE &queue, DWORD frontOffset) const
{
  if (!m_base) {
    memset(&queue, 0, sizeof(queue));
    return;
  }
  queue.start = m_base;
  queue.front = m_base + (m_held ? frontOffset : 0);
  queue.rear = m_base + m_held;
  queue.end = m_base + m_capacity;
}

/* The growth rule: a first buffer takes the requested size (10000 when 0); a buffer grows to
   the requested size when that is larger, else by 10000 bytes, and always by at least half
   its size, so that a long stream of unknown length is not copied over and over. */
LONG CGrowBuffer::Grow(DWORD requested, KVXN13_QUEUE &queue)
{
  DWORD frontOffset = (queue.start && queue.front >= queue.start) ? (DWORD)(queue.front - queue.start) : 0;
  /* a size beyond the limit is no size to reserve: the buffer grows as data comes */
  if (requested > g_limit)
    requested = 0;
  DWORD capacity;
  if (!m_handle) {
    capacity = requested ? requested : kGrowStep;
    if (capacity > g_limit)
      capacity = g_limit;
  } else {
    capacity = requested > m_capacity ? requested : m_capacity + kGrowStep;
    if (capacity < m_capacity + m_capacity / 2)
      capacity = m_capacity + m_capacity / 2;
    if (capacity > g_limit)
      capacity = g_limit;
  }
  LONG error = 0;
  HGLOBAL h = NULL;
  BYTE *base = NULL;
  if (capacity <= m_capacity)
    error = NPK_ERR_ALLOC;
  else if (!(h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity)))
    error = NPK_ERR_ALLOC;
  else if (!(base = (BYTE *)GlobalLock(h))) {
    GlobalFree(h);
    error = NPK_ERR_LOCK;
  }
  if (error) {
    Release(queue);
    return error;
  }
  if (m_held)
    memcpy(base, m_base, m_held);
  DWORD held = m_held;
  Free();
  m_handle = h;
  m_base = base;
  m_held = held;
  m_capacity = capacity;
  Aim(queue, frontOffset);
  return 0;
}

LONG CGrowBuffer::MakeRoom(DWORD length, KVXN13_QUEUE &queue)
{
  if (m_handle && Room() >= length)
    return 0;
  DWORD room = m_handle ? Room() : 0;
  DWORD shortfall = length - room;
  DWORD grow = shortfall >= kGrowStep ? shortfall : kGrowStep;
  DWORD requested = m_capacity + grow < m_capacity ? 0xFFFFFFFFu : m_capacity + grow;
  LONG error = Grow(requested, queue);
  if (!error && Room() < length) {
    /* held at its limit: out of room as much as a buffer that could not grow */
    Release(queue);
    error = NPK_ERR_ALLOC;
  }
  return error;
}

void CGrowBuffer::Append(const void *bytes, DWORD length, KVXN13_QUEUE &queue)
{
  memcpy(m_base + m_held, bytes, length);
  m_held += length;
  queue.rear += length;
}

void CGrowBuffer::HoldUpTo(const KVXN13_QUEUE &queue)
{
  if (m_base && queue.rear >= m_base && queue.rear <= m_base + m_capacity)
    m_held = (DWORD)(queue.rear - m_base);
}

void CGrowBuffer::Take(CGrowBuffer &other)
{
  if (&other == this)
    return;
  Free();
  m_handle = other.m_handle;
  m_base = other.m_base;
  m_held = other.m_held;
  m_capacity = other.m_capacity;
  other.m_handle = NULL;
  other.m_base = NULL;
  other.m_held = 0;
  other.m_capacity = 0;
}
