/* KVXN13: the KVX container (layout in kvxn13.h) and its protection. A password is never
   stored. Files of version x.1: PBKDF2-HMAC-SHA256 over a random salt gives a 32-byte secret;
   HMACs of it under two labels give the AES-256-GCM key of the payload and the password check
   kept in the header, and the header, palette and comments are the cipher's associated data, so
   none of them changes unnoticed. Files of version x.0 (64 derived bytes: the key, then the
   check; nothing authenticated but the payload) are still read. All of it is the platform's
   cryptography (bcrypt.dll). */
#include <stdlib.h>
#include <string.h>
#include "kvx_int.h"
#include <bcrypt.h>

#define KVX_ITERATIONS      600000    /* rounds of the files written */
#define KVX_MIN_ITERATIONS  1000
#define KVX_MAX_ITERATIONS  1000000   /* a file asking for more is damaged: each try would stall */
#define KVX_VERSION_MINOR   1         /* header, palette and comments authenticated */
#define KVX_TAG_AT          80        /* the GCM tag's place in the header, zero in the associated data */

/* the rounds of files written from now on in this process */
static volatile LONG g_keyRounds = KVX_ITERATIONS;

void KvSetKeyRounds(DWORD rounds)
{
  InterlockedExchange(&g_keyRounds, (LONG)(rounds < KVX_MIN_ITERATIONS ? KVX_MIN_ITERATIONS
                                           : rounds > KVX_ITERATIONS ? KVX_ITERATIONS : rounds));
}

BOOL KvIsKvx(const BYTE *p, size_t n)
{
  return n >= 4 && p[0] == KVX_MAGIC0 && p[1] == KVX_MAGIC1 && p[2] == KVX_MAGIC2 && p[3] == KVX_MAGIC3;
}

size_t KvPasswordText(const char field[8], char out[8])
{
  size_t n = 0;
  while (n < 8 && field[n]) {
    out[n] = field[n];
    n++;
  }
  memset(out + n, 0, 8 - n);
  return n;
}

static BOOL KvTagIsKvx(DWORD tag)
{
  return tag == KVXN13_TAG_KX2J || tag == KVXN13_TAG_KX2E || tag == KVXN13_TAG_KVXP ||
         tag == KVXN13_TAG_KVXJ || tag == KVXN13_TAG_KVX4;
}

LONG KvxParse(const KVXN13_QUEUE *q, KvInfo *info, BOOL needPayload)
{
  KVX_FILEHEADER h;
  if (!KvqPeek(q, 0, (BYTE *)&h, sizeof(h)))
    return KVXN13_RES_NEED_INPUT;
  if (!KvIsKvx(h.magic, 4))
    return KVXN13_ERR_NOT_RECOGNISED;
  BOOL ok = h.headerBytes == sizeof(h) && (h.versionMajor == 1 || h.versionMajor == 2) &&
            h.versionMinor <= KVX_VERSION_MINOR && KvTagIsKvx(h.tag) &&
            h.width >= 1 && h.width <= KVXN13_MAX_DIMENSION && h.height >= 1 &&
            h.height <= KVXN13_MAX_DIMENSION && h.orientation <= 7 && h.subsample <= 2 &&
            h.commentBytes <= KVX_MAX_COMMENT && h.payloadBytes >= 4 && h.payloadBytes <= KVXN13_MAX_OUTPUT &&
            (h.flags & ~(DWORD)KVX_FLAG_PROTECTED) == 0;
  if (ok && h.depth == 4)
    ok = h.paletteEntries >= 2 && h.paletteEntries <= 16;
  else if (ok && h.depth == 8)
    ok = h.paletteEntries >= 2 && h.paletteEntries <= 256;
  else if (ok)
    ok = (h.depth == 16 || h.depth == 24) && h.paletteEntries == 0;
  if (ok && (h.flags & KVX_FLAG_PROTECTED))
    ok = h.iterations >= KVX_MIN_ITERATIONS && h.iterations <= KVX_MAX_ITERATIONS;
  if (!ok)
    return KVXN13_ERR_DAMAGED;
  if ((ULONGLONG)h.width * h.height > KVXN13_MAX_PIXELS)
    return KVXN13_ERR_TOO_LARGE;

  size_t palBytes = (size_t)h.paletteEntries * sizeof(RGBQUAD);
  size_t before = sizeof(h) + palBytes + h.commentBytes;
  size_t need = before + (needPayload ? h.payloadBytes : 0);
  if (KvqAvail(q) < need)
    return KVXN13_RES_NEED_INPUT;

  info->isKvx = TRUE;
  info->head = h;
  info->tag = h.tag;
  info->width = h.width;
  info->height = h.height;
  info->storedDepth = h.depth;
  info->paletteEntries = h.paletteEntries;
  memset(info->palette, 0, sizeof(info->palette));
  KvqPeek(q, sizeof(h), (BYTE *)info->palette, palBytes);
  for (int i = 0; i < h.paletteEntries; i++)
    info->palette[i].rgbReserved = 0;
  info->xPelsPerMeter = (LONG)h.xPelsPerMeter;
  info->yPelsPerMeter = (LONG)h.yPelsPerMeter;
  info->orientation = h.orientation;
  info->subsample = h.subsample;
  info->luminance = h.luminance;
  info->chrominance = h.chrominance;
  info->versionMajor = h.versionMajor;
  info->versionMinor = h.versionMinor;
  info->isProtected = (h.flags & KVX_FLAG_PROTECTED) != 0;
  info->payloadOffset = before;
  info->fileBytes = before + h.payloadBytes;

  if (h.commentBytes) {
    char *text = (char *)malloc(h.commentBytes);
    if (!text)
      return KVXN13_ERR_NO_MEMORY;
    KvqPeek(q, sizeof(h) + palBytes, (BYTE *)text, h.commentBytes);
    LONG status = text[h.commentBytes - 1] == 0 ? 0 : KVXN13_ERR_DAMAGED;
    for (DWORD at = 0; !status && at < h.commentBytes;) {
      size_t n = strlen(text + at);
      status = KvCommentsAdd(&info->comments, text + at, n);
      at += (DWORD)n + 1;
    }
    free(text);
    if (status)
      return status;
  }
  return 0;
}

/* ---- cryptography ---- */

static BOOL KvDerive(const char *password, size_t n, const BYTE salt[16], DWORD iterations, BYTE *out, ULONG outBytes)
{
  BCRYPT_ALG_HANDLE alg = NULL;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, NULL, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
    return FALSE;
  NTSTATUS st = BCryptDeriveKeyPBKDF2(alg, (PUCHAR)password, (ULONG)n, (PUCHAR)salt, 16, iterations, out, outBytes, 0);
  BCryptCloseAlgorithmProvider(alg, 0);
  return st == 0;
}

/* HMAC-SHA256 of a label under a 32-byte secret */
static BOOL KvHmac(const BYTE secret[32], const char *label, BYTE out[32])
{
  BCRYPT_ALG_HANDLE alg = NULL;
  BCRYPT_HASH_HANDLE h = NULL;
  BOOL ok = FALSE;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, NULL, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
    return FALSE;
  if (BCryptCreateHash(alg, &h, NULL, 0, (PUCHAR)secret, 32, 0) == 0) {
    ok = BCryptHashData(h, (PUCHAR)label, (ULONG)strlen(label), 0) == 0 && BCryptFinishHash(h, out, 32, 0) == 0;
    BCryptDestroyHash(h);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

/* The payload key and the password check of a password: 0 or a status. Version 0 files keep
   the two halves of 64 derived bytes; later ones derive both from one 32-byte secret. */
static LONG KvKeys(const char field[8], const KVX_FILEHEADER *h, BYTE key[32], BYTE check[32])
{
  char text[8];
  size_t len = KvPasswordText(field, text);
  BYTE derived[64];
  LONG status = 0;
  if (!len)
    status = KVXN13_ERR_PASSWORD_NEEDED;
  else if (h->versionMinor == 0) {
    if (!KvDerive(text, len, h->salt, h->iterations, derived, 64))
      status = KVXN13_ERR_CRYPTO;
    else {
      memcpy(key, derived, 32);
      memcpy(check, derived + 32, 32);
    }
  } else if (!KvDerive(text, len, h->salt, h->iterations, derived, 32) || !KvHmac(derived, "KVX payload key", key) ||
             !KvHmac(derived, "KVX password check", check))
    status = KVXN13_ERR_CRYPTO;
  SecureZeroMemory(derived, sizeof(derived));
  SecureZeroMemory(text, sizeof(text));
  return status;
}

/* AES-256-GCM over buf in place, with the associated data `aad`; on decryption a tag that does
   not match fails */
static BOOL KvGcm(BOOL encrypt, const BYTE key[32], const BYTE nonce[12], BYTE tag[16], const BYTE *aad,
                  size_t aadBytes, BYTE *buf, size_t n)
{
  BCRYPT_ALG_HANDLE alg = NULL;
  BCRYPT_KEY_HANDLE hkey = NULL;
  BOOL ok = FALSE;
  if (n > 0xFFFFFFF0u || aadBytes > 0xFFFFFFF0u)
    return FALSE;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, NULL, 0) != 0)
    return FALSE;
  if (BCryptSetProperty(alg, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_GCM,
                        sizeof(BCRYPT_CHAIN_MODE_GCM), 0) == 0 &&
      BCryptGenerateSymmetricKey(alg, &hkey, NULL, 0, (PUCHAR)key, 32, 0) == 0) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = (PUCHAR)nonce;
    info.cbNonce = 12;
    info.pbAuthData = (PUCHAR)aad;
    info.cbAuthData = (ULONG)aadBytes;
    info.pbTag = tag;
    info.cbTag = 16;
    ULONG done = 0;
    NTSTATUS st = encrypt ? BCryptEncrypt(hkey, buf, (ULONG)n, &info, NULL, 0, buf, (ULONG)n, &done, 0)
                          : BCryptDecrypt(hkey, buf, (ULONG)n, &info, NULL, 0, buf, (ULONG)n, &done, 0);
    ok = st == 0 && done == (ULONG)n;
    BCryptDestroyKey(hkey);
  }
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

static BOOL KvSameBytes(const BYTE *a, const BYTE *b, size_t n)
{
  BYTE diff = 0;
  for (size_t i = 0; i < n; i++)
    diff |= (BYTE)(a[i] ^ b[i]);
  return diff == 0;
}

BYTE *KvxOpenPayload(const KVXN13_QUEUE *q, KvInfo *info, const char *password, LONG *status)
{
  size_t n = info->head.payloadBytes;
  BYTE *p = (BYTE *)malloc(n);
  if (!p) {
    *status = KVXN13_ERR_NO_MEMORY;
    return NULL;
  }
  KvqPeek(q, info->payloadOffset, p, n);
  *status = 0;
  if (!info->isProtected)
    return p;
  /* what the tag covers besides the payload: everything before it, the tag's own place zero */
  BYTE *aad = NULL;
  size_t aadBytes = 0;
  if (info->head.versionMinor > 0) {
    aadBytes = info->payloadOffset;
    aad = (BYTE *)malloc(aadBytes);
    if (!aad) {
      free(p);
      *status = KVXN13_ERR_NO_MEMORY;
      return NULL;
    }
    KvqPeek(q, 0, aad, aadBytes);
    memset(aad + KVX_TAG_AT, 0, sizeof(info->head.gcmTag));
  }
  BYTE key[32], check[32];
  *status = KvKeys(password, &info->head, key, check);
  if (!*status && !KvSameBytes(check, info->head.verifier, 32))
    *status = KVXN13_ERR_PASSWORD_WRONG;
  else if (!*status && !KvGcm(FALSE, key, info->head.nonce, info->head.gcmTag, aad, aadBytes, p, n))
    *status = KVXN13_ERR_DAMAGED;
  SecureZeroMemory(key, sizeof(key));
  SecureZeroMemory(check, sizeof(check));
  free(aad);
  if (*status) {
    SecureZeroMemory(p, n);   /* a failed decryption may have left clear bytes behind */
    free(p);
    return NULL;
  }
  return p;
}

LONG KvxBuild(const KvInfo *info, const BYTE *payload, size_t n, const char *password, KvBuf *out)
{
  if (n > KVXN13_MAX_OUTPUT)
    return KVXN13_ERR_TOO_LARGE;
  KVX_FILEHEADER h;
  memset(&h, 0, sizeof(h));
  h.magic[0] = KVX_MAGIC0;
  h.magic[1] = KVX_MAGIC1;
  h.magic[2] = KVX_MAGIC2;
  h.magic[3] = KVX_MAGIC3;
  h.headerBytes = sizeof(h);
  h.versionMajor = info->tag == KVXN13_TAG_KVXJ ? 1 : 2;
  h.versionMinor = KVX_VERSION_MINOR;
  h.tag = info->tag;
  h.width = info->width;
  h.height = info->height;
  h.depth = (WORD)info->storedDepth;
  h.paletteEntries = (WORD)(info->storedDepth <= 8 ? info->paletteEntries : 0);
  h.xPelsPerMeter = (DWORD)(info->xPelsPerMeter > 0 ? info->xPelsPerMeter : 0);
  h.yPelsPerMeter = (DWORD)(info->yPelsPerMeter > 0 ? info->yPelsPerMeter : 0);
  h.orientation = (BYTE)(info->orientation & 7);
  h.subsample = (BYTE)(info->subsample >= 0 && info->subsample <= 2 ? info->subsample : 0);
  h.luminance = (BYTE)(info->luminance >= 1 && info->luminance <= 255 ? info->luminance : 1);
  h.chrominance = (BYTE)(info->chrominance >= 1 && info->chrominance <= 255 ? info->chrominance : 1);
  h.commentBytes = 0;
  for (int i = 0; i < info->comments.count; i++)
    h.commentBytes += info->comments.len[i] + 1;
  /* the comments the file is to keep do not fit its comment bytes: too much to keep */
  if (!KvCommentsFit(&info->comments, TRUE))
    return KVXN13_ERR_TOO_LARGE;
  h.payloadBytes = (DWORD)n;

  out->len = 0;
  /* the payload lies in it in the clear until it is encrypted in place */
  out->secret = out->secret || (password && password[0]);
  if (!KvBufReserve(out, sizeof(h) + 1024 + h.commentBytes + n))
    return KVXN13_ERR_NO_MEMORY;
  size_t headAt = out->len;
  KvBufAppend(out, &h, sizeof(h));
  for (int i = 0; i < h.paletteEntries; i++) {
    RGBQUAD c = info->palette[i];
    c.rgbReserved = 0;
    KvBufAppend(out, &c, sizeof(c));
  }
  for (int i = 0; i < info->comments.count; i++)
    KvBufAppend(out, info->comments.text[i], info->comments.len[i] + 1);
  size_t payloadAt = out->len;
  KvBufAppend(out, payload, n);

  if (!password || !password[0])
    return 0;
  KVX_FILEHEADER *ph = (KVX_FILEHEADER *)(out->data + headAt);
  ph->flags = KVX_FLAG_PROTECTED;
  ph->iterations = (DWORD)g_keyRounds;
  BYTE key[32];
  LONG status = 0;
  if (BCryptGenRandom(NULL, ph->salt, sizeof(ph->salt), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0 ||
      BCryptGenRandom(NULL, ph->nonce, sizeof(ph->nonce), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    status = KVXN13_ERR_CRYPTO;
  else
    status = KvKeys(password, ph, key, ph->verifier);
  /* the header (its tag still zero), palette and comments as they stand are authenticated */
  if (!status && !KvGcm(TRUE, key, ph->nonce, ph->gcmTag, out->data + headAt, payloadAt - headAt,
                        out->data + payloadAt, n))
    status = KVXN13_ERR_CRYPTO;
  SecureZeroMemory(key, sizeof(key));
  return status;
}
