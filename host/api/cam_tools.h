// The part's tools: tool objects, the item factory that makes them, tool assemblies and the tool
// system that holds the assemblies and puts tools into operations.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>
#include <afx/cstring.h>

#include "cam_operations.h"

namespace Cnc { namespace Tool {

// Tool kinds of the host: the mill kinds 10 flat end mill, 11 ball end mill, 12 bull end mill,
// 13 chamfer mill, 14 face mill, 15 slot mill, 16 taper mill, 17 dovetail mill, 18 lollipop mill.
enum : int {
    TOOL_KIND_FLAT_MILL = 10,
    TOOL_KIND_BALL_MILL = 11,
    TOOL_KIND_FIRST_MILL = 10,
    TOOL_KIND_LAST_MILL = 18,
};

// Anything the tool system keeps: it has a name (at most 63 characters are kept in records).
class KELVO_EXPORT TlObject {
public:
    virtual ~TlObject();
    CString GetName() const { return m_name; }
    void SetName(const CString& name) { m_name = name; }

private:
    CString m_name;
};

// A cutting tool of some kind, in millimetres or inches.
class KELVO_EXPORT TlTool : public TlObject {
public:
    TlTool(int kind, bool metric) : m_kind(kind), m_metric(metric) {}
    int GetToolType() const { return m_kind; }
    bool IsMetric() const { return m_metric; }
    int GetToolNumber() const { return m_number; }
    void SetToolNumber(int number) { m_number = number; }
    // Distance along the tool axis from the tip to the point the tool turns about.
    double GetTipOffset() const { return m_tipOffset; }
    void SetTipOffset(double offset) { m_tipOffset = offset; }
    virtual double GetOverallDiameter() const { return 0.0; }
    // The tool as an operation holds it: number, kind, units, tip offset, diameter, name and the id
    // of the current part's first assembly whose main tool it is (0 when the part holds it in
    // none) filled in, everything else zero.
    bool GetToolRecord(tool_record& record) const;

private:
    int m_kind;
    bool m_metric;
    int m_number = 0;
    double m_tipOffset = 0.0;
};

// A milling tool: the mill kinds.
class KELVO_EXPORT TlToolMill : public TlTool {
public:
    using TlTool::TlTool;
    double GetOverallDiameter() const override { return m_diameter; }
    void SetOverallDiameter(double diameter) { m_diameter = diameter; }

private:
    double m_diameter = 0.0;
};

// A tool assembly of the tool system: a main tool, with an id unique in the part. An assembly
// handed out may be copied over another; it then holds that one's id and main tool, and the part
// finds it by them (its first assembly that holds them) once it has read it back, at the next
// lookup.
class KELVO_EXPORT TlAssembly {
public:
    TlAssembly(int id, std::shared_ptr<TlTool> tool) : m_id(id), m_tool(std::move(tool)) {}
    int GetID() const { return m_id; }
    std::shared_ptr<const TlTool> GetMainToolCPtr() const { return m_tool; }
    std::shared_ptr<TlTool> GetMainToolPtr() const { return m_tool; }

private:
    int m_id;
    std::shared_ptr<TlTool> m_tool;
};

// One stage of a tool holder: a cylinder or a cone, by its diameters at its two ends and its height.
struct HolderStage {
    double firstDiameter;
    double secondDiameter;
    double height;
};

// A tool holder, in millimetres or inches: its stages in the order they were added.
class KELVO_EXPORT TlHolder : public TlObject {
public:
    explicit TlHolder(bool metric) : m_metric(metric) {}
    bool IsMetric() const { return m_metric; }
    // Removes every stage.
    void ClearStages() { m_stages.clear(); }
    // Appends a stage; false, adding nothing, for a value that is negative or not finite.
    bool AddStage(double firstDiameter, double secondDiameter, double height);
    const std::vector<HolderStage>& GetStages() const { return m_stages; }

private:
    bool m_metric;
    std::vector<HolderStage> m_stages;
};

// Makes new tool-system items.
class KELVO_EXPORT ITlAssemblyItemFactory {
public:
    virtual ~ITlAssemblyItemFactory();
    // A new tool of that kind in millimetres (metric true) or inches: a TlToolMill for the mill
    // kinds; null for any other kind.
    virtual std::shared_ptr<TlTool> CreateTool(int kind, bool metric) = 0;
    // A new holder without stages, in millimetres (metric true) or inches.
    virtual std::shared_ptr<TlHolder> CreateHolder(bool metric) = 0;
};

KELVO_EXPORT std::shared_ptr<ITlAssemblyItemFactory> CreateITlAssemblyItemFactory();

// The part's tool system.
class KELVO_EXPORT IToolSystem {
public:
    virtual ~IToolSystem();
    // Makes the tool the main tool of a new assembly of the part. numberInUse (may be null) tells
    // whether another assembly's tool already has the tool's number. makeCurrent: the new
    // assembly becomes the current one. The other flags are accepted and not used. False, adding
    // nothing, for a null tool, one the part holds already, or (said in the transcript) when no
    // assembly id is free.
    virtual bool AddTool(const std::shared_ptr<TlTool>& tool, int station, bool* numberInUse, bool makeCurrent,
                         bool notify, bool redraw, bool checkLibrary, bool silent) = 0;
    // The current assembly (which 1; any other value answers false): the last one added with
    // makeCurrent, else the first of the part. False, leaving assembly empty, when the part has none.
    virtual bool GetCurrentAssembly(int which, std::shared_ptr<TlAssembly>& assembly) = 0;
    // Puts the tool into the operation's tool block (GetToolRecord). The flags and the station are
    // accepted and not used.
    // False for a null tool or operation.
    virtual bool SetOperationTool(const std::shared_ptr<TlTool>& tool, operation* op, bool keepFeeds,
                                  bool keepSpeeds, bool ask, int station, bool notify) = 0;
    // Takes a holder into the part's holders (kept while the part is open; the part file does not
    // hold them). station and flags are accepted and not used. False, adding nothing, for anything
    // that is not a holder, a holder without a stage, or one the part holds already.
    virtual bool AddHolder(const std::shared_ptr<TlObject>& holder, int station, int flags) = 0;
};

// The current part's tool system; fetch it again after a part is opened.
KELVO_EXPORT IToolSystem& GetToolSystem();

}}  // namespace Cnc::Tool
