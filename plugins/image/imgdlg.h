/* Resource ids of the image plug-in's shell: dialogs, their controls, drawings and strings
   (the operations' own messages are in imgres.h). Shared by image.rc and the code. */
#ifndef IMGDLG_H
#define IMGDLG_H

/* dialogs */
#define DLG_COLOR       8300
#define DLG_CROP        8301
#define DLG_TILE        8302
#define DLG_MASK        8303
#define DLG_ROTATE      8304
#define DLG_ALIGN       8305
#define DLG_FRAME       8306
#define DLG_SCALE       8307

/* drawings */
#define IDI_IMAGE       600   /* the plug-in's icon */
#define IDC_CRP_MOVE    400   /* the cursor that moves the whole crop rectangle */
#define IDB_FRM_PLACE   500   /* the pattern that marks the image's place in the frame preview */
#define RT_IMGMASK      "MASK"
#define IDM_SHAPE_FIRST 100   /* the shapes, 100 to 116, each named by the string of its id */
#define IDM_SHAPE_LAST  116
#define IDM_SHAPE_COUNT (IDM_SHAPE_LAST - IDM_SHAPE_FIRST + 1)

/* controls shared by several dialogs */
#define IDC_WIDTH       99
#define IDC_HEIGHT      100
#define IDC_TOP         117
#define IDC_BOTTOM      118
#define IDC_LEFT        119
#define IDC_RIGHT       120
#define IDC_RESET       123
#define IDC_QUALITY     113

/* colour grid */
#define IDC_COL_GRID    133

/* crop */
#define IDC_CRP_PREVIEW 106
#define IDC_CRP_FIT     124
#define IDC_CRP_REAL    125
#define IDC_CRP_HSCROLL 126
#define IDC_CRP_VSCROLL 127

/* tile */
#define IDC_TIL_MIRROR  132

/* mask */
#define IDC_MAS_LIST    130
#define IDC_MAS_SHAPE   131
#define IDC_MAS_COLOR   133
#define IDC_MAS_SWATCH  107
#define IDC_MAS_INVERT  141
#define IDC_MAS_ALPHA   153
#define IDC_MAS_COLORCH 154

/* rotate */
#define IDC_ROT_CUSTOM  108
#define IDC_ROT_90      109
#define IDC_ROT_180     110
#define IDC_ROT_270     111
#define IDC_ROT_AMOUNT  112
#define IDC_ROT_SWATCH  137
#define IDC_ROT_COLOR   139

/* frame and alignment */
#define IDC_FRM_STYLE   122
#define IDC_FRM_PREVIEW 107
#define IDC_FRM_COLORS  151
#define IDC_FRM_COLOR   150
#define IDC_FRM_SWATCH  133
#define IDC_FRM_GROUP   152
#define IDC_FRM_CAPTION 134
#define IDC_FRM_FONT    135
#define IDC_FRM_ALIGN   136
#define IDC_FRM_INVERT  141
#define IDC_FRM_ALPHA   153
#define IDC_FRM_COLORCH 154
#define IDC_ALN_TOP     142
#define IDC_ALN_VCENTER 143
#define IDC_ALN_BOTTOM  144
#define IDC_ALN_LEFT    145
#define IDC_ALN_HCENTER 146
#define IDC_ALN_RIGHT   147

/* scale */
#define IDC_SCL_WLABEL  106
#define IDC_SCL_HLABEL  107
#define IDC_SCL_ASPECT  101
#define IDC_SCL_WIDE    102
#define IDC_SCL_NARROW  103
#define IDC_SCL_UNITS   104
#define IDC_SCL_RESX    128
#define IDC_SCL_RESY    129

/* strings */
#define IDS_IMG_NOINIT      768   /* "Image DLL: Cannot initialize, cannot load" */
#define IDS_CRP_HOWTODRAG   771
#define IDS_FRM_LONGTEXT    1282
#define IDS_FRM_NARROW      1283
#define IDS_FRM_LOW         1284
#define IDS_FRM_FACE        1351  /* "Arial" */
#define IDS_FRM_CHARSET     1352  /* "ANSI" */
#define IDS_IMG_NOMENU      1536
#define IDS_IMG_NOID        1537
#define IDS_ROT_RANGE       2304
#define IDS_ROT_RANGETITLE  2305
#define IDS_HELP_FIRST      4096  /* the rows' help texts, 4096 to 4104 */
#define IDS_MENU_FIRST      4112  /* the rows' menu texts, 4112 to 4120 */
#define IDS_FRM_CAPTIONGRP  4144
#define IDS_FRM_FILLED      4145
#define IDS_FRM_OUTLINE     4146
#define IDS_FRM_FILLCOLOR   4149
#define IDS_FRM_LINECOLOR   4150
#define IDS_FRM_TEXTCOLOR   4151
#define IDS_SCL_PIXELS      4160
#define IDS_SCL_IN          4161
#define IDS_SCL_PERCENT     4162
#define IDS_SCL_CENT        4163
#define IDS_SCL_INCHES      4164
#define IDS_SCL_CENTIMETERS 4165
#define IDS_SCL_CUSTOM      4166
#define IDS_SCL_SCREEN      4167
#define IDS_SCL_PRINTER     4168
#define IDS_SCL_PERCENTAGE  4169
#define IDS_QUALITY_LOW     8192
#define IDS_QUALITY_HIGH    8193

#endif
