// The rename run: new NCI file names (and optionally operation numbers) for the selected operations.
#pragma once

#include <afxwin.h>

// mode is the id of a mode radio of the options dialog (18036 fixed text, 18037 tool number,
// 18038 group name, 18039 operation text); any other mode gives an empty base text.
void RenameOperationNci(int mode, CString text, UINT start, int step, UINT digits, int appendNumber, int setOpNumber,
                        int toolPrefixT, int restartPerGroup);
