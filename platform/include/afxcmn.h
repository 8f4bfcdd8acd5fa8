// MFC common controls: everything lives in afxwin.h in this stand-in.
#pragma once
#include <afxwin.h>
