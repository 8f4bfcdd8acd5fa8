// The current part as the host holds it: entity list, levels, planes, colours, data blocks, undo.
// The module-facing calls (host/api) work on this; the host program and tests reach it here.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <windows.h>

#include "cam_planes.h"
#include "cam_selection.h"
#include "cam_types.h"

namespace camhost {

// Base of the data that other parts of the host keep with a part (machine groups, tools, ...).
struct KELVO_EXPORT PartData {
    virtual ~PartData();
    // Whether the data refers to the part's view of that number (an undo keeps such a view).
    virtual bool UsesView(int number) const;
};

struct PartLevel {
    std::u16string name;
    bool visible = true;
};

// The colour table of a new part: 0-15 the classic sixteen colours (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 dark grey, 9-14 their light forms and yellow,
// 15 white), 16-231 a 6x6x6 RGB cube, 232-255 a grey ramp.
KELVO_EXPORT std::array<COLORREF, 256> DefaultColorTable();

// Whether every coordinate of the point is a finite number: nothing else enters the part.
inline bool IsFinite(const p_3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class KELVO_EXPORT Part {
public:
    Part();
    ~Part();
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;

    // --- entities, in database order ---
    DB_LIST_ENT* const& Head() const { return m_head; }
    // Null when the part holds no entity of that id.
    DB_LIST_ENT* Find(int id) const;
    int EntityCount() const { return static_cast<int>(m_byId.size()); }
    // Appends a copy of the record. keepId: the record's id (above 0 and free) stays, else it gets
    // the next id. Curve data is copied from what the record points at; mesh data too, unless it is
    // a mesh this part holds already or `mesh` is the record's mesh: meshes are never changed in
    // place, so entities share them. The record's level is created when missing. Answers the new
    // node, or null when the record cannot be stored (see store_ent); `why` then says what is wrong.
    DB_LIST_ENT* AddEntity(const ent& record, bool keepId, std::string* why = nullptr,
                           std::shared_ptr<const MeshSurface> mesh = nullptr);
    // The mesh of the node's entity, shared; null for other kinds.
    std::shared_ptr<const MeshSurface> SharedMesh(const DB_LIST_ENT* node) const;
    bool DeleteEntity(DB_LIST_ENT* node, bool undoable);
    // Replaces the entity's record (geometry, kind, colour, level, flags, attributes); id and
    // selection bits stay. Journaled like additions and deletions.
    bool ChangeEntity(DB_LIST_ENT* node, const ent& record, std::string* why = nullptr);
    // The id the next new entity gets; 0 when an entity holds the largest id and no new one can be added.
    int NextId() const { return m_nextId; }

    // Selection bits over many entities (see set_clr_sel_bits_all); mask may be null.
    int SetClearSelectionBits(unsigned setBits, unsigned clrBits, unsigned scope, int kindMask,
                              const sel_mask_type* mask, bool visibleOnly);

    // --- levels ---
    const std::map<int, PartLevel>& Levels() const { return m_levels; }
    const PartLevel* FindLevel(int number) const;
    // Creates the level (visible, no name) when missing; null for numbers below 1.
    PartLevel* EnsureLevel(int number);
    bool SetLevelName(int number, const std::u16string& name);

    // --- planes, colours, units, data blocks ---
    MastercamPlanes& Planes() { return m_planes; }
    const MastercamPlanes& Planes() const { return m_planes; }
    std::array<COLORREF, 256>& Colors() { return m_colors; }
    const std::array<COLORREF, 256>& Colors() const { return m_colors; }
    bool IsMetric() const { return m_metric; }
    void SetMetric(bool metric) { m_metric = metric; }
    // Blocks by GUID text in registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper case.
    std::map<std::string, std::vector<char>>& DataBlocks() { return m_blocks; }
    const std::map<std::string, std::vector<char>>& DataBlocks() const { return m_blocks; }

    // --- data kept with the part by other parts of the host ---
    // One object of each type T (derived from PartData), made empty on first use; it goes with the
    // part, so a part being loaded fills its own and a new part starts without.
    template <class T>
    T& Data() {
        std::unique_ptr<PartData>& slot = m_data[typeid(T).name()];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }
    template <class T>
    const T* FindData() const {
        auto it = m_data.find(typeid(T).name());
        return it == m_data.end() ? nullptr : static_cast<const T*>(it->second.get());
    }

    // --- changed flag ---
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // --- undo ---
    // A transaction journals the entity changes. Of levels, views and planes it holds what it
    // brought (levels, views and planes that were not there when it began) and the names and
    // visibility it changed of the levels that were; taking it back removes what it brought and
    // gives those levels their old name and visibility (unless they were changed again since).
    // What the part still uses stays: a level that entities lie on, a view that a plane, an arc
    // or the part's other data is in, an active plane.
    void UndoStart();
    void UndoCommit();
    // Takes back the innermost open transaction.
    void UndoTerminate();
    int OpenTransactions() const;
    int UndoStepCount() const;
    // Takes back the newest undo step; false when there is none or a transaction is open. kept
    // (may be null) receives a line for each level, view or plane of the step that stays, and why.
    bool UndoLastStep(std::vector<std::string>* kept = nullptr);
    // What an undo step holds: entities added, deleted and changed (moved); levels added and
    // levels whose name or visibility changed; views and planes added.
    struct StepCounts {
        int added = 0, deleted = 0, changed = 0;
        int levelsAdded = 0, levelsChanged = 0, views = 0, planes = 0;
    };
    // False when there is no step.
    bool NewestStepCounts(StepCounts& counts) const;

    // --- all or nothing ---
    // A change of many steps that the part keeps only as a whole. TrialStart marks the part;
    // TrialEnd(true) keeps what was done since, as if no trial had been made (it joins the open
    // transaction, if any); TrialEnd(false) takes it all back: entity changes made with undo,
    // levels brought or renamed, views and planes brought, the next entity id and the changed
    // flag. A trial holds an undo mark of its own: the transactions open when it starts stay open
    // until it ends.
    void TrialStart();
    void TrialEnd(bool keep);
    // A transcript line about a change of the part: written now, or, while a trial is open, when
    // the trial keeps what it did (never when it takes it back).
    void Say(const std::string& category, const std::string& text);

private:
    struct Record;
    struct Change;
    struct Layout;
    struct LayoutChange;
    struct Mark;
    struct Step;
    struct Trial;
    LayoutChange LayoutSince(const Layout& before) const;
    void TakeBack(const LayoutChange& change, std::vector<std::string>* kept);
    bool ViewInUse(int number) const;
    void Link(Record* rec, DB_LIST_ENT* after);
    void Unlink(Record* rec);
    void Rollback(std::vector<Change>& changes, size_t from);
    bool Prepare(ent& record, Record& rec, std::string* why, std::shared_ptr<const MeshSurface> mesh);

    DB_LIST_ENT* m_head = nullptr;
    DB_LIST_ENT* m_tail = nullptr;
    std::map<int, Record*> m_byId;
    // Every mesh a record or the undo journal holds, by address, to share rather than copy.
    std::map<const MeshSurface*, std::weak_ptr<const MeshSurface>> m_meshes;
    size_t m_meshPrune = 64;
    std::vector<std::unique_ptr<Record>> m_records;  // every record of the part, deleted ones too
    int m_nextId = 1;

    std::map<int, PartLevel> m_levels;
    MastercamPlanes m_planes;
    std::array<COLORREF, 256> m_colors;
    bool m_metric = true;
    std::map<std::string, std::vector<char>> m_blocks;
    bool m_changed = false;
    std::map<std::string, std::unique_ptr<PartData>> m_data;

    std::vector<Change> m_journal;
    std::vector<Mark> m_marks;
    std::vector<Step> m_steps;
    std::vector<Trial> m_trials;
};

// The part the host has open.
KELVO_EXPORT Part& CurrentPart();
// Makes the part the current one; the previous part and its nodes are gone afterwards.
KELVO_EXPORT void SetCurrentPart(std::unique_ptr<Part> part);
// Changes whenever another part becomes the current one.
KELVO_EXPORT unsigned CurrentPartSerial();

// GUID <-> registry text {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; false for text of another form.
KELVO_EXPORT std::string GuidToText(const GUID& id);
KELVO_EXPORT bool GuidFromText(const std::string& text, GUID& id);

// Database calls that ask for the graphics view to be redrawn (selection with repaint, store_ent
// with redraw, DeleteEntity with eraseNow) call this handler; the graphics view installs it.
KELVO_EXPORT void SetRepaintRequestHandler(std::function<void()> handler);
KELVO_EXPORT void RequestRepaint();

// The id for a new item among ids in use: one above the largest from first to last, or, once the
// largest is last, the lowest free one from first up; 0 when every id from first to last is in use.
// Ids outside first..last are passed over.
KELVO_EXPORT int NewId(std::vector<int> used, int first, int last);
// NewId for a new item of the part; when none is free, 0 and the transcript line "no <item> <idName>
// is free: the new <item> is not added".
KELVO_EXPORT int NewItemId(std::vector<int> used, int first, int last, const char* item, const char* idName = "id");

// Arc end points from centre, radius, angles and view; false when the part lacks the view.
KELVO_EXPORT bool ComputeArcEndPoints(const MastercamPlanes& planes, a_3d& arc);

}  // namespace camhost
