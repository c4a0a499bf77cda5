/*
 * Prints what a class offers to a user: first the parameters its block descriptors declare, then
 * the aliases and rollouts of a live instance made for the purpose. runParams finds the class and
 * hands it to printClassParams, which opens the instance's user interface, has printRollout read
 * the controls while they exist, and then closes it. Rollouts are tied back to parameters by
 * matching window handles against the maps of the object's blocks. The order matters: a dialog has
 * to stay open until its pages are printed, and the object is deleted last.
 */
#include "params_command.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <host.h>
#include <host/builtin_classes.h>
#include <host/imtl_params.h>
#include <host/iparamm2.h>
#include <host/render_element.h>
#include <host/render_params.h>
#include <host/texmap.h>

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

// The kind of type selects which default field is read: text and vectors have fields of their own,
// while references have no value to show and print "none". What remains goes through number().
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

// Both ends are written in the parameter's own type, so an integer range from 0 to 100 reads "0 ..
// 100". A parameter without a range shows "-", which keeps the column filled.
std::string rangeText(const ParamDef& d) {
    if (!d.has_range)
        return "-";
    return number(d.range_low, BaseType(d.type)) + " .. " + number(d.range_high, BaseType(d.type));
}

// The switch has no default case, so a compiler that checks enum switches can point out a newly
// added kind. The empty string after it covers a value outside the enum.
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
        case win::ControlKind::ScrollBar:
            return "scroll bar";
        case win::ControlKind::Picture:
            return "picture";
    }
    return "";
}

void printBlock(ParamBlockDesc2* pbd, std::ostream& out) {
    char line[256];
    out << "block " << pbd->ID << " \"" << pbd->int_name << "\" (reference " << pbd->ref_no;
    if (pbd->HasRollout())
        out << ", dialog " << pbd->dlg_template;
    out << ")\n";
    // These column widths mirror those of the row format below; change both together or the
    // headings drift from their columns.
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

// The parameter map an open rollout shows, or null for a rollout of the object's own.
IParamMap2* mapOfPage(ReferenceMaker* object, HWND page) {
    for (int b = 0; b < object->NumParamBlocks(); ++b) {
        IParamBlock2* block = object->GetParamBlock(b);
        ParamBlockDesc2* desc = block ? block->GetDesc() : nullptr;
        // Testing desc in the loop condition skips a null block, or one without a descriptor,
        // without a separate branch.
        for (int m = 0; desc && m < desc->NumMaps(); ++m) {
            // A descriptor with no rollout list is asked for map 0; otherwise the m-th rollout
            // names its map, which needs NumMaps() to stay within the size of that list.
            MapID id = desc->rollouts.empty() ? 0 : desc->rollouts[std::size_t(m)].map;
            if (IParamMap2* map = block->GetMap(id); map && map->GetHWnd() == page)
                return map;
        }
    }
    return nullptr;
}

// A drop-down list's chosen item and how many it offers: "Skin (brown)" (1 of 9).
std::string comboChoice(HWND combo) {
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    LRESULT chosen = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    std::string text = "-";
    // With nothing selected the index is negative (CB_ERR is -1), so the text stays "-" and a list
    // of nine items gives "- (-1 of 9)". The printed index counts from zero: "1 of 9" is the
    // second item.
    if (chosen >= 0 && chosen < count) {
        LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(chosen), 0);
        // The reported length leaves out the terminating null, hence the extra character. Clamping
        // at zero keeps an error result of -1 from giving an empty buffer, and rebuilding the
        // string from c_str() below drops the terminator again.
        std::string item(std::size_t(std::max<LRESULT>(length, 0)) + 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, WPARAM(chosen), reinterpret_cast<LPARAM>(item.data()));
        text = "\"" + std::string(item.c_str()) + "\"";
    }
    return text + " (" + std::to_string(chosen) + " of " + std::to_string(count) + ")";
}

// The map may be null, for a rollout the object builds itself. The page's controls are still
// listed then, only without a block, a map or parameter names.
void printRollout(ReferenceMaker* object, const RollupPage& page, std::ostream& out) {
    char line[320];
    IParamMap2* map = mapOfPage(object, page.window);
    out << "rollout \"" << page.title << "\"";
    if (int dialog = GetDlgCtrlID(page.window); dialog > 0)
        out << " (dialog " << dialog << ")";
    if (map)
        out << " (block " << map->GetDesc()->ID << ", map " << map->GetMapID() << ")";
    out << "\n";
    for (HWND c : win::children(page.window)) {
        win::ControlKind kind = win::controlKind(c);
        std::string state = IsWindowEnabled(c) ? "enabled" : "disabled";
        if (kind == win::ControlKind::CheckBox || kind == win::ControlKind::RadioButton)
            state +=
                SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED ? ", checked" : ", unchecked";
        std::string text = std::string("\"") + win::windowText(c) + "\"";
        // A drop-down list is described by its selection instead of its window text.
        if (kind == win::ControlKind::ComboBox)
            text = comboChoice(c);
        // Controls without a positive id are not looked up, and one that no parameter is bound to
        // leaves the last column empty.
        const ParamDef* bound =
            map && GetDlgCtrlID(c) > 0 ? map->ParamForControl(GetDlgCtrlID(c)) : nullptr;
        std::snprintf(line, sizeof line, "  %5d  %-13s %-30s %-20s %s\n", GetDlgCtrlID(c),
                      kindName(kind), text.c_str(), state.c_str(), bound ? bound->int_name : "");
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

    // Rollouts and aliases need a live object, unlike the descriptors printed above. If the class
    // does not yield a ReferenceMaker, the output ends with the descriptors.
    auto* object = dynamic_cast<ReferenceMaker*>(cd->Create(FALSE));
    if (!object)
        return;
    // Aliases belong to a new object's blocks, not to their descriptors.
    for (int b = 0; b < object->NumParamBlocks(); ++b)
        if (IParamBlock2* block = object->GetParamBlock(b))
            for (int i = 0; i < block->ParamAliasCount(); ++i) {
                const IParamBlock2::ParamAlias* a = block->GetParamAlias(i);
                out << "  alias \"" << a->alias << "\" of block " << block->ID() << " for id "
                    << a->ID;
                // A negative index means that the alias names the parameter as a whole; from zero
                // up it names one entry of a table.
                if (a->tabIndex >= 0)
                    out << " entry " << a->tabIndex;
                out << "\n";
            }
    // Materials and maps show their rollouts in the material editor and render elements in the
    // render dialog, each through its own parameter dialog; everything else in the command
    // panel.
    if (auto* mtlBase = dynamic_cast<MtlBase*>(object)) {
        // Declared outside the dialog's scope so that it outlives the dialog created on it. The
        // pages are printed before DeleteThis, since printRollout queries their windows.
        IMtlParams editor;
        if (ParamDlg* dlg = mtlBase->CreateParamDlg(nullptr, &editor)) {
            for (const RollupPage& page : editor.RollupPages())
                printRollout(object, page, out);
            dlg->DeleteThis();
        }
    } else if (auto* element = dynamic_cast<IRenderElement*>(object)) {
        IRendParams dialog;
        if (SFXParamDlg* dlg = element->CreateParamDialog(&dialog)) {
            for (const RollupPage& page : dialog.RollupPages())
                printRollout(object, page, out);
            dlg->DeleteThis();
        }
    } else {
        Interface* ip = GetCOREInterface();
        // The command panel is shared, so pages may be open already. Remembering the count limits
        // the printing to the pages this object adds: with 2 open before and 5 after, indexes 2 to
        // 4 are printed.
        std::size_t before = ip->RollupPages().size();
        object->BeginEditParams(ip, BEGIN_EDIT_CREATE, nullptr);
        const auto& pages = ip->RollupPages();
        for (std::size_t i = before; i < pages.size(); ++i)
            printRollout(object, pages[i], out);
        // Closing comes after the printing, which reads live windows, and before DeleteMe, so that
        // the panel is not left editing a deleted object.
        object->EndEditParams(ip, END_EDIT_REMOVEUI, nullptr);
    }
    object->DeleteMe();
}

// Returns 0 when the class was printed, 1 when no class has that name and 2 for bad arguments;
// main prints the full usage on 2.
int runParams(const std::vector<std::string>& args, PluginSet& plugins, std::ostream& out,
              std::ostream& err) {
    std::string className, folder;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing "--plugins" with no folder fails this test, is barred from being the class
        // name by its dashes, and so ends in the usage error. A second class name ends there too.
        if (args[i] == "--plugins" && i + 1 < args.size())
            folder = args[++i];
        else if (className.empty() && args[i].rfind("--", 0) != 0)
            className = args[i];
        else
            return err << "usage: lumohost params CLASS [--plugins DIR]\n", 2;
    }
    if (className.empty())
        return err << "usage: lumohost params CLASS [--plugins DIR]\n", 2;
    // A set that already holds libraries is used as it is, and the folder argument then has no
    // effect.
    if (plugins.libraries().empty()) {
        plugins.loadFolder(folder.empty() ? defaultPluginFolder() : folder);
        printRefusals(plugins, err);
    }
    // The loaded libraries are asked first; the host's directory is consulted only when they have
    // no such class.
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
