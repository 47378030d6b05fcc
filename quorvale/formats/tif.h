/* TIFF files through the TIFF library: the choice of directory and tags, scanlines to an
   image and back, the compression for each depth from the settings, and the program's own
   message for every failure of the library. */
#ifndef TIF_H
#define TIF_H

/* Compression choice */
#define IDS_TIF_UNKNOWNCOMPR      1536
#define IDS_TIF_NOLZW             1537
/* Directory read and write */
#define IDS_TIF_DIRACCESS         2048
#define IDS_TIF_DIRCOUNT          2049
#define IDS_TIF_DIRMEMORY         2050
#define IDS_TIF_DIRREAD           2051
#define IDS_TIF_BADTAGTYPE        2052
#define IDS_TIF_STRIPMEMORY       2053
#define IDS_TIF_MISSINGFIELD      2054
#define IDS_TIF_PROCESSING        2055
#define IDS_TIF_BADDATA           2056
#define IDS_TIF_BADCOUNT          2057
#define IDS_TIF_SAMPLEVALUES      2058
#define IDS_TIF_FIELDCOUNT        2059
#define IDS_TIF_NOMEMORY          2060
#define IDS_TIF_INTERNAL          2062
#define IDS_TIF_INTERNALWRITE     2063
#define IDS_TIF_SAMPLESPERPIXEL   2064
#define IDS_TIF_BADTAGVALUE       2065
#define IDS_TIF_UNKNOWNFIELD      2066
#define IDS_TIF_DISKBEFOREDIR     2067
#define IDS_TIF_WRITEMEMORY       2068
#define IDS_TIF_WRITEDIR          2069
#define IDS_TIF_WRITEDATA         2072
#define IDS_TIF_WRITEHEADER       2073
#define IDS_TIF_READ1             2074
#define IDS_TIF_WRITEDIR2         2076
#define IDS_TIF_READ2             2077
/* Uncompressed strips */
#define IDS_TIF_INCOMPLETE        2560
/* CCITT fax codecs */
#define IDS_TIF_FAXINCOMPLETE     3584
#define IDS_TIF_FAXBITS           3585
#define IDS_TIF_FAXMEMORY         3586
#define IDS_TIF_FAXERROR          3589
/* LZW decoding */
#define IDS_TIF_LZWOPTION         5632
#define IDS_TIF_LZWPREDICTOR      5633
#define IDS_TIF_LZWMEMORY         5634
#define IDS_TIF_LZWERROR          5635
#define IDS_TIF_LZWMEMORY2        5636
/* Open */
#define IDS_TIF_CANTOPEN          6145
#define IDS_TIF_OPENMEMORY        6146
#define IDS_TIF_CANTREADHEADER    6147
#define IDS_TIF_CANTWRITEHEADER   6148
#define IDS_TIF_BADMAGIC          6149
#define IDS_TIF_BADVERSION        6150
#define IDS_TIF_UNKNOWNINTERNAL   6151
#define IDS_TIF_OVERFLOW          6152
/* PackBits */
#define IDS_TIF_PACKBITSINCOMPLETE 6656
/* Reading */
#define IDS_TIF_BADSIZE           7681
#define IDS_TIF_BADSAMPLE         7682
#define IDS_TIF_READERROR         7683
#define IDS_TIF_STRIPERROR        7684
#define IDS_TIF_FILEINFO          7685
#define IDS_TIF_READINTERNAL      7686
#define IDS_TIF_STRIPERROR2       7688
#define IDS_TIF_STRIPINTERNAL     7690
#define IDS_TIF_READDATA          7691
#define IDS_TIF_READERROR2        7692
#define IDS_TIF_READMEMORY        7693
#define IDS_TIF_READERROR3        7694
/* Writing */
#define IDS_TIF_WRITEUNKNOWN      9728
#define IDS_TIF_WRITENOMEMORY     9729
#define IDS_TIF_WRITEDISK         9730
#define IDS_TIF_WRITESPACE        9731
/* The codec's own */
#define IDS_TIF_BADPHOTOMETRIC    8243
#define IDS_TIF_BADCMYK           8249

#ifndef RC_INVOKED
#include <windows.h>
#include "zrklib.h"
#include "fmtio.h"

struct tiff;

/* Reader and writer of the registry */
BOOL TIF_Load(LPCSTR file, HDIB *out);
BOOL TIF_Save(LPCSTR file, HDIB hdib, WORD colour, WORD compressed, WORD bits);

/* The reader over a file's bytes in memory (the same checks and messages as TIF_Load) */
BOOL TIF_LoadFromCursor(FMTCURSOR *in, HDIB *out);

/* The first image of an open file as a new image, or NULL after a message */
HDIB TIF_ReadImage(struct tiff *tif);

/* The Compression value for a depth (1, 4, 8, 16, 24, 32) from the settings */
DWORD TIF_CompressionForDepth(int bits);

/* Shows a library failure as one of the program's messages; the area is not used */
void TIF_ErrorHandler(int area, WORD id);

/* What the library was doing when it failed */
#define TIF_PHASE_OPEN  0
#define TIF_PHASE_READ  1
#define TIF_PHASE_WRITE 2
/* The program's message for a library failure: `module` and `text` as the library gives
   them, `compression` the file's Compression value (0 unknown), `shortWrite` set when a
   write to the file came up short. */
WORD TIF_MessageFor(const char *module, const char *text, int phase, DWORD compression,
                    BOOL shortWrite);

#endif /* RC_INVOKED */
#endif
