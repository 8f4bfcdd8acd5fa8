// The report settings: the XML document, its backup file, settings files and the part's block.
#include "ModelessDialog.h"

#include <sstream>
#include <string>
#include <vector>

#include <atlconv.h>

#include "cam_app.h"
#include "cam_thirdparty.h"
#include "res/resource.h"

namespace {

// The part's data block that holds the settings.
const GUID kSettingsBlockId = {0x15D0DBB1, 0x22FB, 0x4362, {0xB2, 0xE9, 0x7D, 0x3E, 0xE2, 0xBB, 0xA6, 0x52}};

// Converts the dialog's text to wide characters and then to the UTF-8 bytes that pugixml stores in
// attributes.
std::string Utf8(const CString& text) { return pugi::as_utf8(CT2W(text)); }

// Reads the node's "value" attribute back as a wide CString; a node without that attribute gives
// empty text.
CString ValueOf(pugi::xml_node node) { return CString(pugi::as_wide(node.attribute("value").value())); }

CString Integer(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

// The document's bytes go through CFile, which opens the file as every other file of the module.
bool LoadXmlDocument(pugi::xml_document& doc, const CString& path) {
    if (path.IsEmpty()) return false;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    std::vector<char> bytes;
    try {
        // GetLength and Read throw CException on I/O errors; the catch below turns these into a
        // false answer.
        bytes.resize(static_cast<size_t>(file.GetLength()));
        // A short read counts as failure, so a partially read document is never parsed.
        if (!bytes.empty() && file.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size()) return false;
        file.Close();
    } catch (CException* error) {
        error->Delete();
        return false;
    }
    // An empty or malformed file fails to parse and answers false, so callers leave the dialog
    // unchanged.
    return static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto));
}

// Writes into an open file; after a write error it writes nothing more.
class FileWriter : public pugi::xml_writer {
public:
    explicit FileWriter(CFile& file) : m_file(file) {}
    // Once a write has thrown, m_failed stays set and later chunks are dropped, so pugixml's save
    // runs to completion without an exception escaping.
    void write(const void* data, size_t size) override {
        if (m_failed) return;
        try {
            m_file.Write(data, static_cast<UINT>(size));
        } catch (CException* error) {
            error->Delete();
            m_failed = true;
        }
    }

private:
    CFile& m_file;
    bool m_failed = false;
};

void SaveXmlDocument(const pugi::xml_document& doc, const CString& path) {
    if (path.IsEmpty()) return;
    CFile file;
    // modeCreate truncates an existing file, so the new document replaces it entirely.
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) return;
    FileWriter writer(file);
    doc.save(writer, "  ", pugi::format_default, pugi::encoding_auto);
    try {
        file.Close();
    } catch (CException* error) {
        error->Delete();
        // If Close throws, Abort releases the handle without throwing again.
        file.Abort();
    }
}

}  // namespace

// Writes one element per setting under a single root, with notes in control-id order;
// ApplySettingsXml reads them back by element name in document order.
void ModelessDialog::WriteSettingsXml(pugi::xml_document& doc) {
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = doc.append_child("KelvoSparvelDlg");
    auto add = [&root](const char* name, const CString& value) {
        root.append_child(name).append_attribute("value").set_value(Utf8(value).c_str());
    };

    CString text;
    m_settingsPath.GetWindowText(text);
    add("xml-template-file", text);
    m_cssPath.GetWindowText(text);
    add("css-file", text);
    m_jsPath.GetWindowText(text);
    add("js-file", text);
    add("precision", Integer(m_precision));
    // Writes one "note" per id from IDC_NOTE_FIRST through IDC_NOTE_LAST inclusive, in that order.
    for (int id = IDC_NOTE_FIRST; id <= IDC_NOTE_LAST; ++id) {
        GetDlgItemText(id, text);
        add("note", text);
    }
    // The raw BM_GETCHECK state (0 unchecked, 1 checked) is written as an integer;
    // ApplySettingsXml sends it back with BM_SETCHECK.
    add("screenshots", Integer(static_cast<int>(m_screenshotsBox.SendMessage(BM_GETCHECK, 0, 0))));
    m_shotViewCombo.GetWindowText(text);
    add("screenshot-view", text);
    add("save-settings-with-part-file", Integer(static_cast<int>(m_partFileBox.SendMessage(BM_GETCHECK, 0, 0))));
}

void ModelessDialog::ApplySettingsXml(pugi::xml_document& doc) {
    // Each setting wherever it stands in the document, the first of its name.
    if (pugi::xml_node n = doc.select_node("//xml-template-file").node()) m_settingsPath.SetWindowText(ValueOf(n));
    if (pugi::xml_node n = doc.select_node("//css-file").node()) m_cssPath.SetWindowText(ValueOf(n));
    if (pugi::xml_node n = doc.select_node("//js-file").node()) m_jsPath.SetWindowText(ValueOf(n));
    if (pugi::xml_node n = doc.select_node("//precision").node()) {
        m_precision = n.attribute("value").as_int();
        // A missing or non-numeric value reads as 0, and anything outside 2–5 falls back to 4; for
        // example, 7 becomes 4.
        if (m_precision < 2 || m_precision > 5) m_precision = 4;
    }
    int note = 0;
    for (const pugi::xpath_node& n : doc.select_nodes("//note")) {
        // Stops once every note control is filled; extra notes are ignored, and controls beyond
        // the notes present keep their text.
        if (note >= IDC_NOTE_LAST - IDC_NOTE_FIRST + 1) break;
        SetDlgItemText(IDC_NOTE_FIRST + note, ValueOf(n.node()));
        ++note;
    }
    if (pugi::xml_node n = doc.select_node("//screenshots").node())
        m_screenshotsBox.SendMessage(BM_SETCHECK, static_cast<WPARAM>(n.attribute("value").as_int()), 0);
    // Runs whether or not a "screenshots" element exists, so the view combo is enabled only when
    // the box is checked (state 1).
    m_shotViewCombo.EnableWindow(m_screenshotsBox.SendMessage(BM_GETCHECK, 0, 0) == 1);
    if (pugi::xml_node n = doc.select_node("//screenshot-view").node()) {
        // Searches the whole list for an exact, case-insensitive match; an unknown name leaves the
        // current selection.
        int index = m_shotViewCombo.FindStringExact(-1, ValueOf(n));
        if (index != CB_ERR) m_shotViewCombo.SetCurSel(index);
    }
    if (pugi::xml_node n = doc.select_node("//save-settings-with-part-file").node())
        m_partFileBox.SendMessage(BM_SETCHECK, static_cast<WPARAM>(n.attribute("value").as_int()), 0);
}

CString ModelessDialog::GetSettingsBackupPath() {
    // A folder too long to take the file's name names no backup file.
    return KelvoDocumentsPath(_T("templates/electrodes/backup.xml"));
}

void ModelessDialog::WriteBackupSettings(pugi::xml_document& doc) {
    CString path = GetSettingsBackupPath();
    if (path.IsEmpty()) return;
    // The backup is marked hidden, and CreateFile with CREATE_ALWAYS refuses to overwrite a hidden
    // file unless the new attributes also include hidden, so the old file is deleted first.
    if (file_exists(path, false)) DeleteFileW(path);
    SaveXmlDocument(doc, path);
    SetFileAttributesW(path, FILE_ATTRIBUTE_HIDDEN);
}

bool ModelessDialog::ChooseSettingsFile(BOOL open, CString& chosen) {
    CString current;
    m_settingsPath.GetWindowText(current);
    CFileDialog dialog(open, _T(".xml"), current, 0, _T("XML Files (*.xml)|*.xml||"), nullptr, 0, TRUE);
    if (dialog.DoModal() != IDOK) return false;
    chosen = dialog.GetPathName();
    // The path field shows the chosen file even if loading or saving it then fails.
    m_settingsPath.SetWindowText(chosen);
    return true;
}

void ModelessDialog::OnLoadSettings() {
    CString chosen;
    if (!ChooseSettingsFile(TRUE, chosen)) return;
    pugi::xml_document doc;
    if (!LoadXmlDocument(doc, chosen)) return;
    ApplySettingsXml(doc);
    // ApplySettingsXml set m_precision directly, so UpdateData(FALSE) pushes the members back into
    // their controls.
    UpdateData(FALSE);
}

void ModelessDialog::OnSaveSettingsAs() {
    // The precision as the field shows it; a refused value has had the framework's message and the
    // focus, and no file is asked for.
    if (!UpdateData(TRUE)) return;
    CString chosen;
    if (!ChooseSettingsFile(FALSE, chosen)) return;
    pugi::xml_document doc;
    WriteSettingsXml(doc);
    SaveXmlDocument(doc, chosen);
}

void ModelessDialog::StoreSettingsInPart(pugi::xml_document& doc) {
    std::vector<char> bytes;
    // Only a checked box serialises the document; otherwise bytes stays empty.
    if (m_partFileBox.SendMessage(BM_GETCHECK, 0, 0) == 1) {
        std::stringstream stream;
        pugi::xml_writer_stream writer(stream);
        doc.save(writer, "", pugi::format_default, pugi::encoding_auto);
        std::string text = stream.str();
        // If serialisation produces nothing, the function returns and the part's block keeps its
        // previous contents.
        if (text.empty()) return;
        bytes.assign(text.begin(), text.end());
    }
    // Box clear: the block is emptied, so the next opening takes the backup file.
    if (auto handler = Cnc::Db::Api::GetIThirdPartyDataHandler()) handler->WriteData(kSettingsBlockId, bytes);
}

void ModelessDialog::LoadInitialSettings() {
    bool hasBlock = false;
    // Without a data handler, hasBlock stays false and the backup file is used.
    if (auto handler = Cnc::Db::Api::GetIThirdPartyDataHandler()) hasBlock = handler->HasData(kSettingsBlockId);
    pugi::xml_document doc;
    if (hasBlock) {
        std::vector<char> bytes;
        bool read = false;
        if (auto handler = Cnc::Db::Api::GetIThirdPartyDataHandler()) read = handler->ReadData(kSettingsBlockId, bytes);
        // A failed read or an unparsable block falls through to the backup file below, so the
        // part's block takes priority only when it parses.
        if (read && doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto)) {
            ApplySettingsXml(doc);
            return;
        }
    }
    if (LoadXmlDocument(doc, GetSettingsBackupPath())) ApplySettingsXml(doc);
}
