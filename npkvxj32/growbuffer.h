/* CGrowBuffer: the bytes of a stream (the image's received input, or a transcode's output) in
   one moveable global block, locked while it is held, that grows as bytes come. The codec
   reads and writes it through a queue of the block; every change of the buffer re-aims the
   queue it is given. */
#ifndef NPK_GROWBUFFER_H
#define NPK_GROWBUFFER_H
#include <windows.h>
#include "kvxn13.h"
#include "streamerr.h"

class CGrowBuffer {
public:
  CGrowBuffer();
  ~CGrowBuffer();

  HGLOBAL Handle() const { return m_handle; }
  BYTE *Base() const { return m_base; }
  DWORD Held() const { return m_held; }
  DWORD Capacity() const { return m_capacity; }
  DWORD Room() const { return m_capacity - m_held; }

  /* Grows for `requested` bytes by the growth rule and aims the queue at the new block with
     its front kept. 0, or NPK_ERR_ALLOC / NPK_ERR_LOCK: the bytes are then gone and the queue
     cleared. */
  LONG Grow(DWORD requested, KVXN13_QUEUE &queue);
  /* Room for `length` more bytes, growing first when needed (by at least the growth step):
     0, or as Grow; NPK_ERR_ALLOC, the bytes gone, when it can grow no more and still has no
     room. */
  LONG MakeRoom(DWORD length, KVXN13_QUEUE &queue);
  /* Copies the bytes behind those held (Room() must take them) and moves the queue's rear. */
  void Append(const void *bytes, DWORD length, KVXN13_QUEUE &queue);
  /* The bytes the codec wrote through the queue end at its rear. */
  void HoldUpTo(const KVXN13_QUEUE &queue);
  /* Aims the queue at the bytes held, from the first. */
  void Rewind(KVXN13_QUEUE &queue) const { Aim(queue, 0); }
  /* Holds no bytes any more (the block stays for new ones) and aims the queue at it. */
  void Empty(KVXN13_QUEUE &queue)
  {
    m_held = 0;
    Aim(queue, 0);
  }
  /* Frees the bytes and clears the queue. */
  void Release(KVXN13_QUEUE &queue);
  /* Takes the other buffer's bytes as its own (the ones it had are freed); the other is left
     empty. */
  void Take(CGrowBuffer &other);

  /* the largest buffer (256 MB); tests set a smaller one to make growth fail (0: the
     largest) */
  static void SetLimitForTest(DWORD bytes);

private:
  void Aim(KVXN13_QUEUE &queue, DWORD frontOffset) const;
  void Free();
  CGrowBuffer(const CGrowBuffer &);
  CGrowBuffer &operator=(const CGrowBuffer &);

  HGLOBAL m_handle;
  BYTE *m_base;
  DWORD m_held;
  DWORD m_capacity;
};

#endif
