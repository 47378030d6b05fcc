/* Resource ids of the browser plug-in */
#ifndef NPKRES_H
#define NPKRES_H

/* dialogs and pictures */
#define IDB_ABOUT        129
#define IDD_ABOUT        130
#define IDD_INFO         136
#define IDD_PASSWORD     142

/* About box */
#define IDC_CODEC_VERSION   1001
#define IDC_PLUGIN_VERSION  1002

/* Image Information */
#define IDC_INFO_TYPE        1005
#define IDC_INFO_DIMENSIONS  1006
#define IDC_INFO_ORIGINAL    1007
#define IDC_INFO_COMMENT     1008
#define IDC_INFO_COMPRESSED  1009
#define IDC_INFO_RATIO       1010
#define IDC_INFO_LUMINANCE   1011
#define IDC_INFO_CHROMINANCE 1012
#define IDC_INFO_SUBSAMPLING 1013
#define IDC_INFO_BITS        1014
#define IDC_INFO_SCANS       1015

/* Supply Password */
#define IDC_PASSWORD     1044

/* context-menu commands; each item's text is the string of the same id */
#define IDM_VIEW_IMAGE    101
#define IDM_SAVE_AS       102
#define IDM_COPY          103
#define IDM_COPY_LOCATION 104
#define IDM_IMAGE_INFO    105
#define IDM_ABOUT         106
#define IDM_WALLPAPER     108
#define IDM_HELP          110
#define IDM_PRINT         111

/* strings */
#define IDS_WALLPAPER_LONG   1013   /* "\Morvane Wallpaper.bmp" */
#define IDS_WALLPAPER_SHORT  1014   /* "\MorvaneW.bmp" */
#define IDS_CANNOT_CREATE    1015   /* "Unable to create file:\n%s" */
#define IDS_ERROR_NUMBER     1016   /* the numbered error notice's text */
#define IDS_PLUGIN_CAPTION   1017   /* "Velmiora Plugin" */

/* the first three built-in progressive scan scripts (type "__SCRIPT") */
#define IDR_SCRIPT_3SCAN 143
#define IDR_SCRIPT_4SCAN 144
#define IDR_SCRIPT_5SCAN 145

#endif
