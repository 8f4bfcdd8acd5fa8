// The host's file manager as add-ins reach it: merging a part file into the current part.
#pragma once

#include <memory>
#include <string>

#include <windows.h>

namespace Mastercam { namespace CHookAPI { namespace IO {

// Options of a merge, 20 bytes as the host lays them out. The host keeps them as given and acts
// on none of them: a merge always brings the file's entities, levels and planes.
#pragma pack(push, 1)
struct MergeOptions {
    int32_t mode;
    int32_t units;
    int32_t reserved;
    bool flags[8];
};
#pragma pack(pop)
static_assert(sizeof(MergeOptions) == 20, "the merge options record is 20 bytes");

class KELVO_EXPORT IFileManager {
public:
    virtual ~IFileManager();
    // Merges the part file into the current part: its entities come in with new ids (joining an
    // open undo transaction, selection bits clear), its levels that the part lacks come in with
    // their names and visibility (an unnamed level takes the file's name), its views and own
    // planes come in with new numbers and ids where the part lacks them. True when merged. False,
    // changing nothing, for a file that does not load or that the part cannot take in full (too few
    // free entity ids, no free view number or plane id for what it brings); the transcript says why.
    virtual bool MergeFile(const std::basic_string<WCHAR>& path, const MergeOptions* options) = 0;
};

// The host's file manager; shared, released by the last holder.
KELVO_EXPORT std::shared_ptr<IFileManager> GetFileManager();

}}}  // namespace Mastercam::CHookAPI::IO
