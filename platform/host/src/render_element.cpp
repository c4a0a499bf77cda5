#include "host/render_element.h"

#include <mutex>
#include <utility>
#include <vector>

#include "host/ioapi.h"

namespace {
constexpr USHORT kNameChunk = kSpecialFXNameChunk;

std::mutex callbackMutex;
std::vector<std::pair<ILoad*, PostLoadCallback*>> postLoad;
}  // namespace

IOResult SpecialFX::Save(ISave* isave) {
    isave->BeginChunk(kNameChunk);
    IOResult r = isave->WriteCString(name.c_str());
    isave->EndChunk();
    return r;
}

IOResult SpecialFX::Load(ILoad* iload) {
    IOResult r;
    while ((r = iload->OpenChunk()) == IO_OK) {
        if (iload->CurChunkID() == kNameChunk) {
            char* text = nullptr;
            if (iload->ReadCStringChunk(&text) != IO_OK)
                return IO_ERROR;
            name = text ? text : "";
        }
        if (iload->CloseChunk() != IO_OK)
            return IO_ERROR;
    }
    return r == IO_END ? IO_OK : r;
}

namespace host {

void RegisterPostLoadCallback(ILoad* iload, PostLoadCallback* cb) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    postLoad.emplace_back(iload, cb);
}

void RunPostLoadCallbacks(ILoad* iload) {
    std::vector<PostLoadCallback*> run;
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        for (auto it = postLoad.begin(); it != postLoad.end();)
            if (it->first == iload) {
                run.push_back(it->second);
                it = postLoad.erase(it);
            } else {
                ++it;
            }
    }
    for (PostLoadCallback* cb : run)
        cb->proc(iload);
}

}  // namespace host
