/* kvxn13.h: the protocol of the codec library KVXN13.DLL, shared by its callers (the JPEG/KVX
   format plug-in and the browser plug-in) and the library itself.

   The library is found through the unnamed value of HKEY_LOCAL_MACHINE
   "Software\MorvaneImaging\Dll\KVXN13" (a folder; the file is "KVXN13.DLL" in it), loaded at
   run time, and called through two exports bound by ordinal:

     KVXN13_Query   (ordinal 4)  BOOL WINAPI (KVXN13_BLOCK *)
     KVXN13_Request (ordinal 6)  LONG WINAPI (KVXN13_BLOCK *, DWORD request)

   1. The block
   ------------
   One KVXN13_BLOCK per image. The caller zeroes it, sets `size` = sizeof(KVXN13_BLOCK) and the
   version 13.1, points the input queue at the data, and fills the parameters of one operation.
   On i686 the block is the 1408-byte record with the field offsets noted beside each member
   (asserted below); on x86_64 the pointers are 8 bytes and the layout is natural, so copy and
   clear blocks and parameter areas by member or by sizeof, never by those byte counts.

   The parameter area (+1280 to +1407) means something different for each operation: it is a
   union with one member per family of operations. Every member begins with the same five
   fields, so `p.<any>.flags` is the same word (+1296).

   2. Requests and responses
   -------------------------
   KVXN13_REQ_INIT      starts the operation in `operation`; any earlier state of this block
                        is discarded. Reads the header of the input, checks the parameters and
                        reports the geometry of the result (the header, the colour table and the
                        operation's reply fields). DONE when ready for EXECUTE.
   KVXN13_REQ_EXECUTE   does the work (one output pass for KVXN13_OP_DECODE_PROGRESSIVE).
   KVXN13_REQ_CONTINUE  goes on after any response other than DONE and ERROR, once the caller
                        has done what the response asked.
   KVXN13_REQ_END       frees the library's state of the block. Send it after the final DONE;
                        it is harmless on a block the library does not know. After ERROR the
                        state is already gone and no END is needed.
   While the library waits for the answer to RES_COMMENT_ROOM or RES_COMMENT, a repeated INIT or
   EXECUTE counts as CONTINUE (a caller's loop may resend the request it started with).

   Responses: RES_DONE 1; RES_ERROR 2 (the code is in `status`; the operation is over); RES_PROGRESS
   3 and RES_STEP 5 (nothing to do, a point to pump messages); RES_ROWS 4 (rows were added to the
   output queue); RES_PALETTE 6 (the colour table of the block now holds the palette of the rows
   that follow; sent before the first row of a pass that chooses its own palette); RES_NEED_OUTPUT
   7 (no room in the output queue: make room, CONTINUE); RES_NEED_INPUT 8 (the input queue holds
   too little and is not flagged complete: add bytes, CONTINUE); RES_COMMENT_ROOM 13 (a comment of
   `commentLength` bytes is ready: point `comment` at commentLength + 1 bytes, set `commentSize`,
   CONTINUE); RES_COMMENT 15 (the comment is at `comment`, `commentLength` bytes, zero-terminated
   when commentSize left room for the zero; CONTINUE). This library never answers 10 (seek) or
   12 (buffer needed); a caller treats 9, 11, 14 and anything above 15 as errors.

   After RES_COMMENT the next request clears `commentLength`, so it is 0 again at the final DONE
   of an operation that delivered its comments this way.

   3. Queues
   ---------
   A queue describes caller memory [start, end). The data lies between front and rear:
   - forward (flags bit 1 clear): from front up to rear, wrapping at end to start when
     rear < front. The consumer advances front, the producer advances rear.
   - reverse (KVXN13_QF_REVERSE): from rear up to front, taken from the top down: the next row
     is the one just below front. The consumer moves front down, the producer moves rear down.
     Rows keep their left-to-right byte order; only the order of rows is reversed.
   The library reads input only between front and rear and advances the input front over what
   it has used; it never writes into an input queue's memory. A file (the input of decodes,
   transcodes and the query) may wrap like any forward queue. Where the library cannot read the
   unread bytes where they lie (they wrap, they fill the queue and more are needed at once - a
   whole marker segment, a whole MCU -, a KVX file is not all there yet, or arithmetic-coded
   data is still arriving: its decoder cannot wait for input inside a scan, so that data is
   taken whole up to the end marker), it moves them into memory of its own and advances front
   over them, so a queue of any size brings a file of any size. The query consumes nothing: the
   header it reads (the segments up to the first scan) must be in the queue. For a packed DIB (rows bottom-up)
   the caller sets the reverse flag with front (input) or front = rear (output) at the end of
   the pixel rows, so row 0 of the picture is the top row.
   - Byte streams (encoded files from ENCODE and the transcodes) are written at rear, wrapping to
     start when front > start; one byte always stays free, so a queue that the caller empties
     by resetting front = rear = start takes end - start - 1 bytes before RES_NEED_OUTPUT.
   - Pixel rows (decodes and colour maps) are written whole, one row after another; a row that
     does not fit before end (start, reversed) gives RES_NEED_OUTPUT. Each output pass of a
     decode starts at front (rear is set to front).
   KVXN13_QF_INPUT_COMPLETE on the input queue says no more bytes will come: running out then is
   an error (KVXN13_ERR_TRUNCATED) instead of RES_NEED_INPUT. Huffman-coded data whose scans are
   whole decodes without its end marker; arithmetic-coded data shows no sign of where it stops,
   so input that ends inside it (even when only the end marker is missing) is truncated.

   4. Operations and their parameters (offsets are those of the i686 block)
   ------------------------------------------------------------------------
   Query (KVXN13_Query, no request, no state): reads the input queue without consuming it and
   fills the header (biCompression = the format tag; biHeight negative: the rows are stored top
   down; biBitCount = the stored depth: 8 for grey JPEG, 24 for colour, 4/8/16/24 for KVX;
   biClrUsed and the colour table = the stored palette or the grey ramp; biClrImportant = the
   palette's own colour count), `orientation`, the comments (all of them, separated by CR LF,
   into `comment` when it is given, cut to commentSize - 1 and zero-terminated; commentLength =
   the full length) and p.query. Returns non-zero when recognised; otherwise 0 with a status
   (KVXN13_ERR_NOT_RECOGNISED, or KVXN13_ERR_TRUNCATED when more bytes might still make it).
   Tags: sequential JPEG files (JFIF, Exif or bare; SOF0, SOF1 and the arithmetic-coded SOF9)
   "JPEG"; progressive ones (SOF2, and SOF10 arithmetic-coded) "PJPG"; KVX files their
   container tag. "JPGE" is not reported: arithmetic coding is JPEG to every caller.

   KVXN13_OP_DECODE 18010, KVXN13_OP_DECODE_PROGRESSIVE 13010 (p.decode): decode a JPEG or
   KVX file into pixel rows of `outBits` (4, 8, 16 or 24; 1 is taken as 4, 0 as the stored
   depth, 32 as 24), scaled down by 2^`scale` (0-3) on each side, rounding up. INIT reports the
   output header (biCompression 0, biHeight positive for reverse output, negative otherwise,
   biSizeImage = rowBytes x rows), the colour table when the palette is known then, rowBytes
   and the quality triple. EXECUTE answers RES_ROWS as rows arrive and DONE at the end, once
   the file has been read on to its end marker (damage between the last row's data and the end
   marker ends it in ERROR like damage anywhere; bytes after the end marker are not read);
   `scans` holds the scans read. Outputs of 8 bits or fewer:
   - a KVX image whose stored palette fits the output depth comes back as indices into that
     palette (never dithered); a grey image at 8 bits as grey levels;
   - else with KVXN13_F_TWO_PASS the colours are chosen from the image (`chooseColours` of them
     with KVXN13_F_COLOUR_COUNT, else 2^outBits) and RES_PALETTE precedes the rows;
   - else the `givenColours` entries of the block's colour table (with KVXN13_F_GIVEN_COLOURS),
     or the biClrUsed entries of the header as the caller left it before INIT (2-256);
   - else a fixed palette (a 6x6x6 cube and greys; 16 colours at 4 bits).
   KVXN13_F_DITHER adds an ordered dither when colours are chosen or mapped (16 bits: rounded).
   KVXN13_F_FAST uses the fast integer transform and plain upsampling.
   OP_DECODE_PROGRESSIVE gives one output pass per EXECUTE, each ending in DONE with
   KVXN13_F_FINAL_PASS set in flags when it showed the last scan; send EXECUTE for the next pass
   (also after the final one, to redo it with other palette flags) or END. A pass shows the scan
   `scan` (1 = the first; the library waits for it) or, with KVXN13_F_ALL_INPUT or `scan` 0,
   everything received so far. A caller holding the whole file gets the finished image in one
   pass.
   KVXN13_OP_DECODE_KVX4 21010: "KVX4" images are not produced or read by this library
   (KVXN13_ERR_UNSUPPORTED).

   KVXN13_OP_ENCODE 12010, KVXN13_OP_ENCODE_PROGRESSIVE 15010 (p.encode): the header and
   colour table describe the source rows (1, 4, 8 bits with palette, 16 bits 5-5-5, 24, 32);
   the input queue holds the rows (reverse for a DIB). `kind` selects the file: KVXN13_KIND_JPEG
   (JFIF), KVXN13_KIND_KX2E (KVX, arithmetic-coded), KVXN13_KIND_KX2J and KVXN13_KIND_KVXJ (KVX,
   Huffman); the progressive operation writes "PJPG" or, for a KVX kind, "KVXP". `luminance`
   and `chrominance` are quality numbers (below), `subsample` 0 = 1/1/1, 1 = 2/1/1, 2 = 4/1/1.
   A palette whose entries are all grey, or KVXN13_F_GREY, gives one component. Progressive
   scans come from `scans` (scanCount SCANREC records; a count of 0 takes the library's
   standard progression); records naming a component the image lacks are left out. KVX files
   keep the source's depth and palette (4 bits for 1- to 4-bit sources), `orientation` and the
   comment at `comment` (commentLength bytes); JPEG files keep the comment as a COM marker and
   a non-zero orientation in an Exif Orientation tag. A KVX kind with a non-empty `password`
   protects the file. The file leaves through the output queue (RES_NEED_OUTPUT when full).

   KVXN13_OP_TRANSCODE 23010 (p.transcode): rewrites a JPEG or KVX file from its DCT
   coefficients, without decoding pixels: `kind` KVXN13_KIND_JPEG or a KVX kind; `orientation`
   is the orientation of the result; `requantise` 1 re-quantises to `luminance`/`chrominance`;
   `commentMode` 2 keeps the file's comments (and delivers them through RES_COMMENT_ROOM /
   RES_COMMENT), 3 replaces them by the text at `comment` (commentLength bytes; 0 = none);
   `newPassword` protects a KVX result; all zero keeps the source's protection (re-protected
   with the password that opened it). JPEG results are never protected.
   KVXN13_OP_TO_PROGRESSIVE 14010 (p.repack: `scans`, `scanCount`): a progressive JPEG ("PJPG";
   "KVXP" with KVXN13_F_KVX) from the same coefficients, comments and orientation. The repack
   is lossless: the scans (records naming a component the image lacks left out, a record for
   all components carrying each component of the file, four of a CMYK one) must send every
   bit of every coefficient of every component, each coefficient's bits in the order
   progressive JPEG allows; any other script is refused with KVXN13_ERR_BAD_SCRIPT. A count of
   0 takes the library's standard progression, which sends everything.
   KVXN13_OP_TO_SEQUENTIAL 16010 (p.repack): a baseline file from the same coefficients:
   "JPEG" from JPEG input, "KX2J" (same palette, protection, comments) from KVX input.
   The three byte-output operations end in one DONE, with KVXN13_F_FINAL_PASS set in flags.
   The block `password` opens a protected source in every operation.

   KVXN13_OP_COLOUR_MAP 82010, KVXN13_OP_TO_24 89010 (p.colourmap): the header, colour table
   and input queue describe a source DIB as for ENCODE; the output queue receives its rows at
   `targetBits` (89010: 24) in the same memory order, `result` the header. Below the source
   depth: `colours` entries from `palette` (`paletteSource` 8) or chosen by the library into
   the block's colour table (7); KVXN13_F_DITHER gives an ordered dither. At or above it the
   pixels are widened (indices kept for 4 -> 8 bits with the source palette).

   5. Quality numbers
   ------------------
   A quality number q (1-255; 0 is taken as 1, above 255 as 255) scales the example tables of
   the JPEG standard (Annex K; luminance for component 0, chrominance for the others):
       entry = (standard entry x q + 32) / 64, limited to 1..255.
   So 64 gives the example tables, smaller numbers finer steps (q = 19 is close to the common
   "quality 85"). A file's tables are reported as the q whose tables are nearest to them.

   6. Orientation
   --------------
   0-7: twice the quarter turns clockwise (0, 90, 180, 270 degrees) plus 1 for a flip (rows
   reversed, after the turn). JPEG files carry it as the Exif Orientation tag (1 <-> 0,
   6 <-> 2, 3 <-> 4, 8 <-> 6, 4 <-> 1, 7 <-> 3, 2 <-> 5, 5 <-> 7). The library reports and
   writes the code; it never turns pixels.

   7. Passwords
   ------------
   The password field holds up to 8 characters, zero-padded when shorter. The key is made from
   the characters before the first zero, all 8 when there is none: both plug-ins pass the whole
   field, so a password set in one opens in the other. Letters are case-sensitive.
   A protected file opened with an empty password field gives KVXN13_ERR_PASSWORD_NEEDED, with a
   wrong one KVXN13_ERR_PASSWORD_WRONG; both end the operation (send INIT again with the
   password and the input front back at the start).

   8. The KVX container (all numbers little-endian)
   ------------------------------------------------
       0   4   magic 'K' 'V' 'X' 0x1A
       4   2   header bytes (offset of the palette: 128)
       6   1   version major (2; 1 for "KVXJ")
       7   1   version minor: 1 for files written now; 0 for older ones (read, never written)
       8   4   tag: "KX2J", "KX2E", "KVXP" or "KVXJ", lowest byte first
      12   4   width       16  4  height (1..65500 each)
      20   2   stored depth: 4, 8, 16 or 24
      22   2   palette entries: 2..16 at 4 bits, 2..256 at 8 bits, 0 otherwise
      24   4   x, 28 4 y resolution, pixels per metre
      32   1   orientation 0-7
      33   1   subsampling 0-2   34 1 luminance   35 1 chrominance (quality numbers)
      36   4   comment bytes (all comments, each followed by a zero byte; at most 65536)
      40   4   payload bytes
      44   4   flags: bit 0 protected
      48   4   key rounds (protected: PBKDF2-HMAC-SHA256 iterations; written 600,000; a file
               asking for fewer than 1,000 or more than 1,000,000 is damaged)
      52  16   salt
      68  12   nonce (AES-256-GCM)
      80  16   tag (GCM)
      96  32   password check
     128   4 x entries: palette, RGBQUAD (blue, green, red, 0)
       then the comments, then the payload: a JPEG stream (Huffman for KX2J and KVXJ,
       arithmetic for KX2E, progressive for KVXP) with the image's colours (grey for a grey
       palette); encrypted with AES-256-GCM when protected. Nothing follows the payload.
   Protection, minor version 1: PBKDF2-HMAC-SHA256(password, salt, rounds) gives a 32-byte
   secret S; the payload key is HMAC-SHA256(S, "KVX payload key"), the password check
   HMAC-SHA256(S, "KVX password check"). The cipher's associated data is every byte before the
   payload (header, palette, comments) with the tag's 16 bytes taken as zero, so a changed
   header, palette or comment fails like a changed payload (KVXN13_ERR_DAMAGED); a wrong password
   fails the check (KVXN13_ERR_PASSWORD_WRONG). Minor version 0: 64 derived bytes, the first 32
   the key, the last 32 the check; only the payload is authenticated.
   A password is never stored: only the salt and the check. All crypto is the platform's
   (bcrypt.dll). */
#ifndef KVXN13_H
#define KVXN13_H

#include <windows.h>
#include <stddef.h>

#define KVXN13_DLL_NAME        "KVXN13.DLL"
/* The key under HKEY_LOCAL_MACHINE whose unnamed value is the library's folder. The format
   plug-in reads it through its settings store, which composes a key from an app and a section
   under the plug-ins' root: these are the two parts. */
#define KVXN13_REG_APP         "Dll"
#define KVXN13_REG_SECTION     "KVXN13"
#define KVXN13_REG_KEY         "Software\\MorvaneImaging\\" KVXN13_REG_APP "\\" KVXN13_REG_SECTION
#define KVXN13_ORD_QUERY       4
#define KVXN13_ORD_REQUEST     6
#define KVXN13_VERSION_MAJOR   13
#define KVXN13_VERSION_MINOR   1

/* requests */
#define KVXN13_REQ_INIT        1
#define KVXN13_REQ_EXECUTE     2
#define KVXN13_REQ_CONTINUE    3
#define KVXN13_REQ_END         4

/* responses */
#define KVXN13_RES_DONE         1
#define KVXN13_RES_ERROR        2
#define KVXN13_RES_PROGRESS     3
#define KVXN13_RES_ROWS         4
#define KVXN13_RES_STEP         5
#define KVXN13_RES_PALETTE      6
#define KVXN13_RES_NEED_OUTPUT  7
#define KVXN13_RES_NEED_INPUT   8
#define KVXN13_RES_SEEK         10   /* never sent by this library */
#define KVXN13_RES_NEED_BUFFER  12   /* never sent by this library */
#define KVXN13_RES_COMMENT_ROOM 13
#define KVXN13_RES_COMMENT      15

/* operations */
#define KVXN13_OP_ENCODE               12010
#define KVXN13_OP_DECODE_PROGRESSIVE   13010
#define KVXN13_OP_TO_PROGRESSIVE       14010
#define KVXN13_OP_ENCODE_PROGRESSIVE   15010
#define KVXN13_OP_TO_SEQUENTIAL        16010
#define KVXN13_OP_DECODE               18010
#define KVXN13_OP_DECODE_KVX4          21010
#define KVXN13_OP_TRANSCODE            23010
#define KVXN13_OP_COLOUR_MAP           82010
#define KVXN13_OP_TO_24                89010

/* format tags: four letters, the first in the lowest byte (biCompression of a query) */
#define KVXN13_TAG(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))
#define KVXN13_TAG_JPEG  KVXN13_TAG('J', 'P', 'E', 'G')
#define KVXN13_TAG_JPGE  KVXN13_TAG('J', 'P', 'G', 'E')
#define KVXN13_TAG_PJPG  KVXN13_TAG('P', 'J', 'P', 'G')
#define KVXN13_TAG_KVX4  KVXN13_TAG('K', 'V', 'X', '4')
#define KVXN13_TAG_KVXJ  KVXN13_TAG('K', 'V', 'X', 'J')
#define KVXN13_TAG_KVXP  KVXN13_TAG('K', 'V', 'X', 'P')
#define KVXN13_TAG_KX2E  KVXN13_TAG('K', 'X', '2', 'E')
#define KVXN13_TAG_KX2J  KVXN13_TAG('K', 'X', '2', 'J')

/* output kinds of ENCODE (`kind`) and TRANSCODE (`kind`) */
#define KVXN13_KIND_KVXJ  0
#define KVXN13_KIND_KX2J  1
#define KVXN13_KIND_JPEG  2
#define KVXN13_KIND_KX2E  3

/* comment modes of TRANSCODE */
#define KVXN13_COMMENTS_KEEP     2
#define KVXN13_COMMENTS_REPLACE  3

/* paletteSource of COLOUR_MAP */
#define KVXN13_PALETTE_KEEP   0
#define KVXN13_PALETTE_OWN    7
#define KVXN13_PALETTE_GIVEN  8

/* queue flags */
#define KVXN13_QF_INPUT_COMPLETE  0x0001
#define KVXN13_QF_REVERSE         0x0002

/* option flags (p.<any>.flags, +1296) */
#define KVXN13_F_GREY            0x00000001  /* encode: one component */
#define KVXN13_F_JPEG            0x00000004  /* encode, transcode: a JPEG result (the kind decides) */
#define KVXN13_F_GIVEN_COLOURS   0x00000100  /* decode: map to givenColours table entries */
#define KVXN13_F_DITHER          0x00000400  /* ordered dither where colours are reduced */
#define KVXN13_F_OWN_PALETTE     0x00000800  /* accepted: the caller already uses the image's palette */
#define KVXN13_F_TWO_PASS        0x00001000  /* decode: choose the palette from the image */
#define KVXN13_F_COLOUR_COUNT    0x00002000  /* decode: chooseColours sets the count */
#define KVXN13_F_CALLER_BUFFERS  0x00020000  /* accepted: comment buffers are lent per comment */
#define KVXN13_F_FINAL_PASS      0x00100000  /* out: the pass showed the last scan (or the file is done) */
#define KVXN13_F_FAST            0x00200000  /* decode: fast transform and plain upsampling */
#define KVXN13_F_ALL_INPUT       0x00400000  /* progressive decode: show all input received */
#define KVXN13_F_KVX             0x00800000  /* encode, transcode: a KVX result (the kind decides) */
#define KVXN13_F_DIB_ROWS        0x04000000  /* accepted: rows are always padded to 4 bytes */

/* p.query.queryFlags / replyFlags */
#define KVXN13_QUERY_PALETTE     0x00008000  /* in: palette wanted; out: the image has its own */

/* status codes (block `status`; 0 = no error) */
#define KVXN13_ERR_BAD_BLOCK        (-1501)  /* size or version of the block wrong, NULL block */
#define KVXN13_ERR_BAD_OPERATION    (-1502)  /* unknown operation */
#define KVXN13_ERR_BAD_REQUEST      (-1503)  /* request out of turn or unknown */
#define KVXN13_ERR_BAD_PARAMETER    (-1504)  /* a parameter out of range */
#define KVXN13_ERR_NOT_RECOGNISED   (-1505)  /* neither JPEG nor KVX */
#define KVXN13_ERR_UNSUPPORTED      (-1506)  /* a kind of file or coding this library cannot do */
#define KVXN13_ERR_TOO_LARGE        (-1507)  /* over the pixel or output-byte caps */
#define KVXN13_ERR_NO_MEMORY        (-1508)
#define KVXN13_ERR_CORRUPT          (-1509)  /* the coded data is damaged */
#define KVXN13_ERR_TRUNCATED        (-1510)  /* the data ends early */
#define KVXN13_ERR_BAD_QUEUE        (-1511)  /* queue pointers out of order */
#define KVXN13_ERR_BAD_SOURCE       (-1513)  /* source image header or palette unusable */
#define KVXN13_ERR_CRYPTO           (-1514)  /* the platform's cryptography failed */
#define KVXN13_ERR_DAMAGED          (-1515)  /* KVX container fields out of range */
#define KVXN13_ERR_BAD_SCRIPT       (-1516)  /* scan records that no progressive file can use */
#define KVXN13_ERR_PASSWORD_NEEDED  (-1519)
#define KVXN13_ERR_PASSWORD_WRONG   (-1520)

/* caps on what one block may produce. The 64-bit library takes the pictures the 64-bit
   program itself takes: an output of up to its image cap, 0x7FFFFFF0 bytes, and as many
   pixels as that holds at 8 bits (the library checks that the numbers are the program's). */
#define KVXN13_MAX_DIMENSION   65500
#if defined(_WIN64)
#define KVXN13_MAX_PIXELS      ((ULONGLONG)0x7FFFFFF0)  /* width x height */
#define KVXN13_MAX_OUTPUT      ((ULONGLONG)0x7FFFFFF0)  /* bytes of one output image or file */
#else
#define KVXN13_MAX_PIXELS      ((ULONGLONG)150000000)
#define KVXN13_MAX_OUTPUT      ((ULONGLONG)0x30000000)
#endif
#define KVXN13_MAX_SCANS       1000

/* One progressive scan: component (0-2; 3 = all components), spectral start and end,
   successive-approximation high and low bit. */
typedef struct SCANREC {
  LONG component;
  LONG Ss;
  LONG Se;
  LONG Ah;
  LONG Al;
} SCANREC;

typedef struct KVXN13_QUEUE {
  DWORD reserved0;  /* +0  not used by the library */
  BYTE *start;      /* +4 */
  BYTE *front;      /* +8 */
  BYTE *rear;       /* +12 */
  BYTE *end;        /* +16 */
  DWORD reserved20; /* +20 not used by the library */
  DWORD flags;      /* +24 KVXN13_QF_* */
} KVXN13_QUEUE;

/* The five words every parameter member starts with (offsets +1280 to +1299). */
#define KVXN13_PARAM_HEAD(ptr0, ptr0type, ptr1, ptr1type) \
  ptr0type ptr0;         /* +1280 */ \
  DWORD reserved1284;    /* +1284 */ \
  ptr1type ptr1;         /* +1288 */ \
  DWORD reserved1292;    /* +1292 */ \
  DWORD flags            /* +1296 KVXN13_F_* */

typedef struct KVXN13_ENCODE {        /* 12010, 15010 */
  KVXN13_PARAM_HEAD(extra, void *, scans, SCANREC *);  /* scans: 15010 */
  DWORD colours;            /* +1300 not read: the source's own palette is kept */
  DWORD colourMode;         /* +1304 not read */
  DWORD luminance;          /* +1308 quality number */
  DWORD chrominance;        /* +1312 quality number */
  DWORD subsample;          /* +1316 0 1/1/1, 1 2/1/1, 2 4/1/1 */
  DWORD kind;               /* +1320 KVXN13_KIND_* */
  DWORD reserved1324[7];    /* +1324 */
  DWORD scanCount;          /* +1352 15010 */
  DWORD reserved1356[13];   /* +1356 */
} KVXN13_ENCODE;

typedef struct KVXN13_DECODE {        /* 18010, 13010, 21010 */
  KVXN13_PARAM_HEAD(extra, void *, reserved1288, void *);
  DWORD outBits;            /* +1300 4, 8, 16, 24 */
  DWORD scale;              /* +1304 0-3: 1/1 to 1/8 */
  DWORD scan;               /* +1308 13010: the scan the first pass shows (0 = all received) */
  DWORD scans;              /* +1312 out: scans read so far */
  DWORD reserved1316;       /* +1316 */
  DWORD givenColours;       /* +1320 with KVXN13_F_GIVEN_COLOURS */
  DWORD chooseColours;      /* +1324 with KVXN13_F_COLOUR_COUNT */
  DWORD reservedColours;    /* +1328 not read */
  DWORD reserved1332;       /* +1332 */
  DWORD rowBytes;           /* +1336 out: bytes of one output row */
  DWORD luminance;          /* +1340 out: quality numbers and subsampling of the file */
  DWORD chrominance;        /* +1344 out */
  DWORD subsample;          /* +1348 out */
  DWORD reserved1352;       /* +1352 */
  LONG extraGiven;          /* +1356 not read (no RES_NEED_BUFFER) */
  DWORD extraNeeded;        /* +1360 not written */
  DWORD reserved1364[2];    /* +1364 */
  DWORD kvx4Mode;           /* +1372 21010, not read */
  DWORD reserved1376[8];    /* +1376 */
} KVXN13_DECODE;

typedef struct KVXN13_QUERYPARAMS {   /* KVXN13_Query */
  KVXN13_PARAM_HEAD(reserved1280, void *, reserved1288, void *);
  DWORD reserved1300[2];    /* +1300 */
  DWORD queryFlags;         /* +1308 in: KVXN13_QUERY_* (other bits accepted) */
  DWORD replyFlags;         /* +1312 out: KVXN13_QUERY_PALETTE when the image has its own */
  DWORD reserved1316[5];    /* +1316 */
  DWORD version;            /* +1336 out: JFIF or KVX version, major */
  BYTE versionMinor;        /* +1340 out */
  BYTE versionRevision;     /* +1341 out */
  WORD reserved1342;        /* +1342 */
  DWORD luminance;          /* +1344 out: quality numbers and subsampling */
  DWORD chrominance;        /* +1348 out */
  DWORD subsample;          /* +1352 out */
  DWORD reserved1356[13];   /* +1356 */
} KVXN13_QUERYPARAMS;

typedef struct KVXN13_TRANSCODE {     /* 23010 */
  KVXN13_PARAM_HEAD(reserved1280, void *, reserved1288, void *);
  DWORD reserved1300;       /* +1300 not read */
  DWORD reserved1304;       /* +1304 */
  DWORD luminance;          /* +1308 with requantise */
  DWORD chrominance;        /* +1312 with requantise */
  DWORD requantise;         /* +1316 1 = new quantisation */
  DWORD reserved1320;       /* +1320 */
  DWORD reserved1324;       /* +1324 */
  DWORD commentMode;        /* +1328 KVXN13_COMMENTS_* */
  DWORD kind;               /* +1332 KVXN13_KIND_* */
  char newPassword[8];      /* +1336 KVX result: all zero keeps the source's protection */
  DWORD reserved1344[16];   /* +1344 */
} KVXN13_TRANSCODE;

typedef struct KVXN13_REPACK {        /* 14010, 16010 */
  KVXN13_PARAM_HEAD(scans, SCANREC *, reserved1288, void *);  /* scans: 14010 */
  DWORD scanCount;          /* +1300 14010 */
  DWORD reserved1304[26];   /* +1304 */
} KVXN13_REPACK;

typedef struct KVXN13_COLOURMAP {     /* 82010, 89010 */
  KVXN13_PARAM_HEAD(reserved1280, void *, palette, RGBQUAD *);  /* palette: source 8 */
  DWORD reserved1300;       /* +1300 not read */
  DWORD paletteSource;      /* +1304 KVXN13_PALETTE_* */
  DWORD reserved1308;       /* +1308 */
  BITMAPINFOHEADER result;  /* +1312 out: header of the result rows */
  DWORD reserved1352;       /* +1352 */
  DWORD reserved1356;       /* +1356 */
  DWORD targetBits;         /* +1360 1, 4, 8, 16, 24 */
  DWORD colours;            /* +1364 palette entries of a result of 8 bits or fewer */
  DWORD reserved1368[10];   /* +1368 */
} KVXN13_COLOURMAP;

typedef union KVXN13_PARAMS {
  KVXN13_ENCODE encode;
  KVXN13_DECODE decode;
  KVXN13_QUERYPARAMS query;
  KVXN13_TRANSCODE transcode;
  KVXN13_REPACK repack;
  KVXN13_COLOURMAP colourmap;
} KVXN13_PARAMS;

typedef struct KVXN13_BLOCK {
  DWORD size;                 /* +0    sizeof(KVXN13_BLOCK) */
  BYTE versionMajor;          /* +4    13 */
  BYTE versionMinor;          /* +5    1 */
  WORD reserved6;             /* +6 */
  LONG status;                /* +8    0 or KVXN13_ERR_* */
  DWORD operation;            /* +12   KVXN13_OP_* */
  BITMAPINFOHEADER header;    /* +16   biCompression = format tag in a query */
  RGBQUAD colours[256];       /* +56 */
  BYTE reserved1080[68];      /* +1080 */
  LONG orientation;           /* +1148 0-7 */
  DWORD commentSize;          /* +1152 bytes at `comment` */
  DWORD commentLength;        /* +1156 */
  char *comment;              /* +1160 */
  BYTE reserved1164[12];      /* +1164 */
  KVXN13_QUEUE input;         /* +1176 */
  KVXN13_QUEUE output;        /* +1204 */
  char password[8];           /* +1232 */
  BYTE reserved1240[36];      /* +1240 */
  DWORD seek;                 /* +1276 not used by this library */
  KVXN13_PARAMS p;            /* +1280 */
} KVXN13_BLOCK;

typedef BOOL(WINAPI *KVXN13_QUERYPROC)(KVXN13_BLOCK *block);
typedef LONG(WINAPI *KVXN13_REQUESTPROC)(KVXN13_BLOCK *block, DWORD request);

/* The fixed part of a KVX file (section 8 above). */
#pragma pack(push, 1)
typedef struct KVX_FILEHEADER {
  BYTE magic[4];
  WORD headerBytes;
  BYTE versionMajor;
  BYTE versionMinor;
  DWORD tag;
  DWORD width;
  DWORD height;
  WORD depth;
  WORD paletteEntries;
  DWORD xPelsPerMeter;
  DWORD yPelsPerMeter;
  BYTE orientation;
  BYTE subsample;
  BYTE luminance;
  BYTE chrominance;
  DWORD commentBytes;
  DWORD payloadBytes;
  DWORD flags;
  DWORD iterations;
  BYTE salt[16];
  BYTE nonce[12];
  BYTE gcmTag[16];
  BYTE verifier[32];
} KVX_FILEHEADER;
#pragma pack(pop)

#define KVX_MAGIC0 'K'
#define KVX_MAGIC1 'V'
#define KVX_MAGIC2 'X'
#define KVX_MAGIC3 0x1A
#define KVX_FLAG_PROTECTED  0x1
#define KVX_MAX_COMMENT     65536

#ifdef __cplusplus
static_assert(sizeof(SCANREC) == 20, "SCANREC is 20 bytes");
static_assert(sizeof(KVX_FILEHEADER) == 128, "KVX file header is 128 bytes");
#if !defined(_WIN64)
static_assert(sizeof(KVXN13_QUEUE) == 28, "queue layout");
static_assert(offsetof(KVXN13_QUEUE, start) == 4 && offsetof(KVXN13_QUEUE, front) == 8 &&
                  offsetof(KVXN13_QUEUE, rear) == 12 && offsetof(KVXN13_QUEUE, end) == 16 &&
                  offsetof(KVXN13_QUEUE, flags) == 24,
              "queue offsets");
static_assert(sizeof(KVXN13_BLOCK) == 1408, "block layout");
static_assert(offsetof(KVXN13_BLOCK, status) == 8 && offsetof(KVXN13_BLOCK, operation) == 12 &&
                  offsetof(KVXN13_BLOCK, header) == 16 && offsetof(KVXN13_BLOCK, colours) == 56 &&
                  offsetof(KVXN13_BLOCK, orientation) == 1148 &&
                  offsetof(KVXN13_BLOCK, commentSize) == 1152 &&
                  offsetof(KVXN13_BLOCK, commentLength) == 1156 &&
                  offsetof(KVXN13_BLOCK, comment) == 1160 && offsetof(KVXN13_BLOCK, input) == 1176 &&
                  offsetof(KVXN13_BLOCK, output) == 1204 && offsetof(KVXN13_BLOCK, password) == 1232 &&
                  offsetof(KVXN13_BLOCK, seek) == 1276 && offsetof(KVXN13_BLOCK, p) == 1280,
              "block offsets");
#define KVXN13_AT(member) (offsetof(KVXN13_BLOCK, p) + offsetof(KVXN13_PARAMS, member))
static_assert(KVXN13_AT(encode.flags) == 1296 && KVXN13_AT(decode.flags) == 1296 &&
                  KVXN13_AT(query.flags) == 1296 && KVXN13_AT(transcode.flags) == 1296 &&
                  KVXN13_AT(repack.flags) == 1296 && KVXN13_AT(colourmap.flags) == 1296,
              "flags at +1296 in every operation");
static_assert(KVXN13_AT(encode.scans) == 1288 && KVXN13_AT(encode.colours) == 1300 &&
                  KVXN13_AT(encode.luminance) == 1308 && KVXN13_AT(encode.chrominance) == 1312 &&
                  KVXN13_AT(encode.subsample) == 1316 && KVXN13_AT(encode.kind) == 1320 &&
                  KVXN13_AT(encode.scanCount) == 1352 && sizeof(KVXN13_ENCODE) == 128,
              "encode offsets");
static_assert(KVXN13_AT(decode.extra) == 1280 && KVXN13_AT(decode.outBits) == 1300 &&
                  KVXN13_AT(decode.scale) == 1304 && KVXN13_AT(decode.scan) == 1308 &&
                  KVXN13_AT(decode.scans) == 1312 && KVXN13_AT(decode.givenColours) == 1320 &&
                  KVXN13_AT(decode.chooseColours) == 1324 && KVXN13_AT(decode.reservedColours) == 1328 &&
                  KVXN13_AT(decode.rowBytes) == 1336 && KVXN13_AT(decode.luminance) == 1340 &&
                  KVXN13_AT(decode.chrominance) == 1344 && KVXN13_AT(decode.subsample) == 1348 &&
                  KVXN13_AT(decode.extraGiven) == 1356 && KVXN13_AT(decode.extraNeeded) == 1360 &&
                  KVXN13_AT(decode.kvx4Mode) == 1372 && sizeof(KVXN13_DECODE) == 128,
              "decode offsets");
static_assert(KVXN13_AT(query.queryFlags) == 1308 && KVXN13_AT(query.replyFlags) == 1312 &&
                  KVXN13_AT(query.version) == 1336 && KVXN13_AT(query.versionMinor) == 1340 &&
                  KVXN13_AT(query.versionRevision) == 1341 && KVXN13_AT(query.luminance) == 1344 &&
                  KVXN13_AT(query.chrominance) == 1348 && KVXN13_AT(query.subsample) == 1352 &&
                  sizeof(KVXN13_QUERYPARAMS) == 128,
              "query offsets");
static_assert(KVXN13_AT(transcode.luminance) == 1308 && KVXN13_AT(transcode.chrominance) == 1312 &&
                  KVXN13_AT(transcode.requantise) == 1316 && KVXN13_AT(transcode.commentMode) == 1328 &&
                  KVXN13_AT(transcode.kind) == 1332 && KVXN13_AT(transcode.newPassword) == 1336 &&
                  sizeof(KVXN13_TRANSCODE) == 128,
              "transcode offsets");
static_assert(KVXN13_AT(repack.scans) == 1280 && KVXN13_AT(repack.scanCount) == 1300 &&
                  sizeof(KVXN13_REPACK) == 128,
              "repack offsets");
static_assert(KVXN13_AT(colourmap.palette) == 1288 && KVXN13_AT(colourmap.paletteSource) == 1304 &&
                  KVXN13_AT(colourmap.result) == 1312 && KVXN13_AT(colourmap.targetBits) == 1360 &&
                  KVXN13_AT(colourmap.colours) == 1364 && sizeof(KVXN13_COLOURMAP) == 128,
              "colour map offsets");
#undef KVXN13_AT
#endif
#endif

#endif
