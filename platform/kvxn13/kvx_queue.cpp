/* KVXN13: the caller's byte queues, growing buffers and comment lists.

   A queue is only ever read between front and rear and written between rear and the free end;
   every pointer is checked against start and end before it is used. */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"

// Moves bytes through the caller's ring queues and gathers them in memory the library owns. In a
// forward queue data runs up from front to rear; in a reversed one it runs down. KvqPut, KvqPeek
// and KvqSkip work in the forward direction only, while the counting and row functions handle
// both. Rows are written in place: find room, fill the row at rear, then commit it. Buffers and
// comment lists grow on demand, and their owner releases them with the matching free function.
// Nothing here takes a lock.
BOOL KvqValid(const KVXN13_QUEUE *q)
{
  if (!q->start || q->end < q->start)
    return FALSE;
  return q->front >= q->start && q->front <= q->end && q->rear >= q->start && q->rear <= q->end;
}

static BOOL KvqReverse(const KVXN13_QUEUE *q)
{
  return (q->flags & KVXN13_QF_REVERSE) != 0;
}

// Equal front and rear mean empty. In a forward ring of 10 with front at 8 and rear at 3, 2 + 3 =
// 5 bytes wait.
size_t KvqAvail(const KVXN13_QUEUE *q)
{
  if (!KvqReverse(q))
    return q->rear >= q->front ? (size_t)(q->rear - q->front)
                               : (size_t)(q->end - q->front) + (size_t)(q->rear - q->start);
  return q->front >= q->rear ? (size_t)(q->front - q->rear)
                             : (size_t)(q->front - q->start) + (size_t)(q->end - q->rear);
}

// One byte stays unused, since a completely filled ring would have rear equal to front and read as
// empty: a ring of 10 takes 9.
size_t KvqFree(const KVXN13_QUEUE *q)
{
  size_t ring = (size_t)(q->end - q->start);
  if (ring == 0)
    return 0;
  size_t used = KvqAvail(q);
  return used + 1 >= ring ? 0 : ring - used - 1;
}

size_t KvqPut(KVXN13_QUEUE *q, const BYTE *data, size_t n)
{
  size_t room = KvqFree(q);
  if (n > room)
    n = room;
  size_t done = 0;
  while (done < n) {
    // Wrapping comes first; with rear at the end the piece would be 0 and the loop would never
    // finish.
    if (q->rear == q->end)
      q->rear = q->start;
    size_t piece = (size_t)(q->end - q->rear);
    if (q->front > q->rear)
      piece = (size_t)(q->front - q->rear);
    if (piece > n - done)
      piece = n - done;
    memcpy(q->rear, data + done, piece);
    q->rear += piece;
    done += piece;
  }
  // Not done while front is at start: rear would meet it and the waiting data would count as none.
  if (q->rear == q->end && q->front > q->start)
    q->rear = q->start;
  return done;
}

BOOL KvqPeek(const KVXN13_QUEUE *q, size_t at, BYTE *out, size_t n)
{
  // Testing at first keeps the subtraction from wrapping below zero.
  if (at > KvqAvail(q) || n > KvqAvail(q) - at)
    return FALSE;
  const BYTE *p = q->front;
  size_t first = (size_t)(q->end - q->front);
  for (size_t i = 0; i < n; i++) {
    size_t k = at + i;
    out[i] = k < first ? p[k] : q->start[k - first];
  }
  return TRUE;
}

void KvqSkip(KVXN13_QUEUE *q, size_t n)
{
  size_t avail = KvqAvail(q);
  if (n > avail)
    n = avail;
  size_t first = (size_t)(q->end - q->front);
  if (n < first || q->rear >= q->front)
    q->front += n;   /* data in one piece (possibly up to the end) moves front only forward */
  else
    q->front = q->start + (n - first);
}

// NULL leaves the queue as it was. Otherwise the row is already consumed, and the pointer leads
// into the ring or, for a wrapped row, to scratch, which must hold rowBytes.
const BYTE *KvqTakeRow(KVXN13_QUEUE *q, size_t rowBytes, BYTE *scratch)
{
  if (rowBytes == 0 || KvqAvail(q) < rowBytes)
    return NULL;
  if (!KvqReverse(q)) {
    if (q->front == q->end)
      q->front = q->start;
    size_t first = (size_t)(q->end - q->front);
    if (first >= rowBytes) {
      const BYTE *row = q->front;
      q->front += rowBytes;
      return row;
    }
    memcpy(scratch, q->front, first);
    memcpy(scratch + first, q->start, rowBytes - first);
    q->front = q->start + (rowBytes - first);
    return scratch;
  }
  /* reversed: the row lies just below front, its upper part wrapped to the top of the ring */
  if (q->front == q->start)
    q->front = q->end;
  size_t below = (size_t)(q->front - q->start);
  if (below >= rowBytes) {
    q->front -= rowBytes;
    return q->front;
  }
  // With a ring of 10, front at 2 and rows of 6, bytes 6..9 and then 0..1 are joined, and front
  // becomes 6.
  size_t top = rowBytes - below;
  memcpy(scratch, q->end - top, top);
  memcpy(scratch + top, q->start, below);
  q->front = q->end - top;
  return scratch;
}

BYTE *KvqRowPlace(const KVXN13_QUEUE *q, size_t rowBytes)
{
  return KvqRowRoom(q, rowBytes) ? KvqRowAt(q, rowBytes, 0) : NULL;
}

// Counts whole rows in one piece from rear to the block's edge; front is not consulted.
size_t KvqRowRoom(const KVXN13_QUEUE *q, size_t rowBytes)
{
  if (!rowBytes)
    return 0;
  return (KvqReverse(q) ? (size_t)(q->rear - q->start) : (size_t)(q->end - q->rear)) / rowBytes;
}

// k counts from 0 and must be below KvqRowRoom. A reversed row ends where the previous one begins,
// hence k + 1.
BYTE *KvqRowAt(const KVXN13_QUEUE *q, size_t rowBytes, size_t k)
{
  return KvqReverse(q) ? q->rear - (k + 1) * rowBytes : q->rear + k * rowBytes;
}

void KvqCommitRow(KVXN13_QUEUE *q, size_t rowBytes)
{
  if (!KvqReverse(q))
    q->rear += rowBytes;
  else
    q->rear -= rowBytes;
}

BOOL KvBufReserve(KvBuf *b, size_t more)
{
  // Checking more alone first keeps the limit minus more from wrapping.
  if (more > (size_t)KVXN13_MAX_OUTPUT || b->len > (size_t)KVXN13_MAX_OUTPUT - more)
    return FALSE;
  size_t need = b->len + more;
  if (need <= b->cap)
    return TRUE;
  // A need of 200000 bytes gives 65536, 131072, then 262144.
  size_t cap = b->cap ? b->cap : 65536;
  while (cap < need)
    cap = cap > (size_t)KVXN13_MAX_OUTPUT / 2 ? (size_t)KVXN13_MAX_OUTPUT : cap * 2;
  BYTE *p;
  if (!b->secret) {
    p = (BYTE *)realloc(b->data, cap);
  } else {
    /* a block realloc let go would keep the clear bytes: the new one is made, the old wiped */
    p = (BYTE *)malloc(cap);
    if (p && b->data) {
      memcpy(p, b->data, b->len);
      SecureZeroMemory(b->data, b->cap);
      free(b->data);
    }
  }
  // On failure the old block and its contents are still in place.
  if (!p)
    return FALSE;
  b->data = p;
  b->cap = cap;
  return TRUE;
}

BOOL KvBufAppend(KvBuf *b, const void *p, size_t n)
{
  if (!KvBufReserve(b, n))
    return FALSE;
  if (n)
    memcpy(b->data + b->len, p, n);
  b->len += n;
  return TRUE;
}

// Room is reserved before anything is skipped, so a failure loses no queued bytes.
BOOL KvBufTakeQueue(KvBuf *b, KVXN13_QUEUE *q)
{
  size_t n = KvqAvail(q);
  if (!n)
    return TRUE;
  if (!KvBufReserve(b, n))
    return FALSE;
  KvqPeek(q, 0, b->data + b->len, n);
  b->len += n;
  KvqSkip(q, n);
  return TRUE;
}

void KvBufFree(KvBuf *b)
{
  if (b->secret && b->data)
    SecureZeroMemory(b->data, b->cap);
  free(b->data);
  b->data = NULL;
  b->len = b->cap = 0;
}

// The slot at count is only lent: KvCommentsKeep makes it part of the list, and another call
// before that frees and replaces it.
LONG KvCommentsRoom(KvComments *c, size_t n, char **text)
{
  *text = NULL;
  if (c->count >= KV_MAX_COMMENTS || n > KVX_MAX_COMMENT || c->total + n > KV_MAX_COMMENT_BYTES)
    return KVXN13_ERR_TOO_LARGE;
  if (c->count == c->room) {
    int room = c->room ? c->room * 2 : 16;
    char **text2 = (char **)realloc(c->text, sizeof(char *) * (size_t)room);
    if (!text2)
      return KVXN13_ERR_NO_MEMORY;
    /* the entries past count hold nothing, or the one comment being read */
    memset(text2 + c->room, 0, sizeof(char *) * (size_t)(room - c->room));
    // Stored at once, because realloc may have released the old array even if the next allocation
    // fails.
    c->text = text2;
    DWORD *len2 = (DWORD *)realloc(c->len, sizeof(DWORD) * (size_t)room);
    if (!len2)
      return KVXN13_ERR_NO_MEMORY;
    c->len = len2;
    c->room = room;
  }
  free(c->text[c->count]);
  c->text[c->count] = (char *)malloc(n + 1);
  if (!c->text[c->count])
    return KVXN13_ERR_NO_MEMORY;
  c->text[c->count][n] = 0;
  c->len[c->count] = (DWORD)n;
  *text = c->text[c->count];
  return 0;
}

void KvCommentsKeep(KvComments *c)
{
  c->total += c->len[c->count];
  c->count++;
}

LONG KvCommentsAdd(KvComments *c, const char *text, size_t n)
{
  char *t;
  LONG status = KvCommentsRoom(c, n, &t);
  if (status)
    return status;
  memcpy(t, text, n);
  KvCommentsKeep(c);
  return 0;
}

// A KVX file limits all comments together plus one byte for each, so three of 10 bytes need 33; a
// JPEG limits each separately.
BOOL KvCommentsFit(const KvComments *c, BOOL kvx)
{
  if (kvx)
    return (ULONGLONG)c->total + (ULONGLONG)c->count <= KVX_MAX_COMMENT;
  for (int i = 0; i < c->count; i++)
    if (c->len[i] > KV_MAX_JPEG_COMMENT)
      return FALSE;
  return TRUE;
}

void KvCommentsFree(KvComments *c)
{
  // Runs to room, not count, so a comment lent but never kept is freed too.
  for (int i = 0; i < c->room; i++)
    free(c->text[i]);
  free(c->text);
  free(c->len);
  memset(c, 0, sizeof(*c));
}
