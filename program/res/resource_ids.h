// Resource identifiers shared by the resource script and the code. Values
// repeat across resource types; every lookup goes by type and number.
#pragma once

#define IDS_TITLE_TEXT      103
#define IDD_VERSION_BOX     103
#define IDM_SHOW_VERSION    104
#define IDM_QUIT            105
#define IDI_MAIN_LARGE      107
#define IDI_MAIN_SMALL      108
#define IDS_CLASS_TEXT      109
#define IDR_MAIN_MENU       109

#ifndef IDC_STATIC
#define IDC_STATIC          (-1)
#endif
