// What a module can see of the current part's lists, as lines of text: every record in list order
// and what the lookups by id answer. Two pictures are equal when nothing the interface shows tells
// the parts apart (a saved part and the part opened from it, a model and the host).
#pragma once

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cam_planes.h"
#include "cam_tools.h"
#include "machining/machining.h"
#include "part/part_db.h"

namespace listpicture {

// Turns raw bytes into the hex text of their std::hash, so a picture can show whether two stores
// hold equal bytes without printing them; the standard only promises equal results for equal input
// within one run, so pictures are compared within one process.
inline std::string Hash(const void* data, size_t size) {
    std::ostringstream out;
    out << std::hex << std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size));
    return out.str();
}

inline std::string Text(const CString& s) { return s.ToUtf8(); }

// Prints the nine entries row by row with 17 significant digits, enough that any difference
// between two doubles shows in the text.
inline std::string Matrix(const Matrix33& m) {
    std::ostringstream out;
    out.precision(17);
    for (const double v : m.m[0]) out << v << ' ';
    for (const double v : m.m[1]) out << v << ' ';
    for (const double v : m.m[2]) out << v << ' ';
    return out.str();
}

// The ids to look up: every id a record holds or names, and some no record holds.
template <class Ids>
std::set<int> Probes(const Ids& held) {
    // A std::set drops duplicate ids and sorts them, so the lookup lines come out in ascending
    // order whatever order the records are in.
    std::set<int> ids(held.begin(), held.end());
    // On an empty list top is 0, so the extra probe is 1, which is already among the fixed ids.
    const int top = ids.empty() ? 0 : *ids.rbegin();
    // Example: held {5, 12} gives probes {0, 1, 2, 3, 5, 8, 9, 10, 12, 13}.
    for (const int extra : {0, 1, 2, 3, 8, 9, 10}) ids.insert(extra);
    // The guard keeps top + 1 from overflowing when some record holds INT_MAX.
    if (top < INT_MAX) ids.insert(top + 1);
    return ids;
}

// Builds three sections in turn (groups, tools, operations); each lists its records in list order,
// then what the lookup answers for every probe id, then the current id where there is one.
inline std::vector<std::string> Machining() {
    camhost::Machining& m = camhost::CurrentMachining();
    std::vector<std::string> lines;
    std::vector<int> ids;
    for (size_t i = 0; i < m.Groups().size(); ++i) {
        const op_group& g = *m.Groups()[i];
        std::ostringstream line;
        // A machine group prints 0 in place of its parent, so only a non-machine group's parent
        // counts towards the picture.
        line << "group[" << i << "] id " << g.id << (g.machine ? " machine " : " in ") << (g.machine ? 0 : g.parent)
             << " \"" << Text(g.name) << '"';
        if (g.machine)
            line << " kind " << int(g.machine_kind) << " stock " << Hash(&g.stock, sizeof g.stock) << " plane "
                 << Hash(&g.stock_plane, sizeof g.stock_plane);
        lines.push_back(line.str());
        ids.push_back(g.id);
    }
    for (const int id : Probes(ids)) {
        const op_group* g = m.FindGroup(id);
        // The found group is turned into its position by pointer identity, so two parts agree only
        // if the lookup returns the very entry at that place in the list; not found prints -1.
        const auto at = std::find_if(m.Groups().begin(), m.Groups().end(), [g](const auto& p) { return p.get() == g; });
        lines.push_back("group " + std::to_string(id) + " at " + std::to_string(g ? at - m.Groups().begin() : -1));
    }
    lines.push_back("current machine group " + std::to_string(m.CurrentMachineGroupId()));

    ids.clear();
    for (size_t i = 0; i < m.Assemblies().size(); ++i) {
        const auto& a = *m.Assemblies()[i];
        const auto tool = a.GetMainToolCPtr();
        std::ostringstream line;
        // Diameter and tip offset are doubles and need 17 digits to show any difference.
        line.precision(17);
        line << "tool[" << i << "] id " << a.GetID() << " kind " << tool->GetToolType() << " metric " << tool->IsMetric()
             << " \"" << Text(tool->GetName()) << "\" number " << tool->GetToolNumber() << " diameter "
             << tool->GetOverallDiameter() << " tip " << tool->GetTipOffset();
        lines.push_back(line.str());
        ids.push_back(a.GetID());
    }
    for (const int id : Probes(ids)) {
        const auto a = m.FindAssembly(id);
        // The lookup result is located by equality with the list entries; not found prints -1.
        const auto at = std::find(m.Assemblies().begin(), m.Assemblies().end(), a);
        lines.push_back("tool " + std::to_string(id) + " at " + std::to_string(a ? at - m.Assemblies().begin() : -1));
    }
    lines.push_back("current tool " + std::to_string(m.CurrentAssemblyId()));

    ids.clear();
    for (size_t i = 0; i < m.Operations().size(); ++i) {
        const operation& op = *m.Operations()[i];
        // The whole operation record is hashed as bytes, so any differing field changes the line.
        lines.push_back("operation[" + std::to_string(i) + "] id " + std::to_string(op.op_idn) + " group " +
                        std::to_string(op.group) + " bytes " + Hash(&op, sizeof op));
        ids.push_back(op.op_idn);
    }
    // Each chain is printed as its entity ids in order, with r after a reversed entity. The owning
    // ids also join the probes, so an id that has chains but no listed operation is still looked
    // up.
    for (const int id : m.OperationsWithChains()) {
        std::string line = "chains of " + std::to_string(id) + ":";
        for (const CHAIN* c = m.ChainsOf(id); c; c = c->next) {
            line += " [";
            for (const CHAIN_ENT* e = c->start; e; e = e->next)
                line += " " + std::to_string(e->id) + (e->rev ? "r" : "");
            line += " ]";
        }
        lines.push_back(line);
        ids.push_back(id);
    }
    for (const int id : Probes(ids))
        lines.push_back("operation " + std::to_string(id) + " at " + std::to_string(m.IndexOfOperation(id)));
    // The NCI data is shown only as a hash of its bytes.
    lines.push_back("NCI " + Hash(m.Nci().Bytes().data(), m.Nci().Bytes().size()));
    return lines;
}

inline std::vector<std::string> Planes() {
    MastercamPlanes& planes = camhost::CurrentPart().Planes();
    std::vector<std::string> lines;
    std::vector<int> ids;
    // The views are copied into a local list once, so each lookup is placed against the same list
    // the record lines came from.
    const std::vector<View*> views = planes.GetViews();
    for (size_t i = 0; i < views.size(); ++i) {
        lines.push_back("view[" + std::to_string(i) + "] " + std::to_string(views[i]->GetID()) + " \"" +
                        Text(views[i]->GetName()) + "\" " + Matrix(views[i]->GetMatrix33()));
        ids.push_back(views[i]->GetID());
    }
    for (int id : Probes(ids)) {
        const View* v = planes.GetView(id);
        lines.push_back("view " + std::to_string(id) + " at " +
                        std::to_string(v ? std::find(views.begin(), views.end(), v) - views.begin() : -1));
    }
    ids.clear();
    const std::vector<Plane*> list = planes.GetPlanePtrs(false);
    for (size_t i = 0; i < list.size(); ++i) {
        const Plane& p = *list[i];
        std::ostringstream line;
        line.precision(17);
        const P3D o = p.GetOriginPoint();
        line << "plane[" << i << "] id " << p.GetID() << " view " << p.GetViewNo() << " \"" << Text(p.GetName())
             << "\" type " << static_cast<int>(p.GetType()) << " origin " << o.x << ' ' << o.y << ' ' << o.z
             << " \"" << Text(p.GetComment()) << "\" " << Matrix(p.GetMatrix33());
        lines.push_back(line.str());
        ids.push_back(p.GetID());
    }
    // Plane types 0 to 3 each report their active plane. The active ids join the probes, so an
    // active id that matches no listed plane is still looked up.
    for (int t = 0; t < 4; ++t) {
        const int active = planes.GetActivePlaneID(static_cast<PlaneType>(t));
        lines.push_back("active " + std::to_string(t) + " " + std::to_string(active));
        ids.push_back(active);
    }
    for (int id : Probes(ids)) {
        const Plane* p = planes.GetPlanePtrByID(id);
        lines.push_back("plane " + std::to_string(id) + " at " +
                        std::to_string(p ? std::find(list.begin(), list.end(), p) - list.begin() : -1));
    }
    return lines;
}

inline std::vector<std::string> Entities() {
    std::vector<std::string> lines;
    // Walks the entity list from its head in link order. Every entity shows its id and kind; only
    // arcs add their view and a hash of twelve geometry values.
    for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
        const ent& e = *n->eptr;
        std::string line = "entity " + std::to_string(e.id) + " kind " + std::to_string(e.kind);
        if (e.kind == ENT_ARC) {
            const a_3d& a = e.u.ar;
            const double values[] = {a.c.x,   a.c.y,   a.c.z,   a.r,     a.sa,    a.sw,
                                     a.ep1.x, a.ep1.y, a.ep1.z, a.ep2.x, a.ep2.y, a.ep2.z};
            line += " view " + std::to_string(a.view) + " " + Hash(values, sizeof values);
        }
        lines.push_back(line);
    }
    return lines;
}

// Everything above, in one list.
inline std::vector<std::string> All() {
    // Sections always appear in the same order, machining then planes then entities, so two
    // pictures can be compared line by line.
    std::vector<std::string> lines = Machining();
    for (auto& more : {Planes(), Entities()}) lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

}  // namespace listpicture
