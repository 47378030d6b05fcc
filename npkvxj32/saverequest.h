/* The choices of one Save As command, carried from the dialog to the save pipeline. The image
   object keeps a copy (its saveOptions) for the decode or transcode it sets up from them. */
#ifndef NPK_SAVEREQUEST_H
#define NPK_SAVEREQUEST_H
#include <windows.h>
#include <stdlib.h>
#include <string.h>
#include "kvxn13.h"

/* The kinds of file a save reads and makes, by their tags */
/* the KVX tags, the only ones that can carry a password */
inline BOOL IsKvxTag(DWORD tag)
{
  return tag == KVXN13_TAG_KX2E || tag == KVXN13_TAG_KX2J || tag == KVXN13_TAG_KVXJ;
}
/* a sequential (not progressive) JPEG or KVX file, which a transcode reads */
inline BOOL IsSequentialSource(DWORD tag)
{
  return tag == KVXN13_TAG_JPEG || IsKvxTag(tag);
}
/* a sequential file a transcode makes */
inline BOOL IsSequentialTarget(DWORD tag)
{
  return tag == KVXN13_TAG_JPEG || tag == KVXN13_TAG_KX2E || tag == KVXN13_TAG_KX2J;
}

struct SaveRequest {
  DWORD sourceTag;          /* tag of the image as the image object identified it */
  DWORD outputTag;          /* tag of the output type: 0 for BMP */
  char path[MAX_PATH];      /* the proposed file name, then the full path chosen */
  int applyOptimize;        /* apply luminance and chrominance */
  int luminance;            /* 1..255 */
  int chrominance;          /* 1..255 */
  int applyPassword;        /* protect the output with `password` */
  char password[9];         /* at most 8 characters */
  int applyRotation;        /* turn (and mirror) the output */
  int mirror;
  int degrees;              /* 0, 90, 180, 270 */
  int commentChanged;       /* write `comment` into the output */
  int commentMode;          /* 0 insert, 1 overwrite */
  char *comment;            /* owned; NULL when empty */
  DWORD commentLength;
  int bmpBits;              /* 4, 8 or 24 */
  int passes;               /* 3, 4 or 5 progressive scans */
  int applyScreenSaver;     /* add the saved file to the screen-saver list */
  char scheme[256];         /* screen-saver scheme */

  SaveRequest() { Defaults(); }
  ~SaveRequest() { SetComment(NULL, 0); SecureZeroMemory(password, sizeof(password)); }
  SaveRequest(const SaveRequest &o) : comment(NULL) { CopyFrom(o); }
  SaveRequest &operator=(const SaveRequest &o)
  {
    if (this != &o)
      CopyFrom(o);
    return *this;
  }

  void Defaults()
  {
    memset((void *)this, 0, sizeof(*this));
    sourceTag = outputTag = KVXN13_TAG_JPEG;
    bmpBits = 24;
    passes = 3;
  }
  /* Replaces the comment by `length` bytes of `text` (NULL or 0: none); FALSE without memory. */
  BOOL SetComment(const char *text, DWORD length)
  {
    free(comment);
    comment = NULL;
    commentLength = 0;
    if (!text || !length)
      return TRUE;
    comment = (char *)malloc((size_t)length + 1);
    if (!comment)
      return FALSE;
    memcpy(comment, text, length);
    comment[length] = 0;
    commentLength = length;
    return TRUE;
  }

private:
  void CopyFrom(const SaveRequest &o)
  {
    char *keep = comment;
    comment = NULL;
    free(keep);
    memcpy((void *)this, &o, sizeof(*this));
    comment = NULL;
    commentLength = 0;
    SetComment(o.comment, o.commentLength);
  }
};

#endif
