/* Resource ids of the JPEG/KVX plug-in */
#ifndef QVJ_QVJRES_H
#define QVJ_QVJRES_H

/* strings */
#define IDS_QVJ_CAPTION       2    /* "Morvane JPEG File Format" */
#define IDS_QVJ_NOMEMORY      19
#define IDS_QVJ_ADVANCED_ON   24   /* "Advanced <<" */
#define IDS_QVJ_ADVANCED_OFF  25   /* "Advanced >>" */
#define IDS_QVJ_CONV_MEMORY   26
#define IDS_QVJ_CONV_ERROR    27
#define IDS_QVJ_CONV_RESPONSE 28
#define IDS_QVJ_OPEN          29
#define IDS_QVJ_FILEERROR     30
#define IDS_QVJ_CORRUPT       31
#define IDS_QVJ_TEMPFILE      32
#define IDS_QVJ_UNKNOWNTYPE   33
#define IDS_QVJ_COMPRESSION   34
#define IDS_QVJ_EMPTY         36
#define IDS_QVJ_APP           37   /* "Quorvale": the settings' app name */
#define IDS_QVJ_SECTION       38   /* "JPEG": the settings' section */
#define IDS_QVJ_RESAVE_CAP    39   /* a lossless re-save outgrew its room */
#define IDS_QVJ_SAVE_FAILED   40   /* an encode or transcode failed */
#define IDS_QVJ_NO_PASSWORD   41   /* protection asked for without a password */

/* dialogs */
#define IDD_QVJ_OPTIMIZE      102
#define IDD_QVJ_JPEG          130
#define IDD_QVJ_OPENPASSWORD  131
#define IDD_QVJ_PASSWORD      132
#define IDD_QVJ_COMMENT       133

/* controls of "Compression Options" */
#define IDC_QVJ_SLIDER        1001
#define IDC_QVJ_SUBSAMPLING   1005
#define IDC_QVJ_SUB111        1006
#define IDC_QVJ_SUB211        1007
#define IDC_QVJ_SUB411        1008
#define IDC_QVJ_ADVANCED      1016
#define IDC_QVJ_LUMINANCE     1018
#define IDC_QVJ_CHROMINANCE   1019
#define IDC_QVJ_LUMLABEL      1020
#define IDC_QVJ_CHROMLABEL    1021
#define IDC_QVJ_LUMSPIN       1030
#define IDC_QVJ_CHROMSPIN     1031
#define IDC_QVJ_POSITION      1044
#define IDC_QVJ_OPTIMIZE      1051

/* controls of "JPEG Options" */
#define IDC_QVJ_SCANS         1032
#define IDC_QVJ_SCAN3         1033
#define IDC_QVJ_SCAN4         1034
#define IDC_QVJ_SCAN5         1035
#define IDC_QVJ_BASELINE      1036
#define IDC_QVJ_PROGRESSIVE   1037
#define IDC_QVJ_ROT0          1053
#define IDC_QVJ_ROT90         1054
#define IDC_QVJ_ROT180        1055
#define IDC_QVJ_ROT270        1056
#define IDC_QVJ_FLIP          1057
#define IDC_QVJ_ORIENTATION   1058
#define IDC_QVJ_JPEGTYPE      1059

/* controls of "Password to Open" */
#define IDC_QVJ_OPENPASSWORD  1038
#define IDC_QVJ_ENABLEOPEN    1039

/* controls of "Password Protect" */
#define IDC_QVJ_PWGROUP       1040
#define IDC_QVJ_PASSWORD      1041
#define IDC_QVJ_ENABLEPW      1042
#define IDC_QVJ_VERIFY        1043
#define IDC_QVJ_VERIFYGROUP   1060

/* controls of "Comment" */
#define IDC_QVJ_NEWCOMMENT    1043
#define IDC_QVJ_NOCHANGE      1045
#define IDC_QVJ_REPLACE       1046
#define IDC_QVJ_INSERT        1047
#define IDC_QVJ_DELETEALL     1048
#define IDC_QVJ_CURRENT       1049
#define IDC_QVJ_COPYCURRENT   1050

/* scan scripts: __SCRIPT 143 to 148 (see shared/scanscr.h); the icon */
#define IDI_QVJ_ICON          "Morvane"

#endif
