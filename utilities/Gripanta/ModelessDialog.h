// The tool holder builder's dialog: the axis and contour picks, the preview, flipping, and adding
// the holder to a tool library.
#pragma once

#include <afxwin.h>

#include <memory>
#include <vector>

#include "HolderMath.h"
#include "addin_shell.h"
#include "cam_tools.h"
#include "cam_ui.h"

// Template 29000 of the shared resource library and its controls; strings and icons by number.
enum : UINT {
    IDD_HOLDER = 29000,
    IDI_HOLDER_SELECT = 18042,
    IDI_HOLDER_FLIP = 18043,
    IDI_HOLDER_ADD = 18044,
    IDC_TOLERANCE = 18045,
    IDC_SELECT = 18046,
    IDC_ADD_TO_LIBRARY = 18047,
    IDC_HOLDER_NAME = 18048,
    IDC_FLIP = 18049,
    IDC_PREVIEW = 18050,
    IDC_SEGMENT_COUNT = 18051,
    IDS_PICK_AXIS = 205,
    IDS_CHAIN_CONTOUR = 206,
    IDS_NOT_PLANAR = 207,
    IDS_SEGMENTS = 208,
    IDS_HOLDER_ADDED = 209,
    IDS_HOLDER_NOT_ADDED = 210,
    IDS_NOT_LINES_AND_ARCS = 211,
};

class ModelessDialog : public MCDialog {
public:
    ModelessDialog();
    ~ModelessDialog() override;

    // The geometry: axis pick, chaining, counting, turning, reversing, preview and the holder.
    bool PickAxis();
    bool ChainProfile();
    int CountSegments();
    void RotateSegments(double angle);
    void ReverseSegments();
    void DrawPreview();
    std::shared_ptr<Cnc::Tool::TlObject> BuildHolder(const CString& name);

    const std::vector<ProfileSegment>& Profile() const { return m_profile; }
    double AxisRotation() const { return m_axisRotation; }
    double AxisOffsetX() const { return m_axisOffsetX; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnKillfocusTolerance();
    afx_msg void OnDestroy();
    afx_msg void OnSelect();
    afx_msg void OnPaint();
    afx_msg void OnFlip();
    afx_msg void OnAddToLibrary();
    DECLARE_MESSAGE_MAP()

private:
    // What Select chained, before its arcs became chords, and how the profile was made of it.
    struct Chained {
        std::vector<ProfileSegment> records;  // lines and arcs as chained, in the part's frame
        double rotation = 0.0;                 // the axis frame
        double offsetX = 0.0;
        double tolerance = 0.0;  // of the profile's chords
        int flips = 0;
    };
    // The profile of a chain: its arcs as chords at its tolerance, in the axis frame, flipped.
    static std::vector<ProfileSegment> MakeProfile(const Chained& chained);
    // The fields through the checked exchange. A tolerance other than the one the profile's chords
    // were made at chords the chain anew, and the count and the preview show it: what Add stores
    // is always the profile of the tolerance shown.
    bool TakeFields();
    // The segment count, the preview and the commands that work on a profile.
    void ShowProfile();

    MCReal m_tolerance;
    CEdit m_nameEdit;
    double m_axisRotation;
    double m_axisOffsetX;
    std::vector<ProfileSegment> m_profile;
    Chained m_chained;
    CToolTipCtrl m_toolTip;
    HICON m_buttonIcons[3];
    bool m_checkingField = false;  // the tolerance's kill-focus check is running
};

// Loads the string from the resource library into 128 characters (longer texts are cut) and shows it.
void ShowStringMessage(UINT id);

// Runs the dialog until it closes: 1 (OK), 2 (Cancel, also after Add) or 3 (the host's event call
// ended the wait).
int RunHolderDialog();
