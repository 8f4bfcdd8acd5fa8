// Resource and control ids of the indexing-head plane finder (DentaroRes).
#pragma once

#define IDD_HEAD_SELECTION 29000
#define IDD_HEAD_EDITOR 29001

#define IDS_NAME_EMPTY 2
#define IDS_WITHIN_TOLERANCE 3
#define IDS_HEAD_NOT_SEARCHABLE 4
#define IDS_HEAD_REACHES_NO_DIRECTION 5
#define IDS_HEAD_NOT_FINITE 6

// Head selection
#define IDC_HEAD_COMBO 18008
#define IDC_EDIT_HEAD 18009
#define IDC_DELETE_HEAD 18023

// Head editor
#define IDC_A_STEP 18003
#define IDC_A_MIN 18005
#define IDC_A_MAX 18006
#define IDC_A_X 18007
#define IDC_A_Y 18008
#define IDC_A_Z 18009
#define IDC_HEAD_NAME 18010
#define IDC_A_NAME 18011
#define IDC_B_NAME 18012
#define IDC_B_STEP 18016
#define IDC_B_MIN 18017
#define IDC_B_MAX 18018
#define IDC_B_X 18019
#define IDC_B_Y 18020
#define IDC_B_Z 18021
