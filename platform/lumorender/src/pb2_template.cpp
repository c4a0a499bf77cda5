#include "lumorender/pb2_template.h"

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace LumoUtils {

namespace {

constexpr int kStaticId = -1;

// The templates made here and not yet released, to tell them from any other.
std::mutex liveMutex;
std::set<const win::DialogTemplate*>& liveTemplates() {
    static std::set<const win::DialogTemplate*> live;
    return live;
}

// A template with the storage of its controls and texts.
struct GeneratedTemplate : win::DialogTemplate {
    int width = 0;
    std::string captionText;
    std::vector<win::ControlTemplate> items;
    std::deque<std::string> texts;  // stable addresses for the controls' texts

    const char* keep(std::string s) {
        texts.push_back(std::move(s));
        return texts.back().c_str();
    }
    void add(int controlId, win::ControlKind kind, const char* text, bool group = false) {
        items.push_back({controlId, kind, text, false, group});
    }
};

void addParameter(GeneratedTemplate& t, const ParamDef& d) {
    const auto& ids = d.ctrl_IDs;
    if (d.ctrl_type == TYPE_NONE_UI || ids.empty())
        return;
    const char* label = t.keep(std::string(d.int_name ? d.int_name : "") + ":");
    switch (d.ctrl_type) {
        case TYPE_SPINNER:
            t.add(kStaticId, win::ControlKind::Static, label);
            t.add(ids[0], win::ControlKind::Edit, "");
            if (ids.size() > 1)
                t.add(ids[1], win::ControlKind::Spinner, "");
            break;
        case TYPE_RADIO:
            t.add(kStaticId, win::ControlKind::Static, label);
            for (std::size_t i = 0; i < ids.size(); ++i)
                t.add(ids[i], win::ControlKind::RadioButton,
                      t.keep(std::string(d.int_name) + " " + std::to_string(i)), i == 0);
            break;
        case TYPE_SINGLECHEKBOX:
            t.add(ids[0], win::ControlKind::CheckBox, d.int_name);
            break;
        case TYPE_EDITBOX:
            t.add(kStaticId, win::ControlKind::Static, label);
            t.add(ids[0], win::ControlKind::Edit, "");
            break;
        case TYPE_CHECKBUTTON:
            t.add(ids[0], win::ControlKind::CustomButton, d.int_name);
            break;
        case TYPE_PICKNODEBUTTON:
        case TYPE_TEXMAPBUTTON:
        case TYPE_MTLBUTTON:
        case TYPE_COLORSWATCH:
            t.add(kStaticId, win::ControlKind::Static, label);
            t.add(ids[0], win::ControlKind::CustomButton, "None");
            break;
        default:
            break;
    }
}

win::DialogTemplate* generate(ParamBlockDesc2* desc, bool allParams, const char* title, int width,
                              Pb2ExtraControl** extra, int count) {
    if (!desc)
        return nullptr;
    auto* t = new GeneratedTemplate();
    t->id = 0;
    t->width = width;
    t->captionText = title ? title : "";
    if (allParams)
        for (const ParamDef& d : desc->paramdefs)
            addParameter(*t, d);
    for (int i = 0; extra && i < count; ++i) {
        Pb2ExtraControl* c = extra[i];
        if (c && c->getType() == Pb2ButtonControl::kPushButton) {
            const char* caption = c->getCaption();
            t->add(c->getID(), win::ControlKind::Button, t->keep(caption ? caption : ""));
        }
    }
    t->caption = t->captionText.c_str();
    t->controls = t->items.data();
    t->numControls = int(t->items.size());
    std::lock_guard<std::mutex> lock(liveMutex);
    liveTemplates().insert(t);
    return t;
}

const GeneratedTemplate* generated(const win::DialogTemplate* dialog) {
    std::lock_guard<std::mutex> lock(liveMutex);
    return liveTemplates().count(dialog) ? static_cast<const GeneratedTemplate*>(dialog) : nullptr;
}

std::mutex descMutex;
std::set<const ParamBlockDesc2*>& initialisedDescs() {
    static std::set<const ParamBlockDesc2*> descs;
    return descs;
}

}  // namespace

win::DialogTemplate* Pb2TemplateGenerator::GenerateTemplate(IParamBlock2* block, const char* title,
                                                            int width) {
    return GenerateTemplateEx(block, title, width, nullptr, 0);
}

win::DialogTemplate* Pb2TemplateGenerator::GenerateTemplate(MapID map, IParamBlock2* block,
                                                            const char* title, int width) {
    return generate(block ? block->GetDesc() : nullptr, map == 0, title, width, nullptr, 0);
}

win::DialogTemplate* Pb2TemplateGenerator::GenerateTemplateEx(IParamBlock2* block,
                                                              const char* title, int width,
                                                              Pb2ExtraControl** extra, int count) {
    return generate(block ? block->GetDesc() : nullptr, true, title, width, extra, count);
}

win::DialogTemplate* Pb2TemplateGenerator::GenerateTemplateEx(ParamBlockDesc2* desc,
                                                              const char* title, int width,
                                                              Pb2ExtraControl** extra, int count) {
    return generate(desc, true, title, width, extra, count);
}

int Pb2TemplateGenerator::TemplateWidth(const win::DialogTemplate* dialog) {
    const GeneratedTemplate* t = generated(dialog);
    return t ? t->width : 0;
}

void Pb2TemplateGenerator::ReleaseDlgTemplate(win::DialogTemplate* dialog) {
    if (const GeneratedTemplate* t = generated(dialog)) {
        {
            std::lock_guard<std::mutex> lock(liveMutex);
            liveTemplates().erase(dialog);
        }
        delete t;
    }
}

bool initPBlockDesc(ParamBlockDesc2& desc) {
    std::lock_guard<std::mutex> lock(descMutex);
    return initialisedDescs().insert(&desc).second;
}

bool isPBlockDescInitialised(const ParamBlockDesc2& desc) {
    std::lock_guard<std::mutex> lock(descMutex);
    return initialisedDescs().count(&desc) != 0;
}

}  // namespace LumoUtils
