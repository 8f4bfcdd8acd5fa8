// The file manager add-ins get from the host: merging a part file into the current part.
#include "cam_fileio.h"

#include <filesystem>

#include "part/part_file.h"
#include "win/pathconv.h"
#include "session/transcript.h"

namespace Mastercam { namespace CHookAPI { namespace IO {

IFileManager::~IFileManager() = default;

namespace {

class HostFileManager final : public IFileManager {
public:
    bool MergeFile(const std::basic_string<WCHAR>& path, const MergeOptions*) override {
        const std::filesystem::path file(KelvoNativePath(path.c_str()));
        const camhost::PartFileResult result = camhost::MergePartFile(file);
        if (!result) {
            camhost::Transcript("part", "could not merge part: " + result.description);
            return false;
        }
        camhost::Transcript("part", "merged part " + camhost::Quote(path));
        return true;
    }
};

}  // namespace

std::shared_ptr<IFileManager> GetFileManager() { return std::make_shared<HostFileManager>(); }

}}}  // namespace Mastercam::CHookAPI::IO
