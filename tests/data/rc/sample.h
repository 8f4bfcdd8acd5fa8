// Ids of the resource compiler's sample script.
#define IDD_SAMPLE          100
// An id built from another, 101 here; the parentheses keep the sum whole wherever the macro lands
// in an expression.
#define IDD_SECOND          (IDD_SAMPLE + 1)
#define IDC_NAME            1001
#define IDC_KIND            1002
#define IDC_LEVELS          1003
#define IDC_POINTS          1004
#define IDC_SCREENSHOTS     1005
#define IDC_MODE_A          1006
#define IDC_MODE_B          1007
#define IDC_APPLY           1008
#define IDC_FANCY           1009
#define IDM_CONTEXT         200
#define ID_CMD_OPEN         32771
#define ID_CMD_SAVE         32772
#define ID_CMD_LOCK         32773
#define ID_CMD_ZOOM_IN      32774
// Written in hex: 0x8007 is 32775, the next value after ID_CMD_ZOOM_IN.
#define ID_CMD_ZOOM_OUT     0x8007
#define IDR_TOOLBAR         300
#define IDB_SAMPLE          18011
#define IDR_LAYOUT          18007
#define IDS_QUOTES          1
#define IDS_ESCAPES         2
#define IDS_UMLAUTS         3
#define IDS_HEX             4
#define IDS_JOINED          5

#ifndef IDC_STATIC
// Defined only when no earlier header has it; -1 serves controls that are never addressed.
#define IDC_STATIC (-1)
#endif

#ifdef APSTUDIO_INVOKED
#ifndef APSTUDIO_READONLY_SYMBOLS
#define _APS_NEXT_RESOURCE_VALUE 19000
#endif
#endif
