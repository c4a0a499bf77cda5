/*
 * Stores and restores what the lights have in common and answers their scripting calls. Save()
 * writes the exclusion list and then the parameter version, each in its own chunk; Load() accepts
 * the chunks in whatever order they come and also turns an older table of names into the same
 * list. Script calls arrive in _dispatch_fn() by number and are passed on to the list functions.
 */
#include "light_base.h"

#include <memory>

#include <host/interface.h>

namespace LumoUtils {

BaseInterface* LumoLightBase::lightGetInterface(Interface_ID id) {
    if (id == LUMO_LIGHT_LIST_INTERFACE)
        return static_cast<FPMixinInterface*>(this);
    return GenLight::GetInterface(id);
}

IOResult LumoLightBase::Save(ISave* isave) {
    isave->BeginChunk(kLightExclListChunk);
    IOResult r = exclList.Save(isave);
    // The chunk is closed before the result is looked at, so a failed write does not leave it
    // open.
    isave->EndChunk();
    if (r != IO_OK)
        return r;
    isave->BeginChunk(kLightParamVersionChunk);
    r = WriteValue(isave, paramVersion);
    isave->EndChunk();
    return r;
}

IOResult LumoLightBase::Load(ILoad* iload) {
    // Reset first, so that an object loaded over does not keep its former version when the file
    // has no version chunk.
    paramVersion = 0;
    iload->RegisterPostLoadCallback(this);
    while (iload->PeekNextChunkID() != 0) {
        if (iload->OpenChunk() != IO_OK)
            return IO_ERROR;
        IOResult r = IO_OK;
        switch (iload->CurChunkID()) {
            case kLightNameTabChunk: {
                NameTab names;
                r = names.Load(iload);
                if (r == IO_OK)
                    host::ConvertNameTabToExclList(GetCOREInterface(), names, exclList);
                break;
            }
            case kLightExclListChunk:
                r = exclList.Load(iload);
                if (r != IO_OK)
                    return r;
                break;
            case kLightParamVersionChunk:
                r = ReadValue(iload, paramVersion);
                break;
            // An unknown chunk is no error: closing it below moves on to the next one.
            default:
                break;
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    return IO_OK;
}

FPStatus LumoLightBase::_dispatch_fn(FunctionID fid, TimeValue, FPValue& result, FPParams* p) {
    // A missing or null table argument counts as an empty table.
    auto firstTable = [&]() -> INodeTab {
        if (p && p->Count() > 0 && p->params[0].n_tab)
            return *p->params[0].n_tab;
        return {};
    };
    switch (fid) {
        case 0:
        // Even numbers read and odd ones write: 0 and 1 use list 0, 2 and 3 use list 1.
        case 2: {
            // The returned table is owned here and handed on to the script value, which shares it
            // from then on.
            std::unique_ptr<INodeTab> tab(msGetExcludeList(fid == 0 ? 0 : 1));
            if (!tab) {
                result = FPValue();
                result.type = kScriptUndefined;
            } else {
                result = FPValue::NodeTab(std::shared_ptr<INodeTab>(std::move(tab)));
                result.type = kScriptNodeTable;
            }
            return FPS_OK;
        }
        case 1:
        case 3:
            msSetExcludeList(firstTable(), fid == 1 ? 0 : 1);
            return FPS_OK;
        case 4:
            result = FPValue::Int(msGetIncludeExcludeType());
            result.type = kScriptInteger;
            return FPS_OK;
        case 5:
            msSetIncludeExcludeType(p && p->Count() > 0 ? p->params[0].i : 0);
            return FPS_OK;
        default:
            return FPS_NO_SUCH_FUNCTION;
    }
}

}  // namespace LumoUtils
