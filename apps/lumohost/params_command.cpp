#include "params_command.h"

#include <cstdio>
#include <string>

#include <host.h>
#include <host/builtin_classes.h>

namespace lumohost {

namespace {

std::string number(double v, ParamType2 type) {
    char s[64];
    if (type == TYPE_BOOL)
        return v != 0 ? "on" : "off";
    if (type == TYPE_INT || type == TYPE_TIMEVALUE || type == TYPE_INDEX ||
        type == TYPE_RADIOBTN_INDEX)
        std::snprintf(s, sizeof s, "%.0f", v);
    else
        std::snprintf(s, sizeof s, "%g", v);
    return s;
}

std::string defaultText(const ParamDef& d) {
    ParamType2 type = BaseType(d.type);
    if (IsRefType(type))
        return "none";
    if (IsTextType(type))
        return "\"" + d.default_text + "\"";
    if (IsVectorType(type)) {
        char s[96];
        std::snprintf(s, sizeof s, "(%g, %g, %g)", d.default_point.x, d.default_point.y,
                      d.default_point.z);
        return s;
    }
    return number(d.default_value, type);
}

std::string rangeText(const ParamDef& d) {
    if (!d.has_range)
        return "-";
    return number(d.range_low, BaseType(d.type)) + " .. " + number(d.range_high, BaseType(d.type));
}

const char* kindName(win::ControlKind kind) {
    switch (kind) {
        case win::ControlKind::Static:
            return "label";
        case win::ControlKind::Edit:
            return "edit";
        case win::ControlKind::Spinner:
            return "spinner";
        case win::ControlKind::Button:
            return "button";
        case win::ControlKind::CheckBox:
            return "check box";
        case win::ControlKind::RadioButton:
            return "radio button";
        case win::ControlKind::GroupBox:
            return "group";
        case win::ControlKind::CustomButton:
            return "custom button";
        case win::ControlKind::ComboBox:
            return "drop-down list";
        case win::ControlKind::ListBox:
            return "list box";
    }
    return "";
}

void printBlock(ParamBlockDesc2* pbd, std::ostream& out) {
    char line[256];
    out << "block " << pbd->ID << " \"" << pbd->int_name << "\" (reference " << pbd->ref_no;
    if (pbd->HasRollout())
        out << ", dialog " << pbd->dlg_template;
    out << ")\n";
    std::snprintf(line, sizeof line, "  %4s  %-26s %-8s %-12s %s\n", "id", "name", "type",
                  "default", "range");
    out << line;
    for (const ParamDef& d : pbd->paramdefs) {
        std::snprintf(line, sizeof line, "  %4d  %-26s %-8s %-12s %s%s\n", d.ID, d.int_name,
                      ParamTypeName(d.type), defaultText(d).c_str(), rangeText(d).c_str(),
                      d.IsAnimatable() ? "  (animatable)" : "");
        out << line;
    }
}

// The block whose rollout (of a multi-map block: whose map) uses the dialog, and that map.
ParamBlockDesc2* blockOfDialog(ClassDesc* cd, int dialogId, MapID& map) {
    map = 0;
    for (int i = 0; i < cd->NumParamBlockDescs(); ++i) {
        ParamBlockDesc2* pbd = cd->GetParamBlockDesc(i);
        if (!pbd)
            continue;
        for (const Rollout& r : pbd->rollouts)
            if (r.dialogId == dialogId && dialogId != 0) {
                map = r.map;
                return pbd;
            }
        if (pbd->dlg_template == dialogId)
            return pbd;
    }
    return nullptr;
}

void printRollout(ClassDesc* cd, const RollupPage& page, std::ostream& out) {
    char line[320];
    out << "rollout \"" << page.title << "\" (dialog " << GetDlgCtrlID(page.window) << ")\n";
    MapID map = 0;
    ParamBlockDesc2* pbd = blockOfDialog(cd, GetDlgCtrlID(page.window), map);
    for (HWND c : win::children(page.window)) {
        win::ControlKind kind = win::controlKind(c);
        std::string state = IsWindowEnabled(c) ? "enabled" : "disabled";
        if (kind == win::ControlKind::CheckBox || kind == win::ControlKind::RadioButton)
            state +=
                SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? ", checked" : ", unchecked";
        std::string bound;
        if (pbd && GetDlgCtrlID(c) >= 0)
            for (const ParamDef& d : pbd->paramdefs)
                for (int id : d.map_id == map ? d.ctrl_IDs : std::vector<int>())
                    if (id == GetDlgCtrlID(c))
                        bound = d.int_name;
        std::snprintf(line, sizeof line, "  %5d  %-13s %-30s %-20s %s\n", GetDlgCtrlID(c),
                      kindName(kind), (std::string("\"") + win::windowText(c) + "\"").c_str(),
                      state.c_str(), bound.c_str());
        out << line;
    }
}

}  // namespace

void printClassParams(ClassDesc* cd, std::ostream& out) {
    Class_ID id = cd->ClassID();
    char line[160];
    std::snprintf(line, sizeof line, "%s  Class_ID(0x%08x, 0x%08x)  super class 0x%x\n",
                  cd->ClassName(), id.PartA(), id.PartB(),
                  static_cast<unsigned>(cd->SuperClassID()));
    out << line;
    for (int i = 0; i < cd->NumParamBlockDescs(); ++i)
        if (ParamBlockDesc2* pbd = cd->GetParamBlockDesc(i))
            printBlock(pbd, out);

    auto* object = dynamic_cast<ReferenceMaker*>(cd->Create(FALSE));
    if (!object)
        return;
    Interface* ip = GetCOREInterface();
    std::size_t before = ip->RollupPages().size();
    object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
    const auto& pages = ip->RollupPages();
    for (std::size_t i = before; i < pages.size(); ++i)
        printRollout(cd, pages[i], out);
    object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    object->DeleteMe();
}

int runParams(const std::vector<std::string>& args, PluginSet& plugins, std::ostream& out,
              std::ostream& err) {
    std::string className, folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--plugins" && i + 1 < args.size())
            folder = args[++i];
        else if (className.empty() && args[i].rfind("--", 0) != 0)
            className = args[i];
        else
            return err << "usage: lumohost params CLASS [--plugins DIR]\n", 2;
    }
    if (className.empty())
        return err << "usage: lumohost params CLASS [--plugins DIR]\n", 2;
    if (plugins.libraries().empty()) {
        plugins.loadFolder(folder.empty() ? defaultPluginFolder() : folder);
        printRefusals(plugins, err);
    }
    ClassDesc* cd = plugins.findClass(className);
    if (!cd) {
        // The host's own classes that scenes name (Standard, Sphere, Omni, ...).
        host::registerBuiltinClasses();
        cd = host::ClassDirectory::instance().find(className.c_str());
    }
    if (!cd) {
        err << "lumohost: neither the host nor a loaded library registers a class named \""
            << className << "\"\n";
        return 1;
    }
    printClassParams(cd, out);
    return 0;
}

}  // namespace lumohost
