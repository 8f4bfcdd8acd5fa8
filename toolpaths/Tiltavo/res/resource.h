// Resource and control ids of the tilt operation (TiltavoRes).
#pragma once

#define IDD_TILT_PARAMETERS 101
#define IDB_GUIDE_CHAIN 105

#define IDS_TOWARDS_GUIDE 110
#define IDS_AWAY_FROM_GUIDE 111

#define IDC_GUIDE_CHAIN 1009
#define IDC_DIRECTION 1010
