/*
 * Builds dialog templates from parameter block descriptors, so that a rollout needs no hand-made
 * resource. The public overloads all end in generate(), which walks the descriptor's parameters in
 * order, lets addParameter() append the controls of each and moves a running y down the page. Each
 * template owns its texts and control array and is entered in a set of live templates, which is
 * how TemplateWidth() and ReleaseDlgTemplate() tell it from a foreign one. Separately, a second
 * locked set remembers which descriptors have been initialised.
 */
#include "lumorender/pb2_template.h"

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace LumoUtils {

namespace {

// Shared by the labels nobody looks up, so it is not unique within a template.
constexpr int kStaticId = -1;

// The templates made here and not yet released, to tell them from any other.
std::mutex liveMutex;
// Callers hold liveMutex while they use the set, since the reference gives access to it unguarded.
std::set<const win::DialogTemplate*>& liveTemplates() {
    static std::set<const win::DialogTemplate*> live;
    return live;
}

// Rows of a generated rollout, in dialog units: a label on the left half, its control on the
// right half, one row after another.
constexpr int kMargin = 4;
constexpr int kRowHeight = 14;
constexpr int kLineHeight = 10;
constexpr int kListHeight = 75;
constexpr int kButtonWidth = 64;
constexpr int kDropDownHeight = 60;  // with the list open
constexpr int kBrowseWidth = 16;
// Added to a spinner's first id to form its label's id: edit box 100 has label 4100.
constexpr int kFixedLabelOffset = 4000;

// A template with the storage of its controls and texts.
struct GeneratedTemplate : win::DialogTemplate {
    int width = 0;
    int y = kMargin;  // the next row's top
    std::string captionText;
    std::vector<win::ControlTemplate> items;
    std::deque<std::string> texts;  // stable addresses for the controls' texts

    // Appending to a deque leaves its existing elements where they are, so pointers returned
    // earlier stay valid. In a vector, growth would move the strings, and short ones keep their
    // characters inside the string object.
    const char* keep(std::string s) {
        texts.push_back(std::move(s));
        return texts.back().c_str();
    }
    void add(int controlId, win::ControlKind kind, const char* text, win::Rect rect,
             bool group = false) {
        // The text pointer must stay valid as long as the template: a literal, a name held by the
        // descriptor, or a string passed through keep().
        items.push_back({controlId, kind, text, false, group, rect});
    }
    int half() const { return width / 2; }
    // With width 217, half() is 108: the label spans 4 to 104, the control 108 to 212, and a full
    // row 4 to 213.
    win::Rect left() const { return {kMargin, y, half() - 2 * kMargin, kLineHeight}; }
    win::Rect right(int height = kLineHeight) const {
        return {half(), y, half() - kMargin, height};
    }
    win::Rect full(int height = kLineHeight) const {
        return {kMargin, y, width - 2 * kMargin, height};
    }
    void nextRow(int height = kRowHeight) { y += height; }
};

void addParameter(GeneratedTemplate& t, const ParamDef& d) {
    const auto& ids = d.ctrl_IDs;
    // Leaves before a row is used up, and guarantees the ids[0] that the cases below read.
    if (d.ctrl_type == TYPE_NONE_UI || ids.empty())
        return;
    const char* label = t.keep(std::string(d.int_name ? d.int_name : "") + ":");
    switch (d.ctrl_type) {
        case TYPE_SPINNER: {
            // A spinner with fixed ids gets a label a dialog procedure can reach.
            t.add(d.fixed_ids ? ids[0] + kFixedLabelOffset : kStaticId, win::ControlKind::Static,
                  label, t.left());
            // A point has three edit boxes with their spinners side by side.
            const int pairs = ids.size() >= 6 ? 3 : 1;
            win::Rect area = t.right();
            // At width 217 the right half is 104 wide, so each of three pairs gets 34: an edit box
            // of 24 and a spinner of 10, starting at 108, 142 and 176.
            const int each = area.cx / pairs;
            for (int i = 0; i < pairs; ++i) {
                win::Rect edit{area.x + i * each, t.y, each - kLineHeight, kLineHeight};
                t.add(ids[std::size_t(2 * i)], win::ControlKind::Edit, "", edit);
                // Ids alternate between edit box and spinner, so pair 2 uses ids[4] and ids[5]. A
                // lone id gives an edit box without a spinner.
                if (ids.size() > std::size_t(2 * i + 1))
                    t.add(ids[std::size_t(2 * i + 1)], win::ControlKind::Spinner, "",
                          {edit.x + edit.cx, t.y, kLineHeight, kLineHeight});
            }
            break;
        }
        case TYPE_RADIO:
            t.add(kStaticId, win::ControlKind::Static, label, t.left());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // Only the step between buttons is taken here; the shared nextRow() at the end
                // closes the last one. Three buttons thus take three rows, 42 units.
                if (i > 0)
                    t.nextRow();
                // The group flag goes on the first button only, so the ones after it belong to the
                // same choice.
                t.add(ids[i], win::ControlKind::RadioButton,
                      t.keep(std::string(d.int_name) + " " + std::to_string(i)), t.right(), i == 0);
            }
            break;
        case TYPE_SINGLECHEKBOX:
            // The box carries the name as its own caption and takes the whole row, so it needs no
            // label.
            t.add(ids[0], win::ControlKind::CheckBox, d.int_name, t.full());
            break;
        case TYPE_EDITBOX:
            t.add(kStaticId, win::ControlKind::Static, label, t.left());
            if (d.type == TYPE_FILENAME) {
                // A file name's edit box has a browse button beside it: the edit id + 1.
                win::Rect edit = t.right();
                // The edit box gives up the button's width: at width 217 it shrinks from 104 to 88
                // and the button starts at 196.
                edit.cx -= kBrowseWidth;
                t.add(ids[0], win::ControlKind::Edit, "", edit);
                t.add(ids[0] + 1, win::ControlKind::CustomButton, "...",
                      {edit.x + edit.cx, t.y, kBrowseWidth, kLineHeight});
            } else {
                t.add(ids[0], win::ControlKind::Edit, "", t.right());
            }
            break;
        case TYPE_CHECKBUTTON:
            t.add(ids[0], win::ControlKind::CustomButton, d.int_name, t.full(kRowHeight - 2));
            break;
        case TYPE_PICKNODEBUTTON:
        case TYPE_TEXMAPBUTTON:
        case TYPE_MTLBUTTON:
        case TYPE_COLORSWATCH:
        case TYPE_FILEOPENBUTTON:
            t.add(kStaticId, win::ControlKind::Static, label, t.left());
            t.add(ids[0], win::ControlKind::CustomButton, "None", t.right(kRowHeight - 2));
            break;
        case TYPE_INT_COMBOBOX:
            t.add(kStaticId, win::ControlKind::Static, label, t.left());
            // The height covers the opened list, but y advances by one normal row, so the
            // rectangle reaches over the rows below.
            t.add(ids[0], win::ControlKind::ComboBox, "", t.right(kDropDownHeight));
            break;
        case TYPE_NODELISTBOX: {
            t.add(kStaticId, win::ControlKind::Static, label, t.full());
            // This control moves y itself: 12 for the label, 79 for the list, then the shared 14
            // for the buttons, 105 in all.
            t.nextRow(kLineHeight + 2);
            t.add(ids[0], win::ControlKind::ListBox, "", t.full(kListHeight));
            t.nextRow(kListHeight + kMargin);
            const char* captions[] = {"Add", "Replace", "Remove"};
            int x = kMargin;
            // The first id is the list box; ids 1 to 3 are Add, Replace and Remove. A zero id
            // drops its button, and x advances only for buttons that are made, so the rest close
            // up without a gap.
            for (std::size_t b = 1; b < ids.size() && b <= 3; ++b)
                if (ids[b] != 0) {
                    t.add(ids[b], win::ControlKind::CustomButton, captions[b - 1],
                          {x, t.y, kButtonWidth, kRowHeight});
                    x += kButtonWidth + kMargin;
                }
            break;
        }
        default:
            // Returning instead of breaking skips nextRow(), so a type without a layout leaves no
            // empty row.
            return;
    }
    t.nextRow();
}

// Only a null descriptor gives null. A map without parameters still gives a template, just one
// with no parameter controls. The caller hands the result back through ReleaseDlgTemplate().
win::DialogTemplate* generate(ParamBlockDesc2* desc, MapID map, const char* title, int width,
                              Pb2ExtraControl** extra, int count) {
    if (!desc)
        return nullptr;
    auto* t = new GeneratedTemplate();
    t->id = 0;
    t->width = width;
    t->captionText = title ? title : "";
    for (const ParamDef& d : desc->paramdefs)
        if (d.map_id == map)
            addParameter(*t, d);
    // A null array ends the loop at once, whatever the count; null entries and controls other than
    // push buttons are passed over.
    for (int i = 0; extra && i < count; ++i) {
        Pb2ExtraControl* c = extra[i];
        if (c && c->getType() == Pb2ButtonControl::kPushButton) {
            const char* caption = c->getCaption();
            t->add(c->getID(), win::ControlKind::Button, t->keep(caption ? caption : ""),
                   t->full(kRowHeight));
            t->nextRow(kRowHeight + kMargin);
        }
    }
    // These pointers are taken once everything has been added, because a growing vector moves its
    // elements and would leave an earlier data() pointer dangling.
    t->caption = t->captionText.c_str();
    t->controls = t->items.data();
    t->numControls = int(t->items.size());
    t->cx = width;
    // By now y is below the last row, so this adds the bottom margin; with no rows at all the
    // height is 4 + 4 = 8.
    t->cy = t->y + kMargin;
    std::lock_guard<std::mutex> lock(liveMutex);
    liveTemplates().insert(t);
    return t;
}

const GeneratedTemplate* generated(const win::DialogTemplate* dialog) {
    std::lock_guard<std::mutex> lock(liveMutex);
    // The address is only compared, never followed, so null or a foreign template is simply not
    // found. The downcast is valid because generate() enters nothing but its own type.
    return liveTemplates().count(dialog) ? static_cast<const GeneratedTemplate*>(dialog) : nullptr;
}

// Guards the descriptor set, separately from the templates' lock.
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
    return generate(block ? block->GetDesc() : nullptr, map, title, width, nullptr, 0);
}

win::DialogTemplate* Pb2TemplateGenerator::GenerateTemplateEx(IParamBlock2* block,
                                                              const char* title, int width,
                                                              Pb2ExtraControl** extra, int count) {
    // The overloads without a map argument lay out map 0.
    return generate(block ? block->GetDesc() : nullptr, 0, title, width, extra, count);
}

win::DialogTemplate* Pb2TemplateGenerator::GenerateTemplateEx(ParamBlockDesc2* desc,
                                                              const char* title, int width,
                                                              Pb2ExtraControl** extra, int count) {
    return generate(desc, 0, title, width, extra, count);
}

int Pb2TemplateGenerator::TemplateWidth(const win::DialogTemplate* dialog) {
    const GeneratedTemplate* t = generated(dialog);
    return t ? t->width : 0;
}

void Pb2TemplateGenerator::ReleaseDlgTemplate(win::DialogTemplate* dialog) {
    // Null, foreign and already released templates are not found and are left alone.
    if (const GeneratedTemplate* t = generated(dialog)) {
        {
            std::lock_guard<std::mutex> lock(liveMutex);
            // Leaves the set before the memory is freed, so a lookup can't return a template that
            // is being deleted.
            liveTemplates().erase(dialog);
        }
        delete t;
    }
}

// True for the first call with a descriptor, false after that. Testing and marking are one insert
// under the lock, so of several threads just one gets true. Descriptors are told apart by address,
// not by their id.
bool initPBlockDesc(ParamBlockDesc2& desc) {
    std::lock_guard<std::mutex> lock(descMutex);
    return initialisedDescs().insert(&desc).second;
}

bool isPBlockDescInitialised(const ParamBlockDesc2& desc) {
    std::lock_guard<std::mutex> lock(descMutex);
    return initialisedDescs().count(&desc) != 0;
}

}  // namespace LumoUtils
