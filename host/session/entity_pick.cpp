// A single entity picked by a click on it, with the point clicked, over the simulated user:
//   pick-entity <id> <x> <y>   clicks entity <id> at the world point (x, y)
//   cancel                     cancels the pick
#include "cam_input.h"
#include "cam_ui.h"

#include <algorithm>
#include <cstdlib>

#include "part/part_db.h"
#include "session/session.h"
#include "session/transcript.h"

using camhost::CurrentPart;
using camhost::Session;
using camhost::Transcript;

namespace {

struct PickVerb {
    PickVerb() {
        Session::RegisterInputVerb("pick-entity", [](const std::vector<std::string>& args) {
            if (args.size() != 3) return std::string("expects pick-entity <entity id> <x> <y>");
            if (!camhost::ParseNumber(args[0])) return "not an entity id: " + args[0];
            double v;
            for (size_t i = 1; i < 3; ++i)
                if (!camhost::ParseReal(args[i], v)) return "not a number: " + args[i];
            return std::string();
        });
    }
} pickVerb;

// Where along the line the point nearest to the click lies, 0 to 1.
double LineParameter(const l_3d& line, const p_2d& at) {
    const double dx = line.ep2.x - line.ep1.x, dy = line.ep2.y - line.ep1.y;
    const double length2 = dx * dx + dy * dy;
    if (length2 <= 0.0) return 0.0;
    return std::clamp(((at.x - line.ep1.x) * dx + (at.y - line.ep1.y) * dy) / length2, 0.0, 1.0);
}

}  // namespace

int select_ent(LPCTSTR prompt, ent* entity, DB_LIST_ENT** node, p_2d* pick, double* param, int, int kindMask, int,
               bool* picked) {
    if (picked) *picked = false;
    DisplayPrompt(prompt, 0);
    for (;;) {
        auto a = Session::Current().TakeInput({"pick-entity", "cancel"}, "entity pick");
        if (!a || a->verb == "cancel") return 1;
        DB_LIST_ENT* found = CurrentPart().Find(*camhost::ParseNumber(a->args[0]));
        const camhost::PartLevel* level = found ? CurrentPart().FindLevel(found->eptr->level) : nullptr;
        if (!found || found->deleted || !(found->eptr->kind & kindMask) || !level || !level->visible) {
            Transcript("user", "  entity " + a->args[0] + " cannot be picked: the host asks again");
            continue;
        }
        const p_2d at{std::strtod(a->args[1].c_str(), nullptr), std::strtod(a->args[2].c_str(), nullptr)};
        if (entity) *entity = *found->eptr;
        if (node) *node = found;
        if (pick) *pick = at;
        if (param) *param = found->eptr->kind == ENT_LINE ? LineParameter(found->eptr->u.li, at) : 0.0;
        if (picked) *picked = true;
        return 0;
    }
}
