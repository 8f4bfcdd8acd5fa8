// Data blocks that add-ins keep in the part, by GUID; saved inside the part file.
#pragma once

#include <memory>
#include <vector>

#include <windows.h>

namespace Cnc { namespace Db { namespace Api {

// A handler works on the current part; each is used for a few calls and then destroyed.
class KELVO_EXPORT IThirdPartyDataHandler {
public:
    virtual ~IThirdPartyDataHandler();
    // True, with data replaced by the block's bytes, when the part holds a block of that id.
    virtual bool ReadData(const GUID& id, std::vector<char>& data) = 0;
    // The block of that id holds exactly these bytes afterwards (an empty block for no bytes).
    virtual bool WriteData(const GUID& id, const std::vector<char>& data) = 0;
    // True when the part holds a block of that id, an empty one included.
    virtual bool HasData(const GUID& id) = 0;
};

// Always a handler; the caller owns it.
KELVO_EXPORT std::unique_ptr<IThirdPartyDataHandler> GetIThirdPartyDataHandler();

}}}  // namespace Cnc::Db::Api
