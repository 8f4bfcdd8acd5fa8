// The rename run over the part's main operation list: each selected operation gets the host's NCI
// prefix, a base text by mode, an optional zero-padded running number and ".nci" as its NCI name.
#include "RenameRun.h"

#include <cstdint>

#include "CMyDialog.h"
#include "cam_groups.h"
#include "cam_nci.h"
#include "cam_operations.h"

namespace {

constexpr int kNciNameChars = sizeof(operation::nci_name) / sizeof(WCHAR);
// The widest number a name can carry: the whole field but its terminator.
constexpr int kMaxDigits = kNciNameChars - 1;

Cnc::Tool::TpPartOpList& MainOpList() { return Cnc::Globals::Database::MainOpMgr().GetMainOpList(); }

CString GroupName(const operation& op) {
    op_group* group =
        Cnc::OpMgr::OpGroupsAPI::GetGroupPtr(Cnc::Globals::Database::MainGrpMgr().GetMainGrpList(), op.group);
    return group ? group->name : CString();
}

// A text field of the record, read no further than the field reaches.
template <size_t N>
CString FieldText(const WCHAR (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length]) ++length;
    return CString(field, static_cast<int>(length));
}

// The counter is a signed 32-bit number whose arithmetic wraps.
int WrappingAdd(int counter, std::uint32_t amount) {
    return static_cast<int>(static_cast<std::uint32_t>(counter) + amount);
}

std::uint32_t Magnitude(int step) {
    return step < 0 ? 0u - static_cast<std::uint32_t>(step) : static_cast<std::uint32_t>(step);
}

// The name goes into the field only when it fits with its terminator; otherwise the operation keeps
// the name it had, and the debugger's output says why.
void StoreNciName(operation& op, const CString& name) {
    if (name.GetLength() >= kNciNameChars) {
        CString note;
        note.Format(_T("Retikka: operation %d keeps its NCI name: the new name has %d characters, the field takes %d"),
                    op.op_idn, name.GetLength(), kNciNameChars - 1);
        OutputDebugString(note);
        return;
    }
    const int length = name.GetLength();
    for (int i = 0; i < length; ++i) op.nci_name[i] = name[i];
    op.nci_name[length] = 0;
}

}  // namespace

void RenameOperationNci(int mode, CString text, UINT start, int step, UINT digits, int appendNumber, int setOpNumber,
                        int toolPrefixT, int restartPerGroup) {
    IDArray selection(true, 0);
    OMgetSelectedOpIds(selection);

    CString name;
    CString tracker;
    int counter = static_cast<int>(start);
    if (MainOpList().GetSize() <= 0) return;

    // Digits go into the format as "%d", so a value of 2^31 or more from the file is negative there:
    // "%0-Nd" writes the number left-aligned in N places, and -1 writes it as it is. A width beyond
    // what the field can take is held to it, since such a name does not fit either way.
    const int width = static_cast<int>(digits);
    CString numberFormat;
    numberFormat.Format(_T("%%0%dd"), width < -kMaxDigits ? -kMaxDigits : width > kMaxDigits ? kMaxDigits : width);

    for (std::int64_t i = 0; i < MainOpList().GetSize(); ++i) {
        operation* op = MainOpList().GetAt(i);
        if (!op) continue;
        const CString groupName = GroupName(*op);
        // Every operation counts here, selected or not.
        if (tracker.IsEmpty()) tracker = groupName;
        if (op->sel) {
            switch (mode) {
            case IDC_MODE_FIXED_TEXT: name = text; break;
            case IDC_MODE_TOOL_NUMBER: name.Format(toolPrefixT == 1 ? _T("T%d") : _T("%d"), op->tool.tool_number); break;
            case IDC_MODE_GROUP_NAME:
                name = groupName;
                if (restartPerGroup == 1 && tracker != groupName) {
                    counter = static_cast<int>(start);
                    tracker = groupName;
                }
                break;
            case IDC_MODE_OP_TEXT: name = FieldText(op->comment); break;
            default: name.Empty(); break;
            }
            // A negative step numbers by group: the counter moves on only where the group changes.
            if (step < 0 && tracker != groupName) {
                counter = WrappingAdd(counter, Magnitude(step));
                tracker = groupName;
            }
            if (appendNumber == 1) {
                CString number;
                number.Format(numberFormat, counter);
                name += number;
            } else if (name.IsEmpty()) {
                name = _T("noname");
            }
            if (setOpNumber == 1) {
                op->op_num = counter;
                bnci_update(op, op, false);
            }
            name = NCIPrefixStr(op) + name + _T(".nci");
            StoreNciName(*op, name);
            DB_LIST_ENT* node = nullptr;
            bool stored = false;
            operation_manager(op, 2, &node, &stored);
            if (step >= 0) counter = WrappingAdd(counter, static_cast<std::uint32_t>(step));
        }
        OMselectOpIds(selection, false);
    }
}
