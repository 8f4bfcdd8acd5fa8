// The main operation list as text: what the operation manager shows of each operation.
#include "app/operation_list_text.h"

#include "cam_groups.h"
#include "cam_operations.h"
#include "machining/machining.h"
#include "session/transcript.h"

namespace camhost {

namespace {

// A fixed-size text field, read no further than the field reaches.
template <size_t N>
std::u16string FieldText(const WCHAR (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length]) ++length;
    return std::u16string(field, length);
}

}  // namespace

std::vector<std::string> OperationListText() {
    std::vector<std::string> lines;
    Machining& machining = CurrentMachining();
    for (const auto& op : machining.Operations()) {
        const op_group* group = machining.FindGroup(op->group);
        lines.push_back("operation " + std::to_string(op->op_idn) + " " + Quote(FieldText(op->comment)) + " in " +
                        Quote(group ? std::u16string(group->name.GetString()) : std::u16string()) + ": " +
                        (op->sel ? "selected" : "not selected") + ", number " + std::to_string(op->op_num) +
                        ", NCI " + Quote(FieldText(op->nci_name)));
    }
    return lines;
}

}  // namespace camhost
