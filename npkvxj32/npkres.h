/* Resource ids of the browser plug-in */
#ifndef NPKRES_H
#define NPKRES_H

/* dialogs and pictures */
#define IDD_PRINT_SETUP  110
#define IDD_OPT_COLOR    111
#define IDD_OPT_COMMENT  112
#define IDD_OPT_ENCRYPT  113
#define IDD_OPT_OPTIMIZE 114
#define IDD_OPT_PROGRESS 115
#define IDD_OPT_ROTATE   116
#define IDD_OPT_SCRSAVER 117
#define IDB_ABOUT        129
#define IDD_ABOUT        130
#define IDD_INFO         136
#define IDD_SAVE_CHILD   137
#define IDD_PASSWORD     142
#define IDI_PRODUCT      145

/* Print Image Setup */
#define IDC_PRINT_ASPECT     1002
#define IDC_PRINT_SWATCH_IN  1008
#define IDC_PRINT_SWATCH_OUT 1009
#define IDC_PRINT_LANDSCAPE  1016
#define IDC_PRINT_PORTRAIT   1017
#define IDC_PRINT_LAYOUT     1018
#define IDC_PRINT_PRINT      1024
#define IDC_PRINT_SELECT     1025
#define IDC_PRINT_PANE       1026
#define IDC_PRINT_PRINTER    1027

/* the Save As child template */
#define IDC_SAVE_PASSWORD    1002
#define IDC_SAVE_OPTIMIZE    1003
#define IDC_SAVE_ROTATION    1004
#define IDC_SAVE_SCRSAVER    1005
#define IDC_SAVE_OPTIONS     1012   /* where the option sheet goes */
#define IDC_SAVE_FILECTRLS   1119   /* where the system puts its own controls */
#define IDC_SAVE_FILETYPE    1136   /* the system dialog's file-type box */

/* option pages (each template has its own) */
#define IDC_OPT_SLIDER       1001
#define IDC_OPT_ADVANCED     1016
#define IDC_OPT_LUMINANCE    1011
#define IDC_OPT_CHROMINANCE  1012
#define IDC_OPT_LUM_SPIN     1030
#define IDC_OPT_CHROM_SPIN   1031
#define IDC_OPT_LUM_LABEL    1020
#define IDC_OPT_CHROM_LABEL  1021
#define IDC_OPT_GROUP        1037
#define IDC_OPT_BETTER       1038
#define IDC_OPT_LOWER        1039
#define IDC_OPT_LEAST        1035
#define IDC_OPT_MOST         1036
#define IDC_ENC_PASSWORD     1011
#define IDC_ENC_VERIFY       1012
#define IDC_ENC_PASSWORD_LBL 1038
#define IDC_ENC_VERIFY_LBL   1039
#define IDC_ROT_GROUP        1041
#define IDC_ROT_NONE         1017
#define IDC_ROT_90           1018
#define IDC_ROT_180          1019
#define IDC_ROT_270          1020
#define IDC_ROT_THEN         1032
#define IDC_ROT_MIRROR       1002
#define IDC_COL_GROUP        1029
#define IDC_COL_16           1034
#define IDC_COL_256          1035
#define IDC_COL_16M          1012
#define IDC_COM_CURRENT_LBL  1030
#define IDC_COM_CURRENT      1040
#define IDC_COM_COPY         1041
#define IDC_COM_NEW          1043
#define IDC_COM_INSERT       1055
#define IDC_COM_OVERWRITE    1056
#define IDC_PRG_GROUP        1031
#define IDC_PRG_3            1037
#define IDC_PRG_4            1038
#define IDC_PRG_5            1039
#define IDC_SCR_LABEL        1033
#define IDC_SCR_SCHEME       1036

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
#define IDS_PASSWORD_MISMATCH 1018  /* the two passwords differ */
#define IDS_STAMP_OPTIMIZED  1019   /* "Optimized by Morvane Imaging Corp." */
#define IDS_STAMP_ENHANCED   1020   /* "Enhanced by Morvane Imaging Corp." */
#define IDS_SHORT_WRITE      1021   /* "Unable to write file:\n%s" */
#define IDS_ROTATE_FAILED    1022   /* the BMP could not be turned: nothing written */
#define IDS_CANNOT_SAVE_TYPE 1023   /* no way to make the chosen type from this image */
#define IDS_PASSWORD_NEEDED  1024   /* protection is ticked and no password was given */
#define IDS_PRINT_ERROR      1025   /* "A printing error occurred. ..." */
#define IDS_NO_PASSWORD      1026   /* a save asked to protect without a password: nothing written */
#define IDS_PRINTER_ON       1501   /* " on " */
#define IDS_ADVANCED_SHOWN   1502   /* "Advanced<<" */
#define IDS_ADVANCED_HIDDEN  1503   /* "Advanced>>" */
#define IDS_SAVE_OPTIONS     1504   /* "Save Options" */

/* the type list of Save As: descriptions and patterns */
#define IDS_FILTER_BMP       1002
#define IDS_PATTERN_BMP      1005
#define IDS_FILTER_JPEG      1006
#define IDS_FILTER_PJPG      1007
#define IDS_PATTERN_JPG      1008
#define IDS_FILTER_KVX       1009
#define IDS_PATTERN_KVX      1010

/* the settings' place and the screen-saver list's name */
#define IDS_SETTINGS_APP     2001   /* "Apps\Plugins" */
#define IDS_SETTINGS_SECTION 2002   /* "NPKVXJ" */
#define IDS_SAVER_NAME       2003   /* "KVXSAVER" */

/* the first three built-in progressive scan scripts (type "__SCRIPT") */
#define IDR_SCRIPT_3SCAN 143
#define IDR_SCRIPT_4SCAN 144
#define IDR_SCRIPT_5SCAN 145

#endif
