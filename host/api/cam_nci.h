// The part's binary NCI file: the toolpaths of the operations as fixed-size records, one section
// per operation, with its reader and writer, the section header and the operations' NCI names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <windows.h>
#include <afx/cstring.h>

#include "cam_operations.h"
#include "cam_sysfile.h"

// One record of the NCI file: 256 bytes, little-endian, plain data (zero it before filling).
//    0  gcode    i16  what the record is (below)
//    2  pad 2
//    4  op_idn   i32  the operation the record belongs to
//    8  prm      i32  the record's parameter: the tool number for moves; the operation id in 1016
//   12  flag     u8   header (-2): 1 once the section has been rewritten; moves: 0
//   13  pad 3
//   16  u        240 bytes, by gcode:
//     0, 1   rapid / feed move    lin:  cc i32 (16), pad 4, end point ep (24), feed f64 (48)
//     2, 3   arc ccw / cw         arc:  cc i32 (16), pad 4, end point ep (24), feed f64 (48),
//                                       centre c (56), radius r f64 (80)
//     11     5-axis move          fax:  cc i32 (16), pad 4, tip (24), axis point (48), feed f64 (72),
//                                       s i16 (80), pad 2, i i32 (84), vector vec (88), second
//                                       point pt2 (112)
//     -2     section header       hdr:  op_num i32 (16), opcode i16 (20), tpln_view i16 (22),
//                                       tool_number i32 (24)
//     1002, 1013  tool plane view view: view i16 (16)
//     1014, 1017  plane matrix    mat:  m 3 x 3 f64 (16), rows X, Y, Z
//     1016   operation links      ops:  op1 i32 (16), type1 i16 (20), view1 i16 (22), op2 i32 (24),
//                                       view2 i16 (28), pad 2, op3 i32 (32), type3 i16 (36)
// Points are in the coordinates of the operation's tool plane. Unused bytes are zero.
struct nci_bin {
    std::int16_t gcode;
    std::uint8_t pad0[2];
    std::int32_t op_idn;
    std::int32_t prm;
    std::uint8_t flag;
    std::uint8_t pad1[3];
    union {
        struct {
            std::int32_t cc;
            std::uint8_t pad[4];
            p_3d ep;
            double feed;
        } lin;
        struct {
            std::int32_t cc;
            std::uint8_t pad[4];
            p_3d ep;
            double feed;
            p_3d c;
            double r;
        } arc;
        struct {
            std::int32_t cc;
            std::uint8_t pad[4];
            p_3d tip;
            p_3d axis;
            double feed;
            std::int16_t s;
            std::uint8_t pad2[2];
            std::int32_t i;
            p_3d vec;
            p_3d pt2;
        } fax;
        struct {
            std::int32_t op_num;
            std::int16_t opcode;
            std::int16_t tpln_view;
            std::int32_t tool_number;
        } hdr;
        struct {
            std::int16_t view;
        } view;
        struct {
            double m[3][3];
        } mat;
        struct {
            std::int32_t op1;
            std::int16_t type1;
            std::int16_t view1;
            std::int32_t op2;
            std::int16_t view2;
            std::uint8_t pad[2];
            std::int32_t op3;
            std::int16_t type3;
        } ops;
        std::uint8_t raw[240];
    } u;
};
static_assert(sizeof(nci_bin) == 256 && offsetof(nci_bin, u) == 16, "nci_bin keeps its documented layout");

enum : std::int16_t {
    NCI_NONE = -1,      // what ReadLine answers where there is no record
    NCI_HEADER = -2,
    NCI_RAPID = 0,
    NCI_FEED = 1,
    NCI_ARC_CCW = 2,
    NCI_ARC_CW = 3,
    NCI_FIVE_AXIS = 11,
    NCI_TOOL_VIEW = 1002,
    NCI_PLANE_VIEW = 1013,
    NCI_TOOL_MATRIX = 1014,
    NCI_OP_LINKS = 1016,
    NCI_PLANE_MATRIX = 1017,
};

// The part's NCI file: a real file of whole records; a section is the byte range
// [nci_start, nci_end) of its operation. The file lives in the system's temporary folder while the
// part is open (the part file keeps the sections). Its SysFile answers GetFilePosition: the byte
// position after the last record read or written.
namespace Cnc { namespace Globals { namespace Database {
KELVO_EXPORT SysFile& NciBinFileClass();
}}}

// Reader and writer of one operation's section.
class KELVO_EXPORT CBnciReadWrite {
public:
    CBnciReadWrite();                   // a reader
    explicit CBnciReadWrite(int opId);  // a writer for that operation
    ~CBnciReadWrite();

    // Reads the section of the operation: its records, in file order, replace GetData.
    // fromCurOp: the section's place is taken from cur_op (of that id) instead of the list.
    // maxRecords above 0 reads at most that many. Answers the number of records read, or -1 (and
    // nothing read) when the operation is missing, has no section, or its section does not lie
    // on whole records within the file.
    std::int64_t ReadSection(int opId, bool fromCurOp, std::int64_t maxRecords);
    const std::vector<std::shared_ptr<nci_bin>>& GetData() const { return m_data; }

    // Adds a copy of the record to the records to write.
    void Add(const nci_bin& record);
    std::int64_t GetSize() const { return static_cast<std::int64_t>(m_data.size()); }

    // Writes the records as the section of the operation and answers how many were written;
    // 0 with no records, -1 when the operation is missing, when it has a section and replace is
    // false, or when the file cannot be written. keepPlace: a new section that is not longer than
    // the old one takes its place; otherwise it goes at the end of the file. The operation's
    // nci_start and nci_end change in the list and, when it holds that operation, in cur_op.
    std::int64_t WriteSection(int opId, bool replace, bool keepPlace);

    // The record at that byte position; a record of gcode NCI_NONE where there is none.
    nci_bin ReadLine(std::int64_t position);
    // Writes the record over the one that ReadLine read last; false without such a read.
    bool RewriteLine(const nci_bin& record, bool flush);

private:
    int m_opId = 0;
    std::vector<std::shared_ptr<nci_bin>> m_data;
    std::int64_t m_linePosition = -1;
};

// The operation's NCI takes over its changed fields: the section header (the section's first
// record, gcode NCI_HEADER) gets after's operation number, type, tool plane view and tool number.
// before names the operation as it was (its id is used). False when after has no section that
// begins with a header. The flag is accepted and not used.
KELVO_EXPORT bool bnci_update(const operation* before, operation* after, bool redraw);

// The prefix of the operation's NCI file name: the folder of the current part file with a
// trailing separator; empty for a part never saved.
KELVO_EXPORT CString NCIPrefixStr(const operation* op);
