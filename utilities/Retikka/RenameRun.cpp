// The rename run over the part's main operation list.
#include "RenameRun.h"

void RenameOperationNci(int mode, CString text, UINT start, int step, UINT digits, int appendNumber, int setOpNumber,
                        int toolPrefixT, int restartPerGroup) {
    (void)mode, (void)text, (void)start, (void)step, (void)digits, (void)appendNumber, (void)setOpNumber,
        (void)toolPrefixT, (void)restartPerGroup;
}
