// The HTML electrode report: one page of the checked electrodes, written beside the part file.
#include "ModelessDialog.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include <atlconv.h>
#include <shlwapi.h>

#include "cam_app.h"
#include "cam_colors.h"
#include "cam_db.h"
#include "cam_levels.h"
#include "cam_planes.h"
#include "res/resource.h"

namespace {

bool IsSeparator(WCHAR c) { return c == _T('\\') || c == _T('/'); }

// Where the file name starts: after the last backslash or slash.
int FileNameStart(const CString& path) { return std::max(path.ReverseFind(_T('\\')), path.ReverseFind(_T('/'))) + 1; }

// The dot of the file name's extension, or -1 when the name has none (no dot, or only a leading one).
int ExtensionDot(const CString& path) {
    int dot = path.ReverseFind(_T('.'));
    return dot > FileNameStart(path) ? dot : -1;
}

CString ReportPathOf(const CString& partPath) {
    int dot = ExtensionDot(partPath);
    return (dot < 0 ? partPath : partPath.Left(dot)) + _T(".html");
}

// The folder without trailing separators; a root keeps its own ("C:\", "/").
CString FolderOf(const CString& path) {
    int end = FileNameStart(path) - 1;
    if (end < 0) return CString();
    while (end > 0 && IsSeparator(path[end - 1])) --end;
    if (end == 0) return path.Left(1);
    if (end == 2 && path[1] == _T(':')) return path.Left(2) + _T("\\");
    return path.Left(end);
}

}  // namespace

CString FileTitleOf(const CString& path) {
    int start = FileNameStart(path);
    int dot = ExtensionDot(path);
    return dot < 0 ? path.Mid(start) : path.Mid(start, dot - start);
}

namespace {

// The report file: UTF-8 lines ended by CR LF, each flushed as it is written. A file that cannot be
// opened takes nothing, and errors while writing are passed over.
class ReportFile {
public:
    explicit ReportFile(const CString& path) {
        m_open = m_file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone) != FALSE;
    }

    void Line(const CString& text) {
        if (!m_open) return;
        std::string bytes = pugi::as_utf8(CT2W(text));
        bytes += "\r\n";
        try {
            m_file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            m_file.Flush();
        } catch (CFileException* e) {
            e->Delete();
        }
    }

    void Close() {
        if (!m_open) return;
        m_open = false;
        m_file.Abort();
    }

private:
    CFile m_file;
    bool m_open = false;
};

// Text from the part or the machine as an element's content: its own markup stays text.
CString HtmlText(const CString& text) {
    CString escaped = text;
    escaped.Replace(_T("&"), _T("&amp;"));
    escaped.Replace(_T("<"), _T("&lt;"));
    escaped.Replace(_T(">"), _T("&gt;"));
    return escaped;
}

// A value inside an attribute in single quotes: a quote in it does not end the attribute.
CString HtmlAttribute(const CString& text) {
    CString escaped = HtmlText(text);
    escaped.Replace(_T("'"), _T("&#39;"));
    return escaped;
}

CString Number(LPCTSTR format, double value) {
    CString text;
    text.Format(format, value);
    return text;
}

CString Integer(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

}  // namespace

CString PathToFileUrl(const CString& path) {
    WCHAR url[MAX_PATH];
    url[0] = 0;
    DWORD size = MAX_PATH;
    // A URL that does not fit leaves nothing usable in the buffer.
    if (FAILED(UrlCreateFromPathW(path, url, &size, 0))) return CString();
    return CString(url);
}

void ModelessDialog::WriteElectrodeReport() {
    int count = m_levelList.GetCount();
    int first = 0;
    while (first < count && m_levelList.GetCheck(first) != 1) ++first;
    if (first >= count) return;
    // The precision as the field shows it; a refused value has had the framework's message and the
    // focus, and nothing is written.
    if (!UpdateData(TRUE)) return;

    TakeElectrodeScreenshots();

    CString reportPath = ReportPathOf(GetMastercamApp()->GetPartFilePath());
    ReportFile report(reportPath);

    report.Line(_T("<!DOCTYPE html>"));
    report.Line(_T("<html>"));
    report.Line(_T("<head>"));
    report.Line(_T("<meta charset='utf-8' />"));
    report.Line(_T("<meta name='viewport' content='width = device-width, initial-scale = 1.0' />"));
    CString css;
    m_cssPath.GetWindowText(css);
    if (!css.IsEmpty()) {
        CString url = PathToFileUrl(css);
        if (!url.IsEmpty()) report.Line(_T("<link rel='stylesheet' href='") + HtmlAttribute(url) + _T("' />"));
    }
    CString js;
    m_jsPath.GetWindowText(js);
    if (!js.IsEmpty()) {
        CString url = PathToFileUrl(js);
        if (!url.IsEmpty()) report.Line(_T("<script src='") + HtmlAttribute(url) + _T("' defer></script>"));
    }
    report.Line(_T("<title>Kelvo Sparvel</title>"));
    report.Line(_T("</head>"));
    report.Line(_T("<body>"));
    report.Line(_T("<div class='report'>"));
    report.Line(_T("<div class='report_header'>"));
    if (!m_partShotUrl.IsEmpty())
        report.Line(_T("<div class='part_screenshot'><img src='") + HtmlAttribute(m_partShotUrl) +
                    _T("' alt='part screenshot'></div>"));

    std::time_t now = std::time(nullptr);
    std::tm local = *std::localtime(&now);
    CString date;
    date.Format(_T("%04d-%02d-%02d"), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    report.Line(_T("<div class='date'>") + date + _T("</div>"));

    WCHAR user[512];
    DWORD userSize = 512;
    if (GetUserNameW(user, &userSize)) report.Line(_T("<div class='user'>") + HtmlText(user) + _T("</div>"));

    report.Line(_T("<div class='part_file_path'>") + HtmlText(FolderOf(reportPath)) + _T("</div>"));
    report.Line(_T("<div class='part_file_name'>") + HtmlText(FileTitleOf(reportPath)) + _T("</div>"));
    report.Line(_T("</div>"));
    report.Line(_T("<div class='notes'>"));
    for (int id = IDC_NOTE_FIRST; id <= IDC_NOTE_LAST; ++id) {
        CString note;
        GetDlgItemText(id, note);
        // A note stays as typed: it may carry markup on purpose.
        report.Line(_T("<div class='note'>") + note + _T("</div>"));
    }
    report.Line(_T("</div>"));
    report.Line(_T("<div class='electrodes'>"));

    CString format = PrecisionFormat();
    MastercamPlanes& planes = Cnc::Globals::Planes::GetPlanes();

    for (int k = 0; k < m_levelList.GetCount(); ++k) {
        if (m_levelList.GetCheck(k) != 1) continue;
        int level = static_cast<int>(m_levelList.GetItemData(k));
        report.Line(_T("<div class='electrode'>"));
        report.Line(_T("<div class='level'>"));
        report.Line(_T("<div class='level_name'>") + HtmlText(GetLevelName(level)) + _T("</div>"));
        report.Line(_T("<div class='level_set_name'>!GroupName!</div>"));
        report.Line(_T("<div class='level_number'>") + Integer(level) + _T("</div>"));
        report.Line(_T("</div>"));
        auto shot = m_levelShotUrls.find(level);
        if (shot != m_levelShotUrls.end() && !shot->second.IsEmpty())
            report.Line(_T("<div class='electrode_screenshot'><img src='") + HtmlAttribute(shot->second) + _T("' alt='") + Integer(level) +
                        _T("'></div>"));

        std::vector<int> ids;
        auto recorded = m_refPointsByLevel.find(level);
        if (recorded != m_refPointsByLevel.end()) ids = recorded->second;
        if (ids.size() >= 2) std::stable_sort(ids.begin(), ids.end(), CompareRefPointsByZ);

        report.Line(_T("<div class='ref_points'>"));
        for (int id : ids) {
            ent entity;
            std::memset(&entity, 0, sizeof entity);
            bool found = false;
            GetEntityByID(id, &entity, &found);
            // A point deleted since the list was refreshed is left out.
            if (!found) continue;
            // Without a chosen plane the host gives the world coordinates.
            Plane* plane = planes.GetPlanePtrByID(static_cast<int>(m_planeCombo.GetItemData(m_planeCombo.GetCurSel())));
            p_3d world{0.0, 0.0, 0.0};
            view_to_world(entity.u.ar.c, ViewNo(entity.u.ar.view), world);
            P3D p = planes.WorldToPlane(plane, P3D(world));
            COLORREF rgb = Cnc::GetColorTableManager().GetColor(entity.color);
            CString hex;
            hex.Format(_T("#%02x%02x%02x"), static_cast<int>(GetRValue(rgb)), static_cast<int>(GetGValue(rgb)),
                       static_cast<int>(GetBValue(rgb)));

            report.Line(_T("<div class='ref_point'>"));
            report.Line(_T("<div class='pos_x'>") + Number(format, p[0]) + _T("</div>"));
            report.Line(_T("<div class='pos_y'>") + Number(format, p[1]) + _T("</div>"));
            report.Line(_T("<div class='pos_z'>") + Number(format, p[2]) + _T("</div>"));
            report.Line(_T("<div class='pos_c'>") + Number(format, RefPointAngle(entity.u.ar.sa)) + _T("</div>"));
            report.Line(_T("<div class='color_index'>") + Integer(entity.color) + _T("</div>"));
            report.Line(_T("<div class='color_hex'>") + hex + _T("</div>"));
            report.Line(_T("</div>"));
        }
        report.Line(_T("</div>"));
        report.Line(_T("</div>"));
    }

    report.Line(_T("</div>"));
    report.Line(_T("</div>"));
    report.Line(_T("</body>"));
    report.Line(_T("</html>"));
    report.Close();

    // Also when the file could not be written: an older report of that name is what opens then.
    OurShellExecute(false, reportPath, _T(""), _T(""));
}
