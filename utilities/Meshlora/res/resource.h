// Resource ids of the level exporter (meshloraRes).
#pragma once

#define IDS_TOLERANCE_PROMPT 10
#define IDS_FILES_WRITTEN 11
#define IDS_UNNAMED_LEVEL 12
#define IDS_NOT_WRITTEN 13
#define IDS_NOT_WRITTEN_LINE 14
#define IDS_REASON_DISK_FULL 15
#define IDS_REASON_TOO_LARGE 16
#define IDS_REASON_WRITE_ERROR 17
#define IDS_TAKEN_NAME 18
#define IDS_TAKEN_NAME_AGAIN 19
