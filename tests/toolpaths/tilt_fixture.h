// Shared set-up of the tilt operation's tests: a source contour operation with an NCI section, the
// tilt operation after it in cur_op, guide entities chained for it, and its resource library.
#pragma once

#include <afxwin.h>

#include <cstring>
#include <vector>

#include "cam_db.h"
#include "cam_nci.h"
#include "cam_ui.h"
#include "../host/machining_fixture.h"
#include "test_support.h"

namespace tilttest {

// A move record of the source section, end point in the source's tool-plane coordinates.
inline nci_bin Move(std::int16_t gcode, const p_3d& end, double feed = 250.0) {
    nci_bin r{};
    r.gcode = gcode;
    r.prm = 3;
    r.u.lin.cc = 4;
    r.u.lin.ep = end;
    r.u.lin.feed = feed;
    return r;
}

inline nci_bin Header() {
    nci_bin r{};
    r.gcode = NCI_HEADER;
    r.prm = 3;
    r.u.hdr.op_num = 1;
    r.u.hdr.opcode = 14;
    r.u.hdr.tpln_view = 1;
    r.u.hdr.tool_number = 3;
    return r;
}

inline int StoreEntity(ent e) {
    e.level = 1;
    DB_LIST_ENT* node = nullptr;
    bool ok = false;
    store_ent(&e, &node, 0, 0, 1, 0, &ok, false);
    EXPECT_TRUE(ok);
    return e.id;
}

inline int StorePoint(const p_3d& p) {
    ent e{};
    e.kind = ENT_POINT;
    e.u.pt = p;
    return StoreEntity(e);
}

inline int StoreLine(const p_3d& a, const p_3d& b) {
    ent e{};
    e.kind = ENT_LINE;
    e.u.li = {a, b};
    return StoreEntity(e);
}

// An arc of the top view (its end points follow from centre, radius and angles).
inline int StoreArc(const p_3d& centre, double r, double start, double sweep, short view = 1) {
    ent e{};
    e.kind = ENT_ARC;
    e.u.ar.c = centre;
    e.u.ar.r = r;
    e.u.ar.sa = start;
    e.u.ar.sw = sweep;
    e.u.ar.view = view;
    return StoreEntity(e);
}

// A spline of that degree through those control points; the curve must outlive the part's use of it.
inline int StoreSpline(SplineCurve& curve, int degree, std::vector<p_3d> points) {
    curve.degree = degree;
    curve.points = std::move(points);
    ent e{};
    e.kind = ENT_SPLINE;
    e.u.sp.curve = &curve;
    return StoreEntity(e);
}

class TiltTest : public machtest::MachinePartTest {
protected:
    void SetUp() override {
        MachinePartTest::SetUp();
        ASSERT_TRUE(m_resources) << "TiltavoRes did not load";
        m_host = AfxGetResourceHandle();
        AfxSetResourceHandle(m_resources.get());
        camhost::ClearTranscript();
    }
    void TearDown() override {
        AfxSetResourceHandle(m_host);
        std::memset(&cur_op, 0, sizeof cur_op);
        MachinePartTest::TearDown();
    }

    // A contour operation with a ball mill, up to date, that can be tilted; section: the records.
    static operation AddSource(const std::vector<nci_bin>& records) {
        operation op = machtest::AddOperation(OP_CONTOUR, u"Contour");
        op.dirty = 0;
        op.tool.tool_type = 11;
        op.tool.tool_number = 3;
        op.tool.tip_offset = 2.0;
        op.u.contour.tolerance = 0.01;
        Store(op);
        if (!records.empty()) WriteSection(op.op_idn, records);
        return *Listed(op.op_idn);
    }

    // The tilt operation as its command makes it, in cur_op.
    static operation AddTilt(std::uint8_t direction = 0) {
        cur_op = machtest::AddOperation(OP_ADDIN, u"", [direction](operation& op) {
            Copy(op.u.addin.dll_name, u"Tiltavo");
            Copy(op.u.addin.addin_name, u"Tiltavo");
            Copy(op.u.addin.prm_fn, u"ChookOp_prm");
            Copy(op.u.addin.tool_fn, u"ChookOp_tool");
            Copy(op.u.addin.geom_fn, u"ChookOp_geom");
            Copy(op.u.addin.regen_fn, u"ChookOp_regen_nci");
            Copy(op.u.addin.multithread_fn, u"IsMultiThreadable");
            Copy(op.u.addin.notool_fn, u"IsNoTool");
            op.u.addin.direction = direction;
            op.u.addin.flags = 4;
        });
        return cur_op;
    }

    static void Store(const operation& op) {
        operation copy = op;
        bool ok = false;
        DB_LIST_ENT* node = nullptr;
        operation_manager(&copy, 2, &node, &ok);
        EXPECT_TRUE(ok);
    }

    static void WriteSection(int opId, const std::vector<nci_bin>& records) {
        CBnciReadWrite writer(opId);
        for (nci_bin r : records) {
            r.op_idn = opId;
            writer.Add(r);
        }
        const operation* op = Listed(opId);
        const bool had = op->nci_start >= 0;
        ASSERT_EQ(writer.WriteSection(opId, had, had), static_cast<std::int64_t>(records.size()));
    }

    static std::vector<nci_bin> ReadSection(int opId) {
        CBnciReadWrite reader;
        std::vector<nci_bin> records;
        if (reader.ReadSection(opId, false, 0) < 1) return records;
        for (const auto& r : reader.GetData()) records.push_back(*r);
        return records;
    }

    static operation* Listed(int id) { return Cnc::Globals::Database::MainOpMgr().GetMainOpList().OpByID(id); }

    // The message box of string id of the resource library, with its title string 200.
    std::string Message(UINT id) const {
        CString text, title;
        text.LoadString(m_resources.get(), id);
        title.LoadString(m_resources.get(), 200);
        return camhost::Quote(std::u16string(text)) + " title " + camhost::Quote(std::u16string(title));
    }
    static int MessageBoxes() {
        int n = 0;
        for (const std::string& line : camhost::TranscriptLines())
            if (line.find("msgbox") != std::string::npos) ++n;
        return n;
    }

    kelvotest::Library m_resources{kelvotest::BinDir() + "/zezivo/Kelvo/TiltavoRes.so"};
    HINSTANCE m_host = nullptr;

private:
    template <size_t N>
    static void Copy(WCHAR (&field)[N], const char16_t* text) {
        std::char_traits<char16_t>::copy(field, text, std::char_traits<char16_t>::length(text) + 1);
    }
};

}  // namespace tilttest
