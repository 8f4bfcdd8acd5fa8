// BCGControlBar's dialog base: a CDialog with the library's look, which has no pixels here.
#pragma once

#include <afxwin.h>

class KELVO_PLATFORM_API CBCGPDialog : public CDialog {
public:
    CBCGPDialog() = default;
    explicit CBCGPDialog(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    void EnableVisualManagerStyle(BOOL enable = TRUE, BOOL nonClient = FALSE) {
        m_visualManagerStyle = enable;
        (void)nonClient;
    }
    BOOL IsVisualManagerStyle() const { return m_visualManagerStyle; }

private:
    BOOL m_visualManagerStyle = FALSE;
};
