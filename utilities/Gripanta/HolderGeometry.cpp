// The holder's geometry from the part: the picked axis, the chained half contour in the axis
// frame (arcs as chords), counting, turning and reversing it, and the holder with its stages.
#include <tchar.h>

#include <cmath>
#include <cstring>

#include "ModelessDialog.h"
#include "cam_chains.h"
#include "cam_db.h"
#include "cam_gt.h"
#include "cam_input.h"
#include "cam_part.h"

bool ModelessDialog::PickAxis() {
    ent line;
    std::memset(&line, 0, sizeof line);
    WCHAR prompt[256] = {};
    ::LoadStringW(GetResourceHandle(), IDS_PICK_AXIS, prompt, 256);
    DB_LIST_ENT* node = nullptr;
    p_2d pick{0.0, 0.0};
    double along = 0.0;
    bool picked = false;
    select_ent(prompt, &line, &node, &pick, &along, 1, ENT_LINE, 14, &picked);
    if (!picked) return false;

    const p_2d first{line.u.li.ep1.x, line.u.li.ep1.y};
    const p_2d second{line.u.li.ep2.x, line.u.li.ep2.y};
    m_axisRotation = ::AxisRotation(first, second, pick);
    // After the turn the axis is the line x = offset.
    p_2d turned = first;
    rotate_pt(&turned, std::cos(m_axisRotation), std::sin(m_axisRotation));
    m_axisOffsetX = turned.x;
    return true;
}

bool ModelessDialog::ChainProfile() {
    CHAIN* chains = nullptr;
    if (chain_it(IDS_CHAIN_CONTOUR, &chains, GetResourceHandle()) != 0) {
        if (chains) free_chains(&chains);
        return false;
    }
    if (!chains) return false;
    bool notPlanar = false, notShared = false;
    check_chains_3d(chains, &notPlanar, &notShared);
    if (notPlanar || notShared) {
        ShowStringMessage(IDS_NOT_PLANAR);
        free_chains(&chains);
        return false;
    }

    // The tolerance as the exchange took it: Select reads the fields before it comes here.
    const double t = m_tolerance;

    // Only lines and arcs make a holder's outline: anything else in the chain (a spline, a point,
    // an arc seen edge-on) would be read as a line it is not, so the chain is refused whole.
    Chained chained;
    for (CHAIN_ENT* entry = chains->start; entry; entry = entry->next) {
        if (entry->kind != 0) continue;
        ent entity;
        std::memset(&entity, 0, sizeof entity);
        ProfileSegment record{};
        if (!get_ent_from_eptr(entry->e_ptr, &entity) || !ent_to_gt(&record, 1, &entity) ||
            (record.kind != 'L' && record.kind != 'A')) {
            ShowStringMessage(IDS_NOT_LINES_AND_ARCS);
            free_chains(&chains);
            return false;
        }
        if (entry->rev == 1) {
            if (record.kind == 'L') std::swap(record.li.e1, record.li.e2);
            else ReverseArc(record);
        }
        chained.records.push_back(record);
    }
    chained.rotation = m_axisRotation;
    chained.offsetX = m_axisOffsetX;
    chained.tolerance = t;
    m_profile = MakeProfile(chained);
    m_chained = std::move(chained);
    free_chains(&chains);
    return true;
}

std::vector<ProfileSegment> ModelessDialog::MakeProfile(const Chained& chained) {
    std::vector<ProfileSegment> profile;
    for (const ProfileSegment& record : chained.records) {
        if (record.kind != 'A') profile.push_back(record);
        else AppendArcChords(record, chained.tolerance, profile);
    }
    RotateProfile(profile, chained.rotation);
    for (ProfileSegment& segment : profile) {
        segment.li.e1.x -= chained.offsetX;
        segment.li.e2.x -= chained.offsetX;
    }
    for (int i = 0; i < chained.flips; ++i) {
        RotateProfile(profile, 3.141592653589793);
        ReverseProfile(profile);
    }
    return profile;
}

int ModelessDialog::CountSegments() { return CountProfileSegments(m_profile, tol); }

void ModelessDialog::RotateSegments(double angle) { RotateProfile(m_profile, angle); }

void ModelessDialog::ReverseSegments() { ReverseProfile(m_profile); }

std::shared_ptr<Cnc::Tool::TlObject> ModelessDialog::BuildHolder(const CString& name) {
    std::shared_ptr<Cnc::Tool::TlHolder> holder;
    {
        std::shared_ptr<Cnc::Tool::ITlAssemblyItemFactory> factory = Cnc::Tool::CreateITlAssemblyItemFactory();
        holder = factory->CreateHolder(IsMetric());
    }
    holder->ClearStages();
    const bool metric = IsMetric();
    for (const ProfileSegment& segment : m_profile) {
        if (!IsHolderStage(segment, tol)) continue;
        const double h = std::fabs(segment.li.e1.y - segment.li.e2.y);
        holder->AddStage(RoundHolderSize(std::fabs(2.0 * segment.li.e1.x), metric),
                         RoundHolderSize(std::fabs(2.0 * segment.li.e2.x), metric), RoundHolderSize(h, metric));
    }
    holder->SetName(name);
    return holder;
}
