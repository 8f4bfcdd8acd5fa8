// The electrode report dialog: electrode levels, reference points, report and settings.
#pragma once

#include <afxwin.h>

#include <map>
#include <vector>

#include <pugixml.hpp>

#include "addin_shell.h"
#include "cam_ui.h"

class ModelessDialog : public MCDialog {
public:
    ModelessDialog();
    ~ModelessDialog() override;

    // Rebuilds m_refPointsByLevel from the part; answers the number of electrode levels.
    int CollectRefPoints();
    // Rebuilds the level list, keeping the selected position.
    void RefreshLevelList();
    void RefreshRefPointList();
    void FillPlaneCombos();
    // The level of every entry of the level list, checked or not, in list order.
    std::vector<int> GetListedLevels();

    void WriteSettingsXml(pugi::xml_document& doc);
    void ApplySettingsXml(pugi::xml_document& doc);
    CString GetSettingsBackupPath();
    void StoreSettingsInPart(pugi::xml_document& doc);
    void LoadInitialSettings();

    void TakeElectrodeScreenshots();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnDestroy();
    afx_msg void OnLevelSelChange();
    afx_msg void OnShowAllLevels();
    afx_msg void OnHideAllLevels();
    afx_msg void WriteElectrodeReport();
    afx_msg void ShowRefPoint();
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg void OnPlaneSelChange();
    afx_msg void OnPrecisionChange();
    afx_msg void OnBrowseJs();
    afx_msg void OnBrowseCss();
    afx_msg void OnScreenshotsToggle();
    afx_msg void OnLoadSettings();
    afx_msg void OnSaveSettingsAs();
    DECLARE_MESSAGE_MAP()

private:
    void WriteBackupSettings(pugi::xml_document& doc);
    void SetAllLevels(bool visible);
    // "%.<precision>f"
    CString PrecisionFormat() const;
    // The settings file dialog of the load and save buttons; false when the user cancels.
    bool ChooseSettingsFile(BOOL open, CString& chosen);

    CCheckListBox m_levelList;
    CListBox m_pointList;
    CEdit m_posX;
    CEdit m_posY;
    CEdit m_posZ;
    CEdit m_posC;
    // Level number -> ids of its reference points in database order.
    std::map<int, std::vector<int>> m_refPointsByLevel;
    CBrush m_pointBrush;
    CEdit m_cssPath;
    CComboBox m_planeCombo;
    int m_precision;
    CEdit m_jsPath;
    CComboBox m_shotViewCombo;
    CButton m_screenshotsBox;
    std::map<int, CString> m_levelShotUrls;
    CString m_partShotUrl;
    CButton m_partFileBox;
    CEdit m_settingsPath;
};

// Whether reference point a lies higher than b (Z of the stored arc centres); false when either
// entity is gone.
bool CompareRefPointsByZ(int a, int b);
// The text followed by "f": "%.4" becomes the number format "%.4f".
CString MakePrecisionFormat(const CString& text);
// A reference point's angle C in degrees from its start angle in radians: the remainder of a
// division by 360 keeps the angle's sign.
double RefPointAngle(double startAngle);
// The file URL of a path; empty when the URL does not fit in MAX_PATH characters.
CString PathToFileUrl(const CString& path);
// The file name of a path without its extension (the report's extension rule).
CString FileTitleOf(const CString& path);
// Shows or hides each level of the list, in order; refreshes nothing.
void SetLevelsVisible(std::vector<int> levels, bool visible);
// <common documents>\Kelvo\reports/png; empty when Windows cannot give the documents folder.
CString GetReportImageFolder();
