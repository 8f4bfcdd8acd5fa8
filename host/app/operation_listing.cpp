// The part's operations as a person reads them in the operation manager: name, group, selection,
// number and NCI name, then type, tool and chains.
#include "app/host_app.h"

#include "cam_chains.h"
#include "cam_tools.h"
#include "machining/machining.h"
#include "session/transcript.h"

namespace camhost {

namespace {

// A fixed-size wide field as quoted text.
template <size_t N>
std::string FieldText(const WCHAR (&field)[N]) {
    return Quote(std::u16string(FieldView(field)));
}

// A chain entry whose entity pointer is null or marked deleted prints only its chain id. Otherwise
// the end points are swapped when the entry is reversed, so the text runs in the chain's
// direction. Any kind other than line, arc or point is called a curve.
std::string EntityText(const CHAIN_ENT& entry) {
    if (!entry.e_ptr || entry.e_ptr->deleted) return TextFormat("entity %d (gone)", entry.id);
    const ent& e = *entry.e_ptr->eptr;
    p_3d a{}, b{};
    EntityEndPoints(e, a, b);
    if (entry.rev) std::swap(a, b);
    const char* kind = e.kind == ENT_LINE ? "line" : e.kind == ENT_ARC ? "arc" : e.kind == ENT_POINT ? "point" : "curve";
    return TextFormat("%s %d (%.4f, %.4f, %.4f) to (%.4f, %.4f, %.4f)", kind, e.id, a.x, a.y, a.z, b.x, b.y, b.z);
}

}  // namespace

std::vector<std::string> OperationListing() {
    Machining& m = CurrentMachining();
    std::vector<std::string> lines;
    // The "no operations" line appears only for an empty list. Otherwise each operation gets a
    // name line, a type and tool line, and then its chains.
    if (m.Operations().empty()) lines.push_back("no operations");
    for (const auto& op : m.Operations()) {
        const op_group* group = m.FindGroup(op->group);
        // A group id that FindGroup does not find prints as an empty quoted name.
        lines.push_back(TextFormat("operation %d %s in %s: %s, number %d, NCI %s", op->op_idn, FieldText(op->comment).c_str(),
                               Quote(group ? std::u16string(group->name.GetString()) : std::u16string()).c_str(),
                               op->sel ? "selected" : "not selected", op->op_num, FieldText(op->nci_name).c_str()));
        const tool_record& t = op->tool;
        lines.push_back(TextFormat("  type %d, group %d, tool %d %s, kind %d, diameter %.4f %s, assembly %d", op->opcode,
                               op->group, t.tool_number, FieldText(t.name).c_str(), t.tool_type, t.diameter,
                               t.metric ? "mm" : "inch", t.assembly_id));
        int number = 0;
        // Chains are numbered from 1 in list order. A closed chain of one entity reads "  chain 1:
        // 1 entity, closed", and an operation without chains gets "  no chains".
        for (const CHAIN* c = m.ChainsOf(op->op_idn); c; c = c->next) {
            lines.push_back(TextFormat("  chain %d: %d %s%s", ++number, c->num_ents, c->num_ents == 1 ? "entity" : "entities",
                                   c->closed ? ", closed" : ""));
            for (const CHAIN_ENT* e = c->start; e; e = e->next) lines.push_back("    " + EntityText(*e));
        }
        if (!number) lines.push_back("  no chains");
    }
    return lines;
}

}  // namespace camhost
