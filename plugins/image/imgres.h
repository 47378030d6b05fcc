/* String ids of the image plug-in that its operations show. */
#ifndef IMGRES_H
#define IMGRES_H

#define IDS_CRP_NOMEM        769   /* "Crop: Not enough memory to crop image" */
#define IDS_CRP_NOIMAGE      770
#define IDS_CRP_ZEROSIZE     772   /* "Cannot have an image dimension less than or equal to zero" */
#define IDS_FLIP_NOIMAGE     1024
#define IDS_FLIP_NOMEM       1025
#define IDS_MIRROR_NOIMAGE   1026
#define IDS_MIRROR_NOMEM     1027
#define IDS_FRM_NOMEM        1285
#define IDS_FRM_NOTEXT       1286  /* "Cannot add text to image, unknown error" */
#define IDS_FRM_NOIMAGE      1287
#define IDS_IMG_UNSUPPORTED16 1538 /* a 16-bit image with colour masks, which no operation takes */
#define IDS_INV_NOIMAGE      1792
#define IDS_INV_NOMEM        1793
#define IDS_MAS_NOMEM        2049  /* "Mask: not enough memory to create new image" */
#define IDS_MAS_NOMASK       2050  /* "Mask: not enough memory to create mask" */
#define IDS_ROT_NOMEM        2306
#define IDS_ROT_NOIMAGE      2307
#define IDS_ROT_TOOLARGE     2308  /* a turned image whose size cannot be made */
#define IDS_SCL_NOMEM_LOW    2560  /* "Not enough memory to complete operation" */
#define IDS_SCL_NOMEM        2561  /* "Not enough memory to scale image" */
#define IDS_SCL_NOIMAGE      2562
#define IDS_SCL_TOOLARGE     2563  /* a target whose image cannot be sized */
#define IDS_TIL_TOOLARGE     3072
#define IDS_TIL_NOMEM        3073
#define IDS_TIL_NOIMAGE      3074
#define IDS_TIL_BADACROSS    3075
#define IDS_TIL_BADDOWN      3076
#define IDS_INV_CAPTION      4128  /* "Inverting image" */
#define IDS_ROT_CAPTION      4129  /* "High quality rotation" */
#define IDS_SCL_CAPTION_H    4130
#define IDS_SCL_CAPTION_V    4131
#define IDS_SCL_CAPTION_HV   4132

#endif
