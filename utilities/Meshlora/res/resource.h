// Resource ids of the level exporter (meshloraRes).
#pragma once

#define IDS_TOLERANCE_PROMPT 10
#define IDS_FILES_WRITTEN 11
#define IDS_UNNAMED_LEVEL 12
